/*
 * Builds the text pieces of JSON output and of read-error messages. append_float turns the
 * shortest scientific digits from std::to_chars into plain or exponent notation, and append_quoted
 * escapes a string for output. The found_* functions name a value inside messages; found_string
 * uses ICU character properties to decide which code points to escape. The last functions assemble
 * message sentences, and throw_error carries one in a ReadError without a position.
 */
#include "json/format.hpp"

#include <unicode/uchar.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "json/error.hpp"
#include "util/unicode.hpp"

namespace veltrane::json {

void append_float(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The sign comes from signbit, so -0.0 prints as -0.0.
    if (std::signbit(value)) out += '-';
    value = std::fabs(value);
    if (value == 0.0) {
        out += "0.0";
        return;
    }
    char buf[40];
    // Scientific format without a precision gives the shortest round-trip digits, e.g. 1234.5
    // becomes 1.2345e+03, giving digits 12345 and exp 3.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t epos = sci.find('e');
    std::string digits;
    digits.reserve(20);
    for (char c : sci.substr(0, epos))
        if (c != '.') digits += c;
    int exp = std::atoi(std::string(sci.substr(epos + 1)).c_str());

    // Examples of the plain form: 1234.5 has int_len 4 and prints 1234.5; 1e15 pads the digit 1 to
    // 1000000000000000.0; 0.00012 (1.2e-04) prints "0.", three zeros, then 12.
    if (exp >= -5 && exp <= 15) {
        if (exp >= 0) {
            std::size_t int_len = static_cast<std::size_t>(exp) + 1;
            if (digits.size() <= int_len) {
                out += digits;
                out.append(int_len - digits.size(), '0');
                out += ".0";
            } else {
                out.append(digits, 0, int_len);
                out += '.';
                out.append(digits, int_len);
            }
        } else {
            out += "0.";
            out.append(static_cast<std::size_t>(-exp - 1), '0');
            out += digits;
        }
        return;
    }
    // Outside that range, 1e16 prints as 1e+16 and 1.5e-7 as 1.5e-7, with no padded exponent.
    out += digits[0];
    if (digits.size() > 1) {
        out += '.';
        out.append(digits, 1);
    }
    out += 'e';
    out += exp < 0 ? '-' : '+';
    out += std::to_string(exp < 0 ? -exp : exp);
}

std::string format_float(double value) {
    std::string s;
    append_float(s, value);
    return s;
}

void append_quoted(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes that need no escape accumulate into a run copied by one append; bytes 0x80 and up
        // count as plain, so UTF-8 passes through unchanged.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

namespace {

bool is_printable(char32_t cp) {
    // Space is the only separator treated as printable.
    if (cp == U' ') return true;
    switch (u_charType(static_cast<UChar32>(cp))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR:
            return false;
        default:
            return true;
    }
}

}  // namespace

std::string found_string(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "string \"";
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        char32_t cp = unicode::next_code_point(text, i);
        switch (cp) {
            case U'"': out += "\\\""; continue;
            case U'\\': out += "\\\\"; continue;
            case U'\n': out += "\\n"; continue;
            case U'\r': out += "\\r"; continue;
            case U'\t': out += "\\t"; continue;
            case U'\0': out += "\\0"; continue;
            default: break;
        }
        bool escape = (cp >= 0x20 && cp < 0x7F)
                          ? false
                          : (u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_GRAPHEME_EXTEND) ||
                             !is_printable(cp));
        if (!escape) {
            out.append(text.data() + start, i - start);
            continue;
        }
        out += "\\u{";
        char digits[8];
        int n = 0;
        // Hex digits are collected lowest first and emitted in reverse, so no leading zeros
        // appear.
        do {
            digits[n++] = hex[cp & 0xF];
            cp >>= 4;
        } while (cp != 0);
        while (n > 0) out += digits[--n];
        out += '}';
    }
    out += '"';
    return out;
}

std::string found_integer(std::uint64_t magnitude, bool negative) {
    std::string s = "integer `";
    // A zero magnitude never gets a minus sign.
    if (negative && magnitude != 0) s += '-';
    s += std::to_string(magnitude);
    s += '`';
    return s;
}

std::string found_float(double value) {
    std::string s = "floating point `";
    append_float(s, value);
    s += '`';
    return s;
}

std::string found_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string found_words(const Value& value) {
    switch (value.type()) {
        case Value::value_t::null: return "null";
        case Value::value_t::boolean: return found_bool(value.get<bool>());
        case Value::value_t::number_unsigned: return found_integer(value.get<std::uint64_t>(), false);
        case Value::value_t::number_integer: {
            std::int64_t v = value.get<std::int64_t>();
            // Negating in unsigned arithmetic gives INT64_MIN's magnitude, 9223372036854775808,
            // where negating the signed value would overflow.
            std::uint64_t mag = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
            return found_integer(mag, v < 0);
        }
        case Value::value_t::number_float: return found_float(value.get<double>());
        case Value::value_t::string: return found_string(value.get_ref<const std::string&>());
        case Value::value_t::array: return "sequence";
        case Value::value_t::object: return "map";
        default: return "map";
    }
}

[[noreturn]] void throw_error(std::string message) { throw ReadError{std::move(message), 0, false}; }

std::string invalid_type(std::string_view found, std::string_view expected) {
    std::string s = "invalid type: ";
    s += found;
    s += ", expected ";
    s += expected;
    return s;
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    std::string s = "invalid value: ";
    s += found;
    s += ", expected ";
    s += expected;
    return s;
}

std::string invalid_length(std::size_t count, std::string_view expected) {
    std::string s = "invalid length ";
    s += std::to_string(count);
    s += ", expected ";
    s += expected;
    return s;
}

std::string duplicate_field(std::string_view key) {
    std::string s = "duplicate field `";
    s += key;
    s += '`';
    return s;
}

}  // namespace veltrane::json
