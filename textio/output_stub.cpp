// Placeholder until the record writers land.
#include "textio/output.h"
#include "textio/units.h"

namespace textio {
// Each function here ignores its arguments and returns 0, so a caller sees success though no
// record is built or sent.
const FormatProgram prompt_format{};
const FormatProgram coefficient_format{};
int start_formatted_write(std::int32_t, FormatProgram, const IoItem&, bool) { return 0; }
int start_list_write(std::int32_t, const IoItem&, bool) { return 0; }
int put_next_item(const IoItem&) { return 0; }
int emit_record(Unit&) { return 0; }
}  // namespace textio
