#include "converter/extractor/cleanup.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "converter/extractor/utf8.hpp"
#include "util/text_buffer.hpp"

namespace veltrane::extractor {

namespace {

constexpr std::size_t kShortLineMaxBytes = 80;
constexpr std::size_t kRepeatThreshold = 4;

bool is_decoration(char32_t cp) {
    switch (cp) {
        case U'#': case U'*': case U'+': case U'-': case U'/': case U'=': case U'\\': case U'_':
        case U'|': case U'~': case 0x00B7: case 0x2022: case 0x2500: case 0x2501: case 0x2504:
        case 0x2505: case 0x2508: case 0x2509: case 0x254C: case 0x254D: case 0x2574: case 0x2576:
        case 0x2578:
            return true;
        default:
            return false;
    }
}

// A rule or decoration line: 3 or more characters, all from the decoration set.
bool is_decoration_line(std::string_view line) {
    std::size_t i = 0, n = 0;
    while (i < line.size()) {
        if (!is_decoration(unicode::next_code_point(line, i))) return false;
        ++n;
    }
    return n >= 3;
}

// Calls f(line) for each line: split at LF, a CR before the LF belongs to the break, a final
// part without LF is a line when it is not empty.
template <class F>
void for_each_line(std::string_view text, F f) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos) {
            f(text.substr(pos));
            return;
        }
        std::size_t end = lf;
        if (end > pos && text[end - 1] == '\r') --end;
        f(text.substr(pos, end - pos));
        pos = lf + 1;
    }
}

bool has_control_chars(std::string_view text) {
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 && c != '\t') return true;
    }
    return false;
}

bool is_short(std::string_view line) { return !line.empty() && line.size() <= kShortLineMaxBytes; }

}  // namespace

std::string strip_control_chars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x20 || c == '\t') out += ch;
    }
    return out;
}

std::string clean_and_truncate_text(std::string_view text, std::size_t max_chars) {
    // 1. Line clean-up.
    std::string a;
    a.reserve(std::min(text.size(), max_chars > SIZE_MAX - 1024 ? SIZE_MAX : max_chars + 1024));
    std::size_t blank_run = 0;
    std::string stripped;
    for_each_line(text, [&](std::string_view line) {
        // Most lines hold no control character: their trimmed view is the cleaned line, with no copy.
        std::string_view c = unicode::trim(line);
        if (has_control_chars(c)) {
            stripped = strip_control_chars(c);
            c = unicode::trim(stripped);
        }
        if (c.empty()) {
            if (++blank_run == 1) a += '\n';
        } else if (is_decoration_line(c)) {
            // A rule line is dropped and does not end a blank run.
        } else {
            // The cleaned text is never longer than the input and one line feed: growing the
            // buffer past that (as doubling would) only costs memory.
            util::reserve_capped(a, a.size() + c.size() + 1, text.size() + 1);
            a.append(c);
            a += '\n';
            blank_run = 0;
        }
    });

    // 2. Counting of short lines.
    std::string b;
    {
        std::unordered_map<std::string_view, std::size_t> counts;
        for_each_line(a, [&](std::string_view line) {
            if (is_short(line)) ++counts[line];
        });
        // 3. Removal of repeats: often repeated short lines stay at their first occurrence.
        // 4. Truncation, as the lines are written: the line that passes max_chars characters is
        // cut there and the marker ends the text, so the output never holds more than it keeps.
        std::unordered_set<std::string_view> written;
        // A character takes at most 4 bytes: the cut text fits in that much.
        const std::size_t cut_bytes = max_chars > (SIZE_MAX - 4096) / 4 ? SIZE_MAX : max_chars * 4 + 4096;
        b.reserve(std::min(a.size(), cut_bytes));
        std::size_t chars = 0;
        bool cut = false;
        for_each_line(a, [&](std::string_view line) {
            if (cut) return;
            if (is_short(line) && counts[line] >= kRepeatThreshold) {
                if (!written.insert(line).second) return;
            }
            const std::size_t line_chars = unicode::char_count(line) + 1;  // with its line feed
            if (line_chars <= max_chars - chars) {
                b.append(line);
                b += '\n';
                chars += line_chars;
                return;
            }
            // Fewer characters are left than the line holds with its line feed: keep that many
            // of the line itself.
            std::size_t i = 0;
            for (std::size_t n = max_chars - chars; n > 0; --n) unicode::next_code_point(line, i);
            b.append(line.substr(0, i));
            b.append(kTruncationMarker);
            cut = true;
        });
    }
    return b;
}

}  // namespace veltrane::extractor
