/*
 * Decides whether a file name stands for a device by comparing the part before its last period
 * with a fixed table, ignoring the case of ASCII letters. The first row that matches settles the
 * result: its target and names are copied out, unless an extension rules the device out. A name
 * without a match gives a result whose target is none. The table is constant and nothing is
 * remembered between calls.
 */
#include "textio/device_names.h"

#include <array>

namespace textio {
namespace {

struct DeviceRow {
    std::string_view name;
    DeviceTarget target;
    std::string_view unit_name;
    std::string_view device_name;
};

// The shown name and the opened one can differ: AUX and LINE both open COM1 under their own names.
constexpr std::array<DeviceRow, 17> device_table{{
    {"CON", DeviceTarget::standard_output, "CON", ""},
    {"CONOUT$", DeviceTarget::standard_output, "CONOUT$", ""},
    {"USER", DeviceTarget::standard_output, "CON", ""},
    {"CONIN$", DeviceTarget::standard_input, "CONIN$", ""},
    {"ERR", DeviceTarget::standard_error, "ERR", ""},
    {"NUL", DeviceTarget::opened_by_name, "NUL", "NUL"},
    {"PRN", DeviceTarget::opened_by_name, "PRN", "PRN"},
    {"COM1", DeviceTarget::opened_by_name, "COM1", "COM1"},
    {"COM2", DeviceTarget::opened_by_name, "COM2", "COM2"},
    {"COM3", DeviceTarget::opened_by_name, "COM3", "COM3"},
    {"COM4", DeviceTarget::opened_by_name, "COM4", "COM4"},
    {"AUX", DeviceTarget::opened_by_name, "AUX", "COM1"},
    {"LINE", DeviceTarget::opened_by_name, "LINE", "COM1"},
    {"LPT1", DeviceTarget::opened_by_name, "LPT1", "LPT1"},
    {"LPT2", DeviceTarget::opened_by_name, "LPT2", "LPT2"},
    {"LPT3", DeviceTarget::opened_by_name, "LPT3", "LPT3"},
    {"LPT4", DeviceTarget::opened_by_name, "LPT4", "LPT4"},
}};

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    // Also keeps b[i] within bounds in the loop below.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

}  // namespace

DeviceMatch match_device_name(std::string_view name) {
    std::size_t period = name.rfind('.');
    std::string_view base = period == std::string_view::npos ? name : name.substr(0, period);
    // A period at the very end does not count as an extension: "LPT1." still matches LPT1, while
    // "LPT1.txt" does not.
    bool has_extension = period != std::string_view::npos && period + 1 < name.size();
    for (const DeviceRow& row : device_table) {
        // An empty base, as from ".txt", must not match a row left empty.
        if (row.name.empty() || !same_ignoring_case(base, row.name)) continue;
        if (has_extension) {
            // With an extension only the names beginning with C, N, P or A
            // stay devices, and the console names never do.
            char first = row.name[0];
            bool keeps = first == 'C' || first == 'N' || first == 'P' || first == 'A';
            if (!keeps || row.name == "CONOUT$" || row.name == "CONIN$") return {};
        }
        // The extension is dropped: "aux.dat" gives AUX and COM1.
        return {row.target, std::string(row.unit_name), std::string(row.device_name)};
    }
    return {};
}

}  // namespace textio
