// The record being built on an output unit and the output statement under way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/format/io_item.h"
#include "textio/unit.h"

namespace textio {

// The record buffer of a unit that has none yet: the record length 132, one
// more, and one for the LIST carriage control.
inline constexpr std::size_t initial_record_capacity = 134;

// Takes the unit for an output statement, checked as every output statement
// checks it (connected, writable, with its record buffer). On failure the
// statement has already been ended and its error is returned; *unit is then
// null.
int take_output_unit(std::int32_t number, bool error_return, Unit** unit);

// Takes the unit for an output statement of this kind and begins its first,
// blank record; its records go to the unit's file (put_record) one write
// each. On failure the statement has already been ended and its
// error is returned; *unit is then null.
int start_output_statement(std::int32_t number, StatementKind kind, bool error_return, Unit** unit);

// Ends the output statement under way on the unit, complete (error 0) or
// failed, and gives the unit back; the result of end_statement.
int end_output_statement(Unit& unit, int error);

// The unit of the output statement under way, or null between statements.
Unit* output_statement_unit();

// The item of a statement under way, by kind; each ends the statement when
// the item is the last or an error occurs, and returns the statement's result.
int put_formatted_item(Unit& unit, const IoItem& item);
int put_list_item(Unit& unit, const IoItem& item);

}  // namespace textio
