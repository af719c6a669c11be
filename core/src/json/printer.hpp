// Printing in-memory values: the two-space pretty form and the compact form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"

namespace veltrane::json {

// Two-space indentation, LF line breaks, no final line break; "{}" and "[]" for empty containers.
std::string print_pretty(const Value& value);

// No white space at all.
void print_compact(const Value& value, std::string& out);
std::string print_compact(const Value& value);

// Removes nulls, blank strings and emptied arrays and objects, children first.
Value prune_empty_values(Value value);

}  // namespace veltrane::json

namespace veltrane::json {

// Writes JSON straight into a text in the pretty layout, members in the order
// they are written (for records printed in declaration order).
class PrettyWriter {
public:
    explicit PrettyWriter(std::string& out) : out_(out) {}

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }
    void key(std::string_view name);
    void string(std::string_view text);
    void boolean(bool value);
    void integer(std::int64_t value);
    void unsigned_integer(std::uint64_t value);
    void string_list(const std::vector<std::string>& items);

private:
    void element();
    void open(char bracket);
    void close(char bracket);

    std::string& out_;
    std::vector<std::size_t> counts_;
    bool after_key_ = false;
};

}  // namespace veltrane::json
