// Placeholder until console input lands.
#include "textio/input.h"

namespace textio {
int read_record(Unit&) { return 24; }
int read_text_field(std::int32_t, char*, std::size_t, std::size_t, bool) { return 24; }
int read_list_value(std::int32_t, NumberKind, void*, bool) { return 24; }
}  // namespace textio
