// The unit table: lookup, the per-unit statement locks, the implicit
// connection of the console units, writing of records and closing.
#include "textio/units.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/memory.h"
#include "textio/diagnostics.h"

namespace textio {
namespace {

// Numbers -5..99 live in a fixed array; every other number in a hashed part.
constexpr std::int32_t first_fixed_unit = -5;
constexpr std::int32_t last_fixed_unit = 99;

std::mutex table_mutex;
Unit* fixed_units[last_fixed_unit - first_fixed_unit + 1];
std::unordered_map<std::int32_t, Unit*> hashed_units;
ConsoleNode console_node;

Unit*& slot_of(std::int32_t number) {
    if (number >= first_fixed_unit && number <= last_fixed_unit) return fixed_units[number - first_fixed_unit];
    return hashed_units[number];
}

Unit* lookup(std::int32_t number) {
    if (number >= first_fixed_unit && number <= last_fixed_unit) return fixed_units[number - first_fixed_unit];
    auto found = hashed_units.find(number);
    return found == hashed_units.end() ? nullptr : found->second;
}

// Takes the unit's record out of the table (the table lock is held).
void unlink(Unit* unit) {
    if (unit->number >= first_fixed_unit && unit->number <= last_fixed_unit) {
        Unit*& slot = fixed_units[unit->number - first_fixed_unit];
        if (slot == unit) slot = nullptr;
    } else {
        auto found = hashed_units.find(unit->number);
        if (found != hashed_units.end() && found->second == unit) hashed_units.erase(found);
    }
}

void free_unit(Unit* unit) {
    platform::release(unit->out.buffer);
    platform::release(unit->in.buffer);
    unit->~Unit();
    platform::release(unit);
}

// Properties every unit of this program has: formatted sequential stream
// records ended by CR LF, record length 132 (defaulted), line width 80.
void fill_defaults(Unit* unit) {
    unit->access = Access::sequential;
    unit->form = Form::formatted;
    unit->record_type = RecordType::stream_crlf;
    unit->carriage_control = CarriageControl::list;
    unit->record_length = 132;
    unit->record_length_defaulted = true;
    unit->block_size = 131072;
    unit->out.line_width = 80;
    unit->out.terminator[0] = '\r';
    unit->out.terminator[1] = '\n';
    unit->out.terminator_length = 2;
    unit->handle_kind = platform::handle_kind(unit->handle);
    unit->disk_file = unit->handle_kind == platform::HandleKind::disk_file;
}

void connect_console_unit(Unit* unit) {
    if (unit->number == console_output_unit) {
        unit->handle = platform::standard_output();
        unit->name = "CONOUT$";
    } else {
        unit->handle = platform::standard_input();
        unit->name = "CONIN$";
    }
    unit->has_name = true;
    unit->standard_handle = true;
    fill_defaults(unit);
    if (unit->number == console_output_unit || unit->handle_kind == platform::HandleKind::console)
        unit->node = &console_node;
    unit->connected = true;
}

bool is_console_unit(std::int32_t number) {
    return number == console_output_unit || number == console_input_unit;
}

// Creates the record for a number (the table lock is held); null when
// memory runs out.
Unit* create_unit(std::int32_t number) {
    static_assert(alignof(Unit) <= alignof(std::max_align_t), "the heap's blocks suit a unit record");
    void* memory = platform::allocate(sizeof(Unit));
    if (memory == nullptr) return nullptr;
    Unit* unit = new (memory) Unit;
    unit->number = number;
    slot_of(number) = unit;
    return unit;
}

bool held_by_this_thread(const Unit* unit) {
    return unit->lock.held.load() && unit->lock.owner.load() == std::this_thread::get_id();
}

void take_lock(Unit* unit) {
    unit->lock.mutex.lock();
    unit->lock.owner.store(std::this_thread::get_id());
    unit->lock.held.store(true);
}

}  // namespace

void prepare_unit_table() {
    std::lock_guard<std::mutex> guard(table_mutex);
    for (std::int32_t number : {console_input_unit, console_output_unit}) {
        if (lookup(number) == nullptr) create_unit(number);
    }
}

Unit* find_unit(std::int32_t number) {
    std::lock_guard<std::mutex> guard(table_mutex);
    return lookup(number);
}

int acquire_unit_record(std::int32_t number, Unit** result) {
    Unit* unit = nullptr;
    {
        std::lock_guard<std::mutex> guard(table_mutex);
        unit = lookup(number);
        if (unit == nullptr) unit = create_unit(number);
    }
    *result = unit;
    if (unit == nullptr) return 41;
    if (held_by_this_thread(unit)) return 40;
    take_lock(unit);
    return 0;
}

int acquire_unit(std::int32_t number, Unit** result) {
    Unit* unit = nullptr;
    int error = 0;
    {
        std::lock_guard<std::mutex> guard(table_mutex);
        unit = lookup(number);
        if (unit == nullptr) {
            unit = create_unit(number);
            if (unit == nullptr) {
                *result = nullptr;
                return 41;
            }
        }
        if (!unit->connected) {
            if (is_console_unit(number)) {
                connect_console_unit(unit);
            } else {
                // This program writes only to units it opened; anything else
                // is an open failure of a unit without a name.
                error = 30;
            }
        }
    }
    *result = unit;
    if (held_by_this_thread(unit)) return 40;
    take_lock(unit);
    return error;
}

void release_unit(Unit* unit) {
    if (unit == nullptr || !unit->lock.held.load()) return;
    unit->lock.held.store(false);
    unit->lock.owner.store(std::thread::id{});
    unit->lock.mutex.unlock();
}

int end_statement(Unit* unit, int error, bool error_return) {
    if (error != 0 && !error_return) {
        if (unit != nullptr) {
            unit_error(*unit, error);
        } else {
            report_diagnostic(error, 0, "\"Unknown\"");
        }
        return error;
    }
    // 40: the unit belongs to the statement already under way.
    if (error != 40) release_unit(unit);
    return error;
}

void discard_unit(Unit* unit) {
    if (unit == nullptr) return;
    if (unit->handle != platform::no_handle && !unit->standard_handle) platform::close(unit->handle);
    {
        std::lock_guard<std::mutex> guard(table_mutex);
        unlink(unit);
    }
    release_unit(unit);
    free_unit(unit);
}

void connect_console_input_to(platform::Handle handle) {
    Unit* unit = nullptr;
    {
        std::lock_guard<std::mutex> guard(table_mutex);
        unit = lookup(console_input_unit);
        if (unit == nullptr) unit = create_unit(console_input_unit);
        if (unit == nullptr) return;
    }
    platform::release(unit->in.buffer);
    unit->in = InputState{};
    unit->handle = handle;
    unit->name = "CONIN$";
    unit->has_name = true;
    unit->standard_handle = true;
    fill_defaults(unit);
    unit->node = unit->handle_kind == platform::HandleKind::console ? &console_node : nullptr;
    unit->connected = true;
}

int put_record(Unit& unit, const char* bytes, std::size_t count) {
    if (unit.read_only) return 47;
    std::size_t block = unit.block_size > 0 ? static_cast<std::size_t>(unit.block_size) : count;
    std::size_t done = 0;
    do {
        std::size_t piece = std::min(block, count - done);
        int code = platform::write(unit.handle, bytes + done, piece);
        if (code != 0) {
            unit.system_error = code;
            return 38;
        }
        done += piece;
    } while (done < count);
    if (unit.truncate_at_first_write) {
        int code = platform::set_end_of_file(unit.handle);
        if (code != 0) {
            unit.system_error = code;
            return 38;
        }
        unit.truncate_at_first_write = false;
    }
    return 0;
}

void close_all_units() {
    std::vector<Unit*> units;
    {
        std::lock_guard<std::mutex> guard(table_mutex);
        for (Unit* unit : fixed_units)
            if (unit != nullptr) units.push_back(unit);
        for (auto& entry : hashed_units)
            if (entry.second != nullptr) units.push_back(entry.second);
    }
    std::sort(units.begin(), units.end(), [](const Unit* a, const Unit* b) { return a->number < b->number; });
    for (Unit* unit : units) {
        // Never wait: a unit in use by this thread, or by the program's
        // thread while a control event ends the run, is left to the end of
        // the process, which closes its handle without writing anything.
        if (held_by_this_thread(unit)) continue;
        if (!unit->lock.mutex.try_lock()) continue;
        unit->lock.owner.store(std::this_thread::get_id());
        unit->lock.held.store(true);
        if (unit->connected && !unit->standard_handle && unit->handle != platform::no_handle) {
            int code = platform::close(unit->handle);
            unit->handle = platform::no_handle;
            unit->connected = false;
            if (code != 0) unit_error(*unit, 28);
        }
        unit->connected = false;
        {
            std::lock_guard<std::mutex> guard(table_mutex);
            unlink(unit);
        }
        release_unit(unit);
        free_unit(unit);
    }
}

}  // namespace textio
