// Names that connect a unit to a device instead of a disk file.
#pragma once

#include <string>
#include <string_view>

namespace textio {

enum class DeviceTarget { none, standard_output, standard_input, standard_error, opened_by_name };

struct DeviceMatch {
    DeviceTarget target = DeviceTarget::none;
    std::string unit_name;    // the name the unit shows
    std::string device_name;  // what is opened, for opened_by_name
};

// Looks a trimmed file name up in the device table, with its extension rules.
DeviceMatch match_device_name(std::string_view name);

}  // namespace textio
