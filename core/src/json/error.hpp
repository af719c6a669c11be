// Reading errors and the texts of their messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltrane::json {

// Thrown by the readers; caught at the edge of a read and turned into a message.
// `offset` is the number of input bytes the position suffix counts; errors raised
// away from the text (in-memory readers) carry none and take the reader's position.
struct ReadError {
    std::string message;
    std::size_t offset = 0;
    bool positioned = false;
};

[[noreturn]] void throw_error(std::string message);

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t count, std::string_view expected);
std::string duplicate_field(std::string_view key);

// Syntax messages of the text reader.
namespace msg {
inline constexpr std::string_view eof_value = "EOF while parsing a value";
inline constexpr std::string_view eof_list = "EOF while parsing a list";
inline constexpr std::string_view eof_object = "EOF while parsing an object";
inline constexpr std::string_view eof_string = "EOF while parsing a string";
inline constexpr std::string_view expected_colon = "expected `:`";
inline constexpr std::string_view expected_list_comma = "expected `,` or `]`";
inline constexpr std::string_view expected_object_comma = "expected `,` or `}`";
inline constexpr std::string_view expected_ident = "expected ident";
inline constexpr std::string_view expected_value = "expected value";
inline constexpr std::string_view key_must_be_string = "key must be a string";
inline constexpr std::string_view trailing_comma = "trailing comma";
inline constexpr std::string_view trailing_characters = "trailing characters";
inline constexpr std::string_view invalid_escape = "invalid escape";
inline constexpr std::string_view invalid_number = "invalid number";
inline constexpr std::string_view number_out_of_range = "number out of range";
inline constexpr std::string_view invalid_code_point = "invalid unicode code point";
inline constexpr std::string_view lone_surrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view end_of_hex_escape = "unexpected end of hex escape";
inline constexpr std::string_view control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view recursion_limit = "recursion limit exceeded";
}  // namespace msg

// Expected-type words that are not a record's description.
namespace expect {
inline constexpr std::string_view string = "a string";
inline constexpr std::string_view sequence = "a sequence";
inline constexpr std::string_view boolean = "a boolean";
inline constexpr std::string_view f64 = "f64";
inline constexpr std::string_view i64 = "i64";
inline constexpr std::string_view text_or_list = "a string, an array of strings, or null";
inline constexpr std::string_view fewer_in_array = "fewer elements in array";
}  // namespace expect

}  // namespace veltrane::json
