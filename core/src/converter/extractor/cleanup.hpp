// The last step of every extraction: line clean-up, removal of often repeated short lines
// (running heads, footers, page labels) and truncation with a visible marker.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltrane::extractor {

// "\n[テキスト省略]\n": appended when the text was cut.
inline constexpr std::string_view kTruncationMarker = "\n[\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88\xE7\x9C\x81\xE7\x95\xA5]\n";

// Removes the characters below U+0020 other than TAB.
std::string strip_control_chars(std::string_view text);

// Cleans a valid UTF-8 text and cuts it to max_chars characters.
std::string clean_and_truncate_text(std::string_view text, std::size_t max_chars);

}  // namespace veltrane::extractor
