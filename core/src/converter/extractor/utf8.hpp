// UTF-8 helpers of the extraction steps: strict validation and lossy decoding; counting and
// trimming come from the Unicode helpers.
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

// Characters of a text after trimming its White_Space.
inline std::size_t trimmed_char_count(std::string_view s) { return unicode::char_count(unicode::trim(s)); }

}  // namespace veltrane::extractor
