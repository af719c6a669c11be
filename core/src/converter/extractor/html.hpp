// HTML to text: the visible body text in reading order, one line per block element and one line
// per table row with the row's cells separated by TAB; navigation, header and footer areas,
// scripts and styles left out.
#pragma once

#include <string>
#include <string_view>

namespace veltrane::extractor {

// Never fails; a page without a body element (a frameset page) gives the empty text.
std::string html_to_text(std::string_view html);

}  // namespace veltrane::extractor
