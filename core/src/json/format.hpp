// Number and string texts shared by the printer and the error messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace veltrane::json {

// Shortest round-trip digits; plain notation for decimal exponents -5..15
// (always with a fractional digit), otherwise d.ddde+X / d.ddde-X.
void append_float(std::string& out, double value);
std::string format_float(double value);

// A JSON string literal with the printer's escapes; non-ASCII stays as it is.
void append_quoted(std::string& out, std::string_view text);

// Words naming a value found where something else was expected.
std::string found_string(std::string_view text);  // string "..." with debug escapes
std::string found_integer(std::uint64_t magnitude, bool negative);
std::string found_float(double value);
std::string found_bool(bool value);
std::string found_words(const Value& value);

}  // namespace veltrane::json
