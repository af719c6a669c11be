/*
 * Reads JSON text in one forward pass over the bytes held by TextReader: p_ walks from begin_
 * toward end_, and each step either moves past a complete token or throws a ReadError carrying a
 * byte offset. read_value builds an in-memory Value recursively, spending one level of the nesting
 * allowance per container through enter and leave. skip_value checks the same grammar without
 * building anything, keeping the open brackets on frames_ as an explicit stack. A string with no
 * escapes is returned as a view into the text, and any other string is decoded into scratch_, so a
 * returned view lasts only until the next string is read. parse_value drives a whole text and
 * turns a caught ReadError into a message with line and column through describe.
 */
#include "json/reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "json/format.hpp"
#include "util/unicode.hpp"

namespace veltrane::json {

namespace {

// Bytes that end a plain run inside a string: controls, quote, backslash, non-ASCII.
constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> t{};
    for (int i = 0; i < 0x20; ++i) t[i] = true;
    t['"'] = true;
    t['\\'] = true;
    // Every byte from 0x80 up is flagged, so non-ASCII text always leaves the fast scan and goes
    // through the UTF-8 check in scan_string rather than being copied unchecked.
    for (int i = 0x80; i < 256; ++i) t[i] = true;
    return t;
}();

// Takes an int so the -1 end marker from skip_ws can be passed straight in; -1 is never a digit.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Decimal exponent of the first significant digit of a number text, saturated;
// used only to tell an overflow from an underflow.
long long leading_exponent(std::string_view text) {
    // Worked example: for "123.4e5" the integer part has 3 digits and the first nonzero digit is
    // at position 0, so k = 3-1-0 = 2 and the result is 2+5 = 7. For "0.005e-400" the first
    // nonzero digit is the third fraction digit, so first_nonzero = -3 and the result is -403.
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    long long int_digits = 0;
    // The minimum value stands for "no nonzero digit yet". An all-zero mantissa returns it, which
    // read_number treats as not positive, so such a text underflows to zero rather than failing.
    long long first_nonzero = std::numeric_limits<long long>::min();
    long long position = 0;  // digits seen before the point, counting from the left
    bool in_fraction = false;
    long long frac_index = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.') {
            in_fraction = true;
            continue;
        }
        if (c == 'e' || c == 'E') break;
        if (!in_fraction) {
            ++int_digits;
            if (c != '0' && first_nonzero == std::numeric_limits<long long>::min()) first_nonzero = position;
            ++position;
        } else {
            ++frac_index;
            if (c != '0' && first_nonzero == std::numeric_limits<long long>::min())
                first_nonzero = -frac_index;  // marks a fractional position
        }
    }
    long long exp = 0;
    if (i < text.size()) {
        ++i;
        bool neg = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
        for (; i < text.size(); ++i) {
            // Once the exponent reaches 1e9 it stops growing, so a huge exponent saturates instead
            // of overflowing long long. The text was already checked by scan_number_tail, so only
            // digits reach this loop.
            if (exp < 1000000000LL) exp = exp * 10 + (text[i] - '0');
        }
        if (neg) exp = -exp;
    }
    if (first_nonzero == std::numeric_limits<long long>::min()) return std::numeric_limits<long long>::min();
    // A nonzero digit in the integer part at position p gives exponent int_digits-1-p, for example
    // "0042" gives 4-1-2 = 1. A fraction digit already stores its negative exponent.
    long long k = first_nonzero >= 0 ? int_digits - 1 - first_nonzero : first_nonzero;
    return k + exp;
}

}  // namespace

// Formats the number for the invalid-type message. A negative Signed value is negated in unsigned
// arithmetic, so -9223372036854775808 becomes the magnitude 9223372036854775808 without signed
// overflow.
std::string Number::words() const {
    switch (kind) {
        case Kind::Unsigned: return found_integer(u, false);
        case Kind::Signed:
            return found_integer(i < 0 ? 0 - static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i), i < 0);
        default: return found_float(f);
    }
}

Value Number::to_value() const {
    switch (kind) {
        case Kind::Unsigned: return Value(u);
        case Kind::Signed: return Value(i);
        default: return Value(f);
    }
}

// Marks the error as positioned, so describe uses this offset and not wherever p_ stands later.
void TextReader::fail_at(std::string_view message, std::size_t offset) const {
    throw ReadError{std::string(message), offset, true};
}

void TextReader::fail(std::string_view message) const { fail_at(message, pos()); }

