// Printing in-memory values: the two-space pretty form and the compact form.
#pragma once

#include <string>

#include "json/value.hpp"

namespace veltrane::json {

// Two-space indentation, LF line breaks, no final line break; "{}" and "[]" for empty containers.
std::string print_pretty(const Value& value);

// No white space at all.
void print_compact(const Value& value, std::string& out);
std::string print_compact(const Value& value);

// Removes nulls, blank strings and emptied arrays and objects, children first.
Value prune_empty_values(Value value);

// True when nothing but Unicode White_Space remains after trimming.
bool is_blank(std::string_view text);

}  // namespace veltrane::json
