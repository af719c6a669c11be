// UTF-8 helpers shared by the extraction steps: strict validation, lossy decoding, character
// counts and trimming of Unicode White_Space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/unicode.hpp"

namespace veltrane::extractor {

bool is_valid_utf8(std::string_view s);

// Replaces every maximal ill-formed subsequence by U+FFFD.
std::string decode_utf8_lossy(std::string_view s);

// Decodes the scalar value at s[i] of a valid UTF-8 text and advances i past it.
char32_t next_code_point(std::string_view s, std::size_t& i);

using unicode::append_utf8;

// Unicode scalar values in a valid UTF-8 text.
std::size_t count_chars(std::string_view s);

bool is_white_space(char32_t cp);

// Removes leading and trailing White_Space characters of a valid UTF-8 text.
std::string_view trim_white_space(std::string_view s);

// Characters of a valid UTF-8 text after trimming.
inline std::size_t trimmed_char_count(std::string_view s) { return count_chars(trim_white_space(s)); }

}  // namespace veltrane::extractor