// The offset counts the byte being looked at, clamped to the text size. At offset 4 of a 10-byte
// text it reports 5, and at the end of the text it reports 10.
void TextReader::fail_peek(std::string_view message) const {
    std::size_t size = static_cast<std::size_t>(end_ - begin_);
    fail_at(message, std::min(pos() + 1, size));
}

std::pair<std::size_t, std::size_t> TextReader::line_column(std::size_t offset) const {
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (begin_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return {line, offset - line_start};
}

std::string TextReader::describe(const ReadError& error) const {
    auto [line, column] = line_column(error.positioned ? error.offset : pos());
    std::string s = error.message;
    s += " at line ";
    s += std::to_string(line);
    s += " column ";
    s += std::to_string(column);
    return s;
}

std::uint32_t TextReader::read_hex4() {
    // With fewer than four bytes left, p_ jumps to the end, so the error is reported at the end of
    // the text as an unterminated string.
    if (end_ - p_ < 4) {
        p_ = end_;
        fail(msg::eof_string);
    }
    std::uint32_t n = 0;
    for (int k = 0; k < 4; ++k) {
        char c = *p_++;
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        // The bad digit has already been consumed, so the reported offset includes it.
        if (d < 0) fail(msg::invalid_escape);
        n = n * 16 + static_cast<std::uint32_t>(d);
    }
    return n;
}

void TextReader::read_escape() {
    if (p_ >= end_) fail(msg::eof_string);
    char c = *p_++;
    switch (c) {
        case '"': scratch_ += '"'; return;
        case '\\': scratch_ += '\\'; return;
        case '/': scratch_ += '/'; return;
        case 'b': scratch_ += '\b'; return;
        case 'f': scratch_ += '\f'; return;
        case 'n': scratch_ += '\n'; return;
        case 'r': scratch_ += '\r'; return;
        case 't': scratch_ += '\t'; return;
        case 'u': break;
        default: fail(msg::invalid_escape);
    }
    std::uint32_t n = read_hex4();
    if (n >= 0xDC00 && n <= 0xDFFF) fail(msg::lone_surrogate);
    if (n < 0xD800 || n > 0xDBFF) {
        unicode::append_utf8(scratch_, n);
        return;
    }
    if (p_ >= end_) fail(msg::eof_string);
    if (*p_ != '\\') {
        // Steps over the wrong byte before failing, so the offset points just past it.
        ++p_;
        fail(msg::end_of_hex_escape);
    }
    ++p_;
    if (p_ >= end_) fail(msg::eof_string);
    if (*p_ != 'u') {
        ++p_;
        fail(msg::end_of_hex_escape);
    }
    ++p_;
    std::uint32_t n2 = read_hex4();
    if (n2 < 0xDC00 || n2 > 0xDFFF) fail(msg::lone_surrogate);
    unicode::append_utf8(scratch_, 0x10000 + ((n - 0xD800) << 10) + (n2 - 0xDC00));
}

// Slow path, entered at the opening quote. With keep set, plain runs and decoded escapes are
// appended to scratch_. Without it, scratch_ is cleared after each escape so validation alone
// never lets it grow. start marks the beginning of the current plain run.
void TextReader::scan_string(bool keep) {
    ++p_;  // opening quote
    const char* start = p_;
    scratch_.clear();
    for (;;) {
        while (p_ < end_ && !kSpecial[static_cast<unsigned char>(*p_)]) ++p_;
        if (p_ >= end_) fail(msg::eof_string);
        unsigned char c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            if (keep) scratch_.append(start, p_);
            ++p_;
            return;
        }
        if (c == '\\') {
            if (keep) scratch_.append(start, p_);
            ++p_;
            read_escape();
            if (!keep) scratch_.clear();
            start = p_;
            continue;
        }
        // Raw bytes below 0x20 are refused inside strings; they must be escaped.
        if (c < 0x20) fail_peek(msg::control_character);
        // One UTF-8 sequence, checked byte by byte.
        int need;
        // lo and hi narrow only the first continuation byte. E0 needs A0..BF so overlong forms
        // fail, ED stops at 9F so surrogates fail, F0 starts at 90, and F4 stops at 8F so nothing
        // beyond U+10FFFF passes. C0, C1, F5..FF and stray continuation bytes fall to the final
        // else.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c == 0xE0) {
            need = 2;
            lo = 0xA0;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            need = 2;
        } else if (c == 0xED) {
            need = 2;
            hi = 0x9F;
        } else if (c == 0xF0) {
            need = 3;
            lo = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3) {
            need = 3;
        } else if (c == 0xF4) {
            need = 3;
            hi = 0x8F;
        } else {
            fail_peek(msg::invalid_code_point);
        }
        for (int k = 1; k <= need; ++k) {
            // A sequence cut off by the end of the text is reported as an unterminated string at
            // the end.
            if (p_ + k >= end_) {
                p_ = end_;
                fail(msg::eof_string);
            }
            unsigned char b = static_cast<unsigned char>(p_[k]);
            unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
            if (b < l || b > h) {
                // Moves p_ onto the bad byte so fail_peek's +1 covers it. For C3 28, k is 1 and
                // 0x28 is below 0x80, so the error lands just past 0x28.
                p_ += k;
                fail_peek(msg::invalid_code_point);
            }
        }
        // Skips the lead byte and its continuation bytes but leaves start unchanged, so checked
        // non-ASCII bytes are copied later as part of the plain run.
        p_ += need + 1;
    }
}

