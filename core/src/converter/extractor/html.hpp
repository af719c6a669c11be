// HTML to text: the visible body text in reading order, one line per block element and one line
// per table row with the row's cells separated by TAB; navigation, header and footer areas,
// scripts and styles left out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltrane::extractor {

// Never fails; a page without a body element (a frameset page) gives the empty text.
std::string html_to_text(std::string_view html);

// The page as html_to_text hands it to the HTML parser: without a leading byte-order mark, and
// with the tags beyond the nesting bound (at most 512 open elements, at most 32 open formatting
// elements) replaced by empty comments.
std::string html_as_parsed(std::string_view html);

// The most bytes the parser's heap held from the system at once during the latest html_to_text
// call on this thread: the memory a page costs while it is parsed (for tests that bound it).
std::size_t last_parser_heap_peak();

}  // namespace veltrane::extractor
