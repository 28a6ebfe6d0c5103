// The unit table, opening of files, writing of records and closing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/unit.h"

namespace textio {

inline constexpr std::int32_t console_output_unit = -1;
inline constexpr std::int32_t console_input_unit = -4;
// The longest name a unit shows.
inline constexpr std::size_t longest_unit_name = UnitName::capacity;

enum class OpenStatus { unknown };

// Gives a unit the properties every unit of this program has (unit.h), and
// the kind of its handle.
void set_unit_defaults(Unit& unit);

// Prepares the slots of the console units (called by start_layer).
void prepare_unit_table();

// Takes the unit for one statement, connecting the console units -1 and -4
// on first use. 0, or 40 when this thread already holds the unit; a number
// that is neither connected nor a console unit gives 0 and a null unit.
int acquire_unit(std::int32_t number, Unit** unit);
void release_unit(Unit* unit);
// Takes the record of a unit number (creating it) and its lock, connecting
// nothing: the start of an OPEN. 0, 40 or 41.
int acquire_unit_record(std::int32_t number, Unit** unit);
// The connected unit with this number, or null; takes no lock.
Unit* find_unit(std::int32_t number);

// Ends a statement: with no error, or with error_return set, gives the unit
// back and returns the error number; otherwise hands the error to unit_error,
// which ends the process.
int end_statement(Unit* unit, int error, bool error_return);

// Connects a unit to the file named by the first length bytes of name.
int open_unit(std::int32_t number, const char* name, std::size_t length, OpenStatus status,
              bool error_return = false);

// Writes one finished record, terminator included. 0, 38 or 47. On a disk
// file a record that cannot be written whole is taken back: the file ends
// where the record began.
int put_record(Unit& unit, const char* bytes, std::size_t count);

// Closes every connected unit in ascending number. Never waits for a lock,
// takes no heap memory and no lock that an interrupted thread may hold, so
// a fault or event report can end the run with it. A unit that another
// statement holds is left open (the end of the process closes its handle);
// a unit that it closes stays locked, so no statement can use it after.
void close_all_units();

// Discards a unit whose OPEN failed: closes an opened handle and leaves the
// record unconnected. Unit records stay in the table until the process
// ends, so that the closing, which may run on another thread, never meets
// a freed one.
void discard_unit(Unit* unit);

// Tests: connect the console input unit -4 to another handle (a pipe or a
// file) instead of standard input, dropping what it had buffered.
void connect_console_input_to(platform::Handle handle);

}  // namespace textio