// Precondition: p_ is at the opening quote. When the fast scan meets an escape or a special byte,
// scan_string starts over from that same quote.
std::string_view TextReader::read_string() {
    // Fast path: a run without escapes is returned in place.
    const char* q = p_ + 1;
    while (q < end_ && !kSpecial[static_cast<unsigned char>(*q)]) ++q;
    if (q < end_ && *q == '"') {
        std::string_view out(p_ + 1, static_cast<std::size_t>(q - p_ - 1));
        p_ = q + 1;
        return out;
    }
    scan_string(true);
    return scratch_;
}

void TextReader::skip_string() {
    const char* q = p_ + 1;
    while (q < end_ && !kSpecial[static_cast<unsigned char>(*q)]) ++q;
    if (q < end_ && *q == '"') {
        p_ = q + 1;
        return;
    }
    scan_string(false);
}

// Each matching byte is consumed. A mismatch is consumed too, so the error offset includes it,
// while running out of text is reported separately as a value cut short.
void TextReader::read_ident(std::string_view rest) {
    for (char expected : rest) {
        if (p_ >= end_) fail(msg::eof_value);
        char c = *p_++;
        if (c != expected) fail(msg::expected_ident);
    }
}

// A fraction needs at least one digit after '.', and an exponent needs at least one digit after
// its optional sign, so "1." fails at the end of the text and "1.x" fails as an invalid number.
// Either part clears is_int.
void TextReader::scan_number_tail(const char* start, bool& is_int) {
    (void)start;
    is_int = true;
    if (p_ < end_ && *p_ == '.') {
        is_int = false;
        ++p_;
        if (p_ >= end_) fail_peek(msg::eof_value);
        if (!is_digit(static_cast<unsigned char>(*p_))) fail_peek(msg::invalid_number);
        while (p_ < end_ && is_digit(static_cast<unsigned char>(*p_))) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        is_int = false;
        ++p_;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
        if (p_ >= end_) fail(msg::eof_value);
        if (!is_digit(static_cast<unsigned char>(*p_))) {
            ++p_;
            fail(msg::invalid_number);
        }
        while (p_ < end_ && is_digit(static_cast<unsigned char>(*p_))) ++p_;
    }
}

// Precondition: p_ is at '-' or a digit. A leading 0 followed by another digit, as in "01", is
// refused. Other integer digits accumulate into magnitude until it would pass 2^64-1.
Number TextReader::read_number() {
    const char* start = p_;
    bool negative = false;
    if (*p_ == '-') {
        negative = true;
        ++p_;
    }
    if (p_ >= end_) fail(msg::eof_value);
    std::uint64_t magnitude = 0;
    bool overflow = false;
    char c = *p_;
    if (c == '0') {
        ++p_;
        if (p_ < end_ && is_digit(static_cast<unsigned char>(*p_))) fail_peek(msg::invalid_number);
    } else if (c >= '1' && c <= '9') {
        while (p_ < end_ && is_digit(static_cast<unsigned char>(*p_))) {
            std::uint64_t d = static_cast<std::uint64_t>(*p_ - '0');
            if (!overflow) {
                // Example: with magnitude 1844674407370955161, d=6 gives (2^64-1-6)/10 =
                // 1844674407370955160, which is less than magnitude, so overflow is set. d=5 still
                // fits and gives 18446744073709551615.
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
                    overflow = true;
                else
                    magnitude = magnitude * 10 + d;
            }
            ++p_;
        }
    } else {
        ++p_;
        fail(msg::invalid_number);
    }
    bool is_int;
    scan_number_tail(start, is_int);

    // A non-negative integer becomes Unsigned. "-0" stays Float -0.0 so its sign survives.
    // Negative integers down to -2^63 become Signed, and larger magnitudes become Float.
    // Fractions, exponents and digits that overflowed go to from_chars below.
    Number n{Number::Kind::Float};
    if (is_int && !overflow) {
        if (!negative) {
            n.kind = Number::Kind::Unsigned;
            n.u = magnitude;
        } else if (magnitude == 0) {
            n.f = -0.0;
        } else if (magnitude <= (std::uint64_t{1} << 63)) {
            n.kind = Number::Kind::Signed;
            // Negating in unsigned arithmetic lets the magnitude 2^63 map to the most negative
            // int64.
            n.i = static_cast<std::int64_t>(0 - magnitude);
        } else {
            n.f = -static_cast<double>(magnitude);
        }
        return n;
    }
    double value = 0.0;
    // The parsed range includes any '-'. When the result is out of range, leading_exponent tells
    // overflow from underflow: "1e400" has k = 400 and fails, while "1e-400" becomes a zero with
    // the text's sign.
    auto res = std::from_chars(start, p_, value);
    if (res.ec == std::errc::result_out_of_range) {
        long long k = leading_exponent(std::string_view(start, static_cast<std::size_t>(p_ - start)));
        if (k > 0) fail(msg::number_out_of_range);
        value = negative ? -0.0 : 0.0;
    } else if (std::isinf(value)) {
        fail(msg::number_out_of_range);
    }
    n.f = value;
    return n;
}

