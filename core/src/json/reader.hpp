// The pull reader over JSON text: one forward pass, first error in text order,
// positions as " at line L column C" (bytes, from 1), a nesting allowance of 128.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/error.hpp"
#include "json/value.hpp"
#include "util/result.hpp"

namespace veltrane::json {

struct Number {
    enum class Kind { Unsigned, Signed, Float } kind;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0.0;

    double as_double() const {
        switch (kind) {
            case Kind::Unsigned: return static_cast<double>(u);
            case Kind::Signed: return static_cast<double>(i);
            default: return f;
        }
    }
    std::string words() const;
    Value to_value() const;
};

class TextReader {
public:
    static constexpr int kNestingAllowance = 128;

    explicit TextReader(std::string_view text)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    std::size_t pos() const { return static_cast<std::size_t>(p_ - begin_); }
    int peek() const { return p_ < end_ ? static_cast<unsigned char>(*p_) : -1; }
    void bump() { ++p_; }

    // Skips space, tab, line feed and carriage return; returns the next byte or -1.
    int skip_ws() {
        while (p_ < end_) {
            char c = *p_;
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
            ++p_;
        }
        return -1;
    }

    // Error at the bytes consumed so far, or including the byte just looked at.
    [[noreturn]] void fail(std::string_view message) const;
    [[noreturn]] void fail_peek(std::string_view message) const;

    // One level of the nesting allowance for each array or object entered.
    void enter() {
        if (--depth_ == 0) fail_peek(msg::recursion_limit);
    }
    void leave() { ++depth_; }

    // At '"': the decoded text, valid until the next string is read.
    std::string_view read_string();
    // At '-' or a digit.
    Number read_number();
    // After the first letter of a literal: the rest must follow.
    void read_ident(std::string_view rest);
    // The optional-field null test: consumes null (true) or nothing (false).
    bool take_null() {
        if (p_ >= end_ || *p_ != 'n') return false;
        ++p_;
        read_ident("ull");
        return true;
    }

    // Skips one well-formed value without using the nesting allowance, iteratively.
    void skip_value();
    // Reads one value into memory (keys kept once, last value wins), using the allowance.
    Value read_value();

    // The value at the current place is of the wrong kind: read it (so a syntax
    // error inside it comes first) and fail with "invalid type: <found>, expected <expected>".
    [[noreturn]] void fail_invalid_type(std::string_view expected);

    // Container steps; `first` starts true for each container.
    bool seq_next(bool& first);      // true: an element follows
    bool map_next_key(bool& first);  // true: a key string follows
    void expect_colon();
    void end_seq();  // after the fields of a record given as an array

    std::pair<std::size_t, std::size_t> line_column(std::size_t offset) const;
    // The message with the position suffix; unpositioned errors take the current position.
    std::string describe(const ReadError& error) const;

private:
    [[noreturn]] void fail_at(std::string_view message, std::size_t offset) const;
    void skip_string();
    void scan_string(bool keep);
    void read_escape();
    std::uint32_t read_hex4();
    void scan_number_tail(const char* start, bool& is_int);

    const char* begin_;
    const char* p_;
    const char* end_;
    int depth_ = kNestingAllowance;
    std::string scratch_;
    std::vector<char> frames_;
};

// A whole text as one in-memory value: whitespace around it, nothing after it.
Result<Value> parse_value(std::string_view text);

}  // namespace veltrane::json
