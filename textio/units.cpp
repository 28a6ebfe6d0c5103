// The unit table: lookup, the per-unit statement locks, the implicit
// connection of the console units, writing of records and closing.
#include "textio/units.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "platform/memory.h"
#include "textio/diagnostics.h"
#include "textio/format/messages.h"

namespace textio {
namespace {

// Numbers -5..99 live in a fixed array; every other number in a hashed part
// of chained buckets. Records are added under the table lock and published
// with a release store; they are never taken out, so the closing can walk
// the table without the lock (the thread it interrupted may hold it).
constexpr std::int32_t first_fixed_unit = -5;
constexpr std::int32_t last_fixed_unit = 99;
constexpr std::size_t bucket_count = 64;

std::mutex table_mutex;
std::atomic<Unit*> fixed_units[last_fixed_unit - first_fixed_unit + 1];
std::atomic<Unit*> buckets[bucket_count];
ConsoleNode console_node;

bool is_fixed(std::int32_t number) { return number >= first_fixed_unit && number <= last_fixed_unit; }

std::atomic<Unit*>& bucket_of(std::int32_t number) {
    return buckets[static_cast<std::uint32_t>(number) % bucket_count];
}

Unit* lookup(std::int32_t number) {
    if (is_fixed(number)) return fixed_units[number - first_fixed_unit].load(std::memory_order_acquire);
    for (Unit* unit = bucket_of(number).load(std::memory_order_acquire); unit != nullptr;
         unit = unit->next_in_bucket.load(std::memory_order_acquire)) {
        if (unit->number == number) return unit;
    }
    return nullptr;
}

// Adds a record to the table (the table lock is held).
void publish(Unit* unit) {
    if (is_fixed(unit->number)) {
        fixed_units[unit->number - first_fixed_unit].store(unit, std::memory_order_release);
        return;
    }
    std::atomic<Unit*>& head = bucket_of(unit->number);
    unit->next_in_bucket.store(head.load(std::memory_order_relaxed), std::memory_order_relaxed);
    head.store(unit, std::memory_order_release);
}

// The hashed unit with the smallest number above `after` (any number when
// `first`) and below `below`; null when none. A walk in ascending order that needs no memory of its own.
Unit* next_hashed_unit(bool first, std::int32_t after, std::int32_t below) {
    Unit* best = nullptr;
    for (std::atomic<Unit*>& bucket : buckets) {
        for (Unit* unit = bucket.load(std::memory_order_acquire); unit != nullptr;
             unit = unit->next_in_bucket.load(std::memory_order_acquire)) {
            if (!first && unit->number <= after) continue;
            if (unit->number >= below) continue;
            if (best == nullptr || unit->number < best->number) best = unit;
        }
    }
    return best;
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
    set_unit_defaults(*unit);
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
    publish(unit);
    return unit;
}

// A unit is taken with one compare-and-swap of its holder and given back
// with one store, where the system's own lock costs two calls into the C
// library around every record; a unit has one writer at a time. The
// holder also answers "does this thread hold the unit?": a thread reads its
// own latest store there or a later one, so it finds its own token only
// while it holds the unit. Taking the unit orders what its last holder did
// to it before giving it back.
std::uintptr_t this_thread_token() {
    static thread_local char token;
    return reinterpret_cast<std::uintptr_t>(&token);
}

bool held_by_this_thread(const Unit* unit) {
    return unit->lock.holder.load(std::memory_order_relaxed) == this_thread_token();
}

bool try_take_lock(Unit* unit) {
    std::uintptr_t free = 0;
    return unit->lock.holder.compare_exchange_strong(free, this_thread_token(), std::memory_order_acquire,
                                                     std::memory_order_relaxed);
}

// A unit is held by another thread only while that thread writes a record
// to it, or for good once the closing at the end of a run has it (the
// process is then ending): a few yields, then naps of 0.1 ms.
void wait_for_lock(Unit* unit) {
    for (int tries = 0; !try_take_lock(unit); ++tries) {
        if (tries < 64) std::this_thread::yield();
        else std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

void take_lock(Unit* unit) {
    if (!try_take_lock(unit)) wait_for_lock(unit);
}

}  // namespace

void set_unit_defaults(Unit& unit) {
    unit.access = Access::sequential;
    unit.form = Form::formatted;
    unit.record_type = RecordType::stream_crlf;
    unit.carriage_control = CarriageControl::list;
    unit.record_length = default_record_length;
    unit.record_length_defaulted = true;
    unit.block_size = default_block_size;
    unit.out.line_width = default_line_width;
    unit.out.terminator[0] = '\r';
    unit.out.terminator[1] = '\n';
    unit.out.terminator_length = 2;
    unit.handle_kind = platform::handle_kind(unit.handle);
    unit.disk_file = unit.handle_kind == platform::HandleKind::disk_file;
}

void prepare_unit_table() {
    std::lock_guard<std::mutex> guard(table_mutex);
    for (std::int32_t number : {console_input_unit, console_output_unit}) {
        if (lookup(number) == nullptr) create_unit(number);
    }
}

Unit* find_unit(std::int32_t number) {
    std::lock_guard<std::mutex> guard(table_mutex);
    Unit* unit = lookup(number);
    return unit != nullptr && unit->connected ? unit : nullptr;
}

int acquire_unit_record(std::int32_t number, Unit** result) {
    Unit* unit = nullptr;
    {
        std::lock_guard<std::mutex> guard(table_mutex);
        unit = lookup(number);
        if (unit == nullptr) unit = create_unit(number);
    }
    *result = unit;
    if (unit == nullptr) return message_no_memory;
    if (held_by_this_thread(unit)) return message_recursive_io;
    take_lock(unit);
    return 0;
}

int acquire_unit(std::int32_t number, Unit** result) {
    // A record once published stays: only a number not seen yet needs the
    // table lock, to create its record once.
    Unit* unit = lookup(number);
    if (unit == nullptr) {
        std::lock_guard<std::mutex> guard(table_mutex);
        unit = lookup(number);
        if (unit == nullptr) {
            unit = create_unit(number);
            if (unit == nullptr) {
                *result = nullptr;
                return message_no_memory;
            }
        }
    }
    *result = unit;
    if (held_by_this_thread(unit)) return message_recursive_io;
    // The unit's state is looked at only under its lock: the closing at the
    // end of the run changes it under the lock and keeps the lock.
    take_lock(unit);
    if (unit->connected) return 0;
    if (is_console_unit(number)) {
        connect_console_unit(unit);
        return 0;
    }
    // This program writes only to units it opened; anything else is an open
    // failure of a unit without a name.
    return message_open_failure;
}

void release_unit(Unit* unit) {
    if (unit == nullptr || unit->lock.holder.load(std::memory_order_relaxed) == 0) return;
    unit->lock.holder.store(0, std::memory_order_release);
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
    // A recursive statement: the unit belongs to the statement already under way.
    if (error != message_recursive_io) release_unit(unit);
    return error;
}

void discard_unit(Unit* unit) {
    if (unit == nullptr) return;
    if (unit->handle != platform::no_handle && !unit->standard_handle) platform::close(unit->handle);
    unit->handle = platform::no_handle;
    unit->standard_handle = false;
    unit->connected = false;
    unit->opening = false;
    unit->read_only = false;
    unit->has_name = false;
    release_unit(unit);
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
    set_unit_defaults(*unit);
    unit->node = unit->handle_kind == platform::HandleKind::console ? &console_node : nullptr;
    unit->connected = true;
}

namespace {

// A record that reached a disk file only in part is taken back: the file is
// set to end where the record began, so that it holds whole records only.
// Nothing more can be done when that fails too; the write's error stands.
void take_back(Unit& unit, std::size_t written) {
    if (!unit.disk_file || written == 0) return;
    if (platform::seek_relative(unit.handle, -static_cast<std::int64_t>(written)) == 0)
        platform::set_end_of_file(unit.handle);
}

// Closes one unit whose lock the closing holds, and keeps the lock.
void close_unit(Unit* unit) {
    unit->closed = true;
    if (unit->connected && !unit->standard_handle && unit->handle != platform::no_handle) {
        int code = platform::close(unit->handle);
        unit->handle = platform::no_handle;
        unit->connected = false;
        if (code != 0) unit_error(*unit, message_close_error);
    }
    unit->connected = false;
}

// Never waits: a unit in use by this thread (a fault inside a statement),
// or by the program's thread while a control event ends the run, is left
// open, and the end of the process closes its handle without writing
// anything. Any other unit is taken for good.
void close_if_free(Unit* unit) {
    if (unit == nullptr || unit->closed || held_by_this_thread(unit)) return;
    if (!try_take_lock(unit)) return;
    close_unit(unit);
}

}  // namespace

namespace {

int hand_over_record(Unit& unit, const char* bytes, std::size_t count) {
    std::size_t block = unit.block_size > 0 ? static_cast<std::size_t>(unit.block_size) : count;
    std::size_t done = 0;
    do {
        std::size_t piece = std::min(block, count - done);
        std::size_t written = 0;
        int code = platform::write(unit.handle, bytes + done, piece, &written);
        done += written;
        if (code != 0) {
            unit.system_error = code;
            take_back(unit, done);
            return message_write_error;
        }
    } while (done < count);
    if (unit.truncate_at_first_write) {
        int code = platform::set_end_of_file(unit.handle);
        if (code != 0) {
            unit.system_error = code;
            return message_write_error;
        }
        unit.truncate_at_first_write = false;
    }
    return 0;
}

}  // namespace

// An end of the process (a signal, a console event) waits until the record
// is whole, with the old tail cut after the first one.
int put_record(Unit& unit, const char* bytes, std::size_t count) {
    if (unit.read_only) return message_read_only;
    platform::enter_record_gate();
    const int error = hand_over_record(unit, bytes, count);
    platform::leave_record_gate();
    return error;
}

void close_all_units() {
    // Ascending: the hashed numbers below the fixed range, the fixed range,
    // then the hashed numbers above it.
    bool first = true;
    std::int32_t last = 0;
    while (Unit* unit = next_hashed_unit(first, last, first_fixed_unit)) {
        first = false;
        last = unit->number;
        close_if_free(unit);
    }
    for (std::atomic<Unit*>& slot : fixed_units) close_if_free(slot.load(std::memory_order_acquire));
    last = last_fixed_unit;
    while (Unit* unit = next_hashed_unit(false, last, INT32_MAX)) {
        last = unit->number;
        close_if_free(unit);
    }
}

}  // namespace textio