// Called after '[' and before each element. first tells the first element, which needs no comma,
// from later ones. It returns false at ']' without consuming it, so the caller steps over the
// bracket. "[1 2]" fails on the missing comma and "[1,]" on the trailing comma.
bool TextReader::seq_next(bool& first) {
    int c = skip_ws();
    if (c == ']') return false;
    if (c == ',' && !first) {
        ++p_;
        c = skip_ws();
    } else if (c >= 0) {
        if (!first) fail_peek(msg::expected_list_comma);
        first = false;
    } else {
        fail_peek(msg::eof_list);
    }
    if (c == ']') fail_peek(msg::trailing_comma);
    if (c < 0) fail_peek(msg::eof_value);
    return true;
}

// Works like seq_next but for objects, leaving p_ on the key's opening quote when it returns true
// and on '}' when it returns false.
bool TextReader::map_next_key(bool& first) {
    int c = skip_ws();
    if (c == '}') return false;
    if (c == ',' && !first) {
        ++p_;
        c = skip_ws();
    } else if (c >= 0) {
        if (!first) fail_peek(msg::expected_object_comma);
        first = false;
    } else {
        fail_peek(msg::eof_object);
    }
    if (c == '"') return true;
    if (c == '}') fail_peek(msg::trailing_comma);
    if (c < 0) fail_peek(msg::eof_value);
    fail_peek(msg::key_must_be_string);
}

void TextReader::expect_colon() {
    int c = skip_ws();
    if (c == ':') {
        ++p_;
        return;
    }
    if (c < 0) fail_peek(msg::eof_object);
    fail_peek(msg::expected_colon);
}

// A comma followed by ']' is reported as a trailing comma. A comma followed by anything else means
// the array has more elements than the record has fields, reported as trailing characters.
void TextReader::end_seq() {
    int c = skip_ws();
    if (c == ']') {
        ++p_;
        return;
    }
    if (c == ',') {
        ++p_;
        if (skip_ws() == ']') fail_peek(msg::trailing_comma);
        fail_peek(msg::trailing_characters);
    }
    if (c < 0) fail_peek(msg::eof_list);
    fail_peek(msg::trailing_characters);
}

