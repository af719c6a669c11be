#include "util/unicode.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace veltrane::unicode {

char32_t next_code_point(std::string_view s, std::size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + len > s.size()) len = 1;
    for (std::size_t k = 1; k < len; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
            len = 1;
            break;
        }
    }
    if (len == 1) {
        ++i;
        return c;
    }
    char32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    return cp;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string_view trim(std::string_view s) {
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t j = start;
        if (!is_white_space(next_code_point(s, j))) break;
        start = j;
    }
    if (start == s.size()) return {};
    // The end is found from the back, segment by segment: every byte that is no continuation byte
    // starts a code point, so a segment (such a byte and the continuation bytes after it) decodes
    // as it does from the front: one code point from its first byte, then each byte left over on
    // its own. The code point at `start` is no white space, so the walk stops there at the latest.
    std::size_t end = s.size();
    while (end > start) {
        std::size_t first = end - 1;
        while (first > start && is_continuation(s[first])) --first;
        std::size_t after_first = first;
        const char32_t c = next_code_point(s.substr(0, end), after_first);
        // Left-over bytes of the segment, from the back: each is its own code point.
        while (end > after_first) {
            if (!is_white_space(static_cast<unsigned char>(s[end - 1]))) return s.substr(start, end - start);
            --end;
        }
        if (!is_white_space(c)) break;
        end = first;
    }
    return s.substr(start, end - start);
}

bool is_blank(std::string_view s) { return trim(s).empty(); }

namespace {

std::string map_case(std::string_view s, bool upper) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    if (upper)
        u.toUpper(icu::Locale::getRoot());
    else
        u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

}  // namespace

namespace {

// ASCII text is mapped in place; anything else goes through ICU's full case mapping.
std::string map_case_fast(std::string_view s, bool upper) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return map_case(s, upper);
    }
    std::string out(s);
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

std::string to_lower(std::string_view s) { return map_case_fast(s, false); }

std::string to_upper(std::string_view s) { return map_case_fast(s, true); }

std::string_view prefix_bytes(std::string_view s, std::size_t max_bytes) {
    if (s.size() <= max_bytes) return s;
    std::size_t n = max_bytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        next_code_point(s, i);
        ++n;
    }
    return n;
}

bool has_kana(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = next_code_point(s, i);
        if (c >= 0x3040 && c <= 0x30FF) return true;
    }
    return false;
}

}  // namespace veltrane::unicode
