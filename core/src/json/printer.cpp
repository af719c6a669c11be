/*
 * Prints Values as JSON in a pretty and a compact layout and removes empty values. PrettyWriter is
 * a streaming writer with the same layout as print_pretty. pretty and print_compact recurse
 * through objects and arrays and hand every other value to append_scalar. prune_empty_values works
 * bottom-up, so a container left empty once its children are dropped is dropped too. PrettyWriter
 * keeps one element count per open container in counts_, plus the after_key_ flag; element() uses
 * both to write the comma, newline and indent before each value.
 */
#include "json/printer.hpp"

#include "json/format.hpp"
#include "util/unicode.hpp"

namespace veltrane::json {

namespace {

// Integers print in full; floats go through append_float, so 1.0 stays 1.0 rather than 1. Any
// other type prints as null.
void append_scalar(const Value& v, std::string& out) {
    switch (v.type()) {
        case Value::value_t::null: out += "null"; break;
        case Value::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
        case Value::value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); break;
        case Value::value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); break;
        case Value::value_t::number_float: append_float(out, v.get<double>()); break;
        case Value::value_t::string: append_quoted(out, v.get_ref<const std::string&>()); break;
        default: out += "null"; break;
    }
}

// Two spaces per nesting level.
void indent(std::string& out, int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); }

void pretty(const Value& v, std::string& out, int level) {
    if (v.is_object()) {
        const auto& members = v.get_ref<const Value::object_t&>();
        // An empty container prints as {} or [] on one line.
        if (members.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (const auto& [key, child] : members) {
            out += first ? "\n" : ",\n";
            first = false;
            indent(out, level + 1);
            append_quoted(out, key);
            out += ": ";
            pretty(child, out, level + 1);
        }
        out += '\n';
        indent(out, level);
        out += '}';
    } else if (v.is_array()) {
        const auto& items = v.get_ref<const Value::array_t&>();
        if (items.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& child : items) {
            out += first ? "\n" : ",\n";
            first = false;
            indent(out, level + 1);
            pretty(child, out, level + 1);
        }
        out += '\n';
        indent(out, level);
        out += ']';
    } else {
        append_scalar(v, out);
    }
}

// Numbers and booleans are never prunable, so 0 and false are kept.
bool prunable(const Value& v) {
    switch (v.type()) {
        case Value::value_t::null: return true;
        case Value::value_t::string: return unicode::is_blank(v.get_ref<const std::string&>());
        case Value::value_t::array: return v.get_ref<const Value::array_t&>().empty();
        case Value::value_t::object: return v.get_ref<const Value::object_t&>().empty();
        default: return false;
    }
}

}  // namespace

std::string print_pretty(const Value& value) {
    std::string out;
    out.reserve(128);
    pretty(value, out, 0);
    return out;
}

void print_compact(const Value& v, std::string& out) {
    if (v.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, child] : v.get_ref<const Value::object_t&>()) {
            if (!first) out += ',';
            first = false;
            append_quoted(out, key);
            out += ':';
            print_compact(child, out);
        }
        out += '}';
    } else if (v.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& child : v.get_ref<const Value::array_t&>()) {
            if (!first) out += ',';
            first = false;
            print_compact(child, out);
        }
        out += ']';
    } else {
        append_scalar(v, out);
    }
}

std::string print_compact(const Value& value) {
    std::string out;
    print_compact(value, out);
    return out;
}

// Example: {"a": [null, {}], "b": 1} becomes {"b": 1}, because the array loses both items, is then
// empty, and is removed from its object. The top-level value itself is never removed, only
// emptied.
Value prune_empty_values(Value value) {
    if (value.is_array()) {
        auto& items = value.get_ref<Value::array_t&>();
        Value::array_t kept;
        kept.reserve(items.size());
        for (auto& item : items) {
            Value pruned = prune_empty_values(std::move(item));
            if (!prunable(pruned)) kept.push_back(std::move(pruned));
        }
        // Arrays are rebuilt from the kept items; objects are erased from in place.
        Value out = Value::array();
        out.get_ref<Value::array_t&>() = std::move(kept);
        return out;
    }
    if (value.is_object()) {
        auto& members = value.get_ref<Value::object_t&>();
        for (auto it = members.begin(); it != members.end();) {
            it->second = prune_empty_values(std::move(it->second));
            if (prunable(it->second))
                it = members.erase(it);
            else
                ++it;
        }
        return value;
    }
    return value;
}

}  // namespace veltrane::json

namespace veltrane::json {

// A value right after a key stays on the key's line, and a top-level value gets no separator.
// Inside a container, the first child gets a newline and later ones a comma and newline, indented
// two spaces per open container.
void PrettyWriter::element() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (counts_.empty()) return;
    out_ += counts_.back()++ ? ",\n" : "\n";
    out_.append(counts_.size() * 2, ' ');
}

// The opening bracket counts as an element of its parent before a fresh count starts for the new
// container.
void PrettyWriter::open(char bracket) {
    element();
    out_ += bracket;
    counts_.push_back(0);
}

// Must match an earlier open. A container with no children closes right after its bracket, giving
// [] or {}; otherwise the bracket goes on its own line at the parent's indent.
void PrettyWriter::close(char bracket) {
    std::size_t n = counts_.back();
    counts_.pop_back();
    if (n) {
        out_ += '\n';
        out_.append(counts_.size() * 2, ' ');
    }
    out_ += bracket;
}

void PrettyWriter::key(std::string_view name) {
    element();
    append_quoted(out_, name);
    out_ += ": ";
    // Makes the next value skip element()'s separator so that it follows the colon.
    after_key_ = true;
}

void PrettyWriter::string(std::string_view text) {
    element();
    append_quoted(out_, text);
}

void PrettyWriter::boolean(bool value) {
    element();
    out_ += value ? "true" : "false";
}

void PrettyWriter::integer(std::int64_t value) {
    element();
    out_ += std::to_string(value);
}

void PrettyWriter::unsigned_integer(std::uint64_t value) {
    element();
    out_ += std::to_string(value);
}

// Writes the strings as one array value, in order.
void PrettyWriter::string_list(const std::vector<std::string>& items) {
    begin_array();
    for (const auto& s : items) string(s);
    end_array();
}

}  // namespace veltrane::json
