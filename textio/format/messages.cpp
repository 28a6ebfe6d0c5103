// The prefixes of diagnostic lines.
#include "textio/format/messages.h"

#include <cstdio>

namespace textio {
namespace {

constexpr const char* prefixes[] = {
    "quill: ",
    "quill: info (%i): ",
    "quill: warning (%i): ",
    "quill: error (%i): ",
    "quill: severe (%i): ",
};

}  // namespace

int format_prefix(char* buffer, std::size_t size, std::int32_t severity, std::int32_t number) {
    if (severity < severity_none || severity > severity_severe) severity = severity_severe;
    if (severity == severity_none) return std::snprintf(buffer, size, "%s", prefixes[0]);
    return std::snprintf(buffer, size, prefixes[severity], static_cast<int>(number));
}

}  // namespace textio