// base is the frames_ size on entry, so this call closes only the containers it opened. Each turn
// reads one scalar or opens a container; an object's first key and colon are consumed on opening.
// The inner loop then closes finished containers or takes a comma and the next key. An empty
// container is closed on the spot and never pushed.
void TextReader::skip_value() {
    const std::size_t base = frames_.size();
    for (;;) {
        // A value is due here.
        int c = skip_ws();
        bool opened = false;
        switch (c) {
            // fail_peek does not return, so no case falls through.
            case -1: fail_peek(msg::eof_value);
            case '"': skip_string(); break;
            case 'n': ++p_; read_ident("ull"); break;
            case 't': ++p_; read_ident("rue"); break;
            case 'f': ++p_; read_ident("alse"); break;
            case '[':
            case '{': {
                ++p_;
                int next = skip_ws();
                char close = c == '[' ? ']' : '}';
                if (next == close) {
                    ++p_;
                    break;
                }
                if (next < 0) fail_peek(c == '[' ? msg::eof_list : msg::eof_object);
                frames_.push_back(static_cast<char>(c));
                if (c == '{') {
                    if (next != '"') fail_peek(msg::key_must_be_string);
                    skip_string();
                    expect_colon();
                }
                opened = true;
                break;
            }
            default:
                // The number grammar is checked as in read_number, but nothing is accumulated or
                // converted.
                if (c == '-' || is_digit(c)) {
                    const char* start = p_;
                    if (*p_ == '-') ++p_;
                    if (p_ >= end_) fail(msg::eof_value);
                    if (*p_ == '0') {
                        ++p_;
                        if (p_ < end_ && is_digit(static_cast<unsigned char>(*p_))) fail_peek(msg::invalid_number);
                    } else if (is_digit(static_cast<unsigned char>(*p_))) {
                        while (p_ < end_ && is_digit(static_cast<unsigned char>(*p_))) ++p_;
                    } else {
                        ++p_;
                        fail(msg::invalid_number);
                    }
                    bool is_int;
                    scan_number_tail(start, is_int);
                    break;
                }
                fail_peek(msg::expected_value);
        }
        if (opened) continue;
        // After a complete value: close containers or move to the next element.
        for (;;) {
            // Returns only after every container opened by this call has been closed.
            if (frames_.size() == base) return;
            char top = frames_.back();
            char close = top == '[' ? ']' : '}';
            int n = skip_ws();
            if (n == close) {
                ++p_;
                frames_.pop_back();
                continue;
            }
            if (n == ',') {
                ++p_;
                int after = skip_ws();
                if (after == close) fail_peek(msg::trailing_comma);
                if (top == '{') {
                    if (after < 0) fail_peek(msg::eof_value);
                    if (after != '"') fail_peek(msg::key_must_be_string);
                    skip_string();
                    expect_colon();
                }
                break;
            }
            if (n < 0) fail_peek(top == '[' ? msg::eof_list : msg::eof_object);
            fail_peek(top == '[' ? msg::expected_list_comma : msg::expected_object_comma);
        }
    }
}

// Recurses once per container, calling enter before its contents and leave after them. The ++p_
// after each loop steps over the closing bracket that seq_next or map_next_key left in place.
Value TextReader::read_value() {
    int c = skip_ws();
    switch (c) {
        case -1: fail_peek(msg::eof_value);
        case 'n': ++p_; read_ident("ull"); return Value(nullptr);
        case 't': ++p_; read_ident("rue"); return Value(true);
        case 'f': ++p_; read_ident("alse"); return Value(false);
        case '"': return Value(std::string(read_string()));
        case '[': {
            enter();
            ++p_;
            Value array = Value::array();
            auto& items = array.get_ref<Value::array_t&>();
            bool first = true;
            while (seq_next(first)) items.push_back(read_value());
            ++p_;
            leave();
            return array;
        }
        case '{': {
            enter();
            ++p_;
            Value object = Value::object();
            auto& members = object.get_ref<Value::object_t&>();
            bool first = true;
            while (map_next_key(first)) {
                std::string key(read_string());
                expect_colon();
                // Assigning by key means a repeated key replaces the earlier value, so the last
                // one wins.
                members[std::move(key)] = read_value();
            }
            ++p_;
            leave();
            return object;
        }
        default:
            if (c == '-' || is_digit(c)) return read_number().to_value();
            fail_peek(msg::expected_value);
    }
}

// Scalars are read in full so a syntax error inside them is reported first. Containers are named
// without being read. The final error is positioned after whatever was consumed.
void TextReader::fail_invalid_type(std::string_view expected) {
    int c = skip_ws();
    std::string found;
    switch (c) {
        case -1: fail_peek(msg::eof_value);
        case 'n': ++p_; read_ident("ull"); found = "null"; break;
        case 't': ++p_; read_ident("rue"); found = found_bool(true); break;
        case 'f': ++p_; read_ident("alse"); found = found_bool(false); break;
        case '"': found = found_string(read_string()); break;
        case '[': found = "sequence"; break;
        case '{': found = "map"; break;
        default:
            if (c == '-' || is_digit(c)) {
                found = read_number().words();
                break;
            }
            fail_peek(msg::expected_value);
    }
    fail(invalid_type(found, expected));
}

// The reader is declared outside the try so describe can still read its text and position in the
// handler. Anything other than whitespace after the value is reported as trailing characters.
Result<Value> parse_value(std::string_view text) {
    TextReader reader(text);
    try {
        Value v = reader.read_value();
        if (reader.skip_ws() >= 0) reader.fail_peek(msg::trailing_characters);
        return v;
    } catch (const ReadError& e) {
        return fail(reader.describe(e));
    }
}

}  // namespace veltrane::json
