// One item of an output statement's list, handed over in list order.
#pragma once

#include <cstdint>
#include <string_view>

namespace textio {

enum class ItemKind { text, int32, real32, real64 };

struct IoItem {
    ItemKind kind = ItemKind::text;
    std::string_view text;          // kind text
    std::int32_t int32_value = 0;   // kind int32
    float real32_value = 0.0f;      // kind real32
    double real64_value = 0.0;      // kind real64
    bool last = false;              // the final item of the statement
};

inline IoItem text_item(std::string_view text, bool last = false) {
    IoItem item;
    item.kind = ItemKind::text;
    item.text = text;
    item.last = last;
    return item;
}
inline IoItem int32_item(std::int32_t value, bool last = false) {
    IoItem item;
    item.kind = ItemKind::int32;
    item.int32_value = value;
    item.last = last;
    return item;
}
inline IoItem real32_item(float value, bool last = false) {
    IoItem item;
    item.kind = ItemKind::real32;
    item.real32_value = value;
    item.last = last;
    return item;
}
inline IoItem real64_item(double value, bool last = false) {
    IoItem item;
    item.kind = ItemKind::real64;
    item.real64_value = value;
    item.last = last;
    return item;
}

}  // namespace textio
