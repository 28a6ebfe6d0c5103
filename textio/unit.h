// The unit record: everything the layer keeps about one numbered unit.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "textio/format/output_record.h"

namespace textio {

// What every unit of this program has, besides the record state's line width
// (output_record.h): formatted sequential stream records ended by CR LF, a
// record length of 132 that nobody set, and records written in pieces of at
// most 128 KiB. set_unit_defaults (units.h) puts them back on a unit.
inline constexpr std::int32_t default_record_length = 132;
inline constexpr std::int32_t default_block_size = 131072;

struct Unit;

// Shared by the console input and output units when standard input is a
// console: a record written to the console that still lacks its line feed.
struct ConsoleNode {
    bool pending_line_end = false;
    Unit* pending_unit = nullptr;
};

// The input record state of the console input unit.
struct InputState {
    char* buffer = nullptr;  // from platform::allocate; grows by doubling
    std::size_t capacity = 0;
    std::size_t record_start = 0;
    std::size_t record_end = 0;  // one past the record's last byte
    std::size_t position = 0;    // advanced by the field and value readers
    std::size_t surplus_start = 0;
    std::size_t surplus_count = 0;
    std::int64_t record_count = 0;
    bool strip_all_cr = false;
};

enum class RecordType { stream_crlf };
enum class CarriageControl { list };
enum class Access { sequential };
enum class Form { formatted };

// A unit's name in storage of its own: naming a unit takes no memory and
// cannot fail. Longer names are cut at 256 characters (the layer never
// gives a longer one).
struct UnitName {
    static constexpr std::size_t capacity = 256;
    char text[capacity + 1] = {};
    std::size_t length = 0;

    UnitName& operator=(std::string_view name) {
        length = name.size() < capacity ? name.size() : capacity;
        for (std::size_t i = 0; i < length; ++i) text[i] = name[i];
        text[length] = '\0';
        return *this;
    }
    const char* data() const { return text; }
    std::size_t size() const { return length; }
    operator std::string_view() const { return std::string_view(text, length); }
    friend bool operator==(const UnitName& a, std::string_view b) { return std::string_view(a) == b; }
};

// Who holds a unit: a token of the holding thread's own (never zero), or
// zero while the unit is free. Taken and given back around every record,
// and kept for good by the closing at the end of a run.
struct UnitLock {
    std::atomic<std::uintptr_t> holder{0};
};

struct Unit {
    std::int32_t number = 0;
    UnitName name;           // shown as "file %s"; at most 256 characters
    bool has_name = false;   // a unit without a name is shown as "Unknown"
    platform::Handle handle = platform::no_handle;
    bool standard_handle = false;  // not owned: never closed
    platform::HandleKind handle_kind = platform::HandleKind::pipe;
    bool connected = false;
    bool opening = false;  // open_unit has not finished with it yet
    bool read_only = false;
    bool disk_file = false;
    bool truncate_at_first_write = false;
    Access access = Access::sequential;
    Form form = Form::formatted;
    RecordType record_type = RecordType::stream_crlf;
    CarriageControl carriage_control = CarriageControl::list;
    std::int32_t record_length = default_record_length;
    bool record_length_defaulted = true;
    std::int32_t block_size = default_block_size;
    int system_error = 0;  // kept for the system error line of a diagnostic
    OutputState out;
    InputState in;
    ConsoleNode* node = nullptr;
    UnitLock lock;
    // Set by the closing at the end of the run, which keeps the unit's lock
    // from then on: no statement can take the unit again.
    bool closed = false;
    // The next record in the same bucket of the hashed part of the table.
    std::atomic<Unit*> next_in_bucket{nullptr};
};

}  // namespace textio
