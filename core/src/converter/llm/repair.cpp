#include "converter/llm/repair.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "converter/llm/backend.hpp"
#include "json/error.hpp"
#include "json/reader.hpp"
#include "util/unicode.hpp"

namespace veltrane::llm {

namespace {

constexpr std::string_view kFence = "```";

bool is_json_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_fence_blank(char c) { return c == ' ' || c == '\n' || c == '\r'; }

// One pass dropping commas that precede (after JSON blanks) a closing bracket, outside strings.
std::string drop_dangling_commas_once(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    bool in_string = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (in_string) {
            out += c;
            if (c == '"') {
                in_string = false;
            } else if (c == '\\' && i + 1 < s.size()) {
                out += s[++i];
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
            out += c;
        } else if (c == ',') {
            std::size_t j = i + 1;
            while (j < s.size() && is_json_blank(s[j])) ++j;
            if (j < s.size() && (s[j] == ']' || s[j] == '}')) continue;  // dropped; the blanks stay
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// The first `count` characters (code points) of s starting at character index `from`.
std::string_view char_slice(std::string_view s, std::size_t from, std::size_t count) {
    std::size_t i = 0, n = 0;
    while (i < s.size() && n < from) {
        unicode::next_code_point(s, i);
        ++n;
    }
    std::size_t start = i;
    n = 0;
    while (i < s.size() && n < count) {
        unicode::next_code_point(s, i);
        ++n;
    }
    return s.substr(start, i - start);
}

}  // namespace

std::string strip_code_fences(std::string_view text) {
    std::string_view s = unicode::trim(text);
    bool opened = false;
    if (s.starts_with("```json")) {
        s.remove_prefix(7);
        opened = true;
    } else if (s.starts_with(kFence)) {
        s.remove_prefix(3);
        opened = true;
    }
    if (opened) {
        while (!s.empty() && is_fence_blank(s.front())) s.remove_prefix(1);
    }
    if (s.ends_with(kFence)) s.remove_suffix(3);
    return std::string(unicode::trim(s));
}

std::string close_json_brackets(std::string_view text) {
    std::string cur(text);
    for (int pass = 0; pass < 10; ++pass) {
        std::string next = drop_dangling_commas_once(cur);
        bool same = next == cur;
        cur = std::move(next);
        if (same) break;
    }
    std::vector<char> closers;
    bool in_string = false, escape = false;
    for (char c : cur) {
        if (escape) {
            escape = false;
        } else if (in_string && c == '\\') {
            escape = true;
        } else if (c == '"') {
            in_string = !in_string;
        } else if (!in_string) {
            if (c == '[') closers.push_back(']');
            else if (c == '{') closers.push_back('}');
            else if ((c == ']' || c == '}') && !closers.empty()) closers.pop_back();
        }
    }
    if (in_string) cur += '"';
    for (auto it = closers.rbegin(); it != closers.rend(); ++it) cur += *it;
    return cur;
}

std::string escape_inner_quotes(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 16);
    bool in_string = false, pending = false, after_escaped_backslash = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (pending) {
            out += c;
            pending = false;
            after_escaped_backslash = c == '\\';
            continue;
        }
        if (c == '\\') {
            out += c;
            pending = true;
            after_escaped_backslash = false;
            continue;
        }
        if (c != '"') {
            out += c;
        } else if (!in_string) {
            out += c;
            in_string = true;
        } else {
            std::size_t j = i + 1;
            while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
            bool closes = j == s.size();
            if (!closes) {
                char n = s[j];
                closes = n == '\0' || n == '\n' || n == '\r' || n == ',' || n == ']' || n == '}' ||
                         (n == ':' && !after_escaped_backslash);
            }
            if (closes) {
                out += c;
                in_string = false;
            } else {
                out += "\\\"";
            }
        }
        after_escaped_backslash = false;
    }
    return out;
}

std::string drop_unmatched_brackets(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::vector<char> closers;
    bool in_string = false, escape = false;
    for (char c : s) {
        if (escape) {
            out += c;
            escape = false;
        } else if (in_string && c == '\\') {
            out += c;
            escape = true;
        } else if (c == '"') {
            out += c;
            in_string = !in_string;
        } else if (in_string) {
            out += c;
        } else if (c == '[') {
            closers.push_back(']');
            out += c;
        } else if (c == '{') {
            closers.push_back('}');
            out += c;
        } else if (c == ']') {
            if (!closers.empty() && closers.back() == ']') {
                closers.pop_back();
                out += c;
            }
        } else if (c == '}') {
            if (!closers.empty() && closers.back() == '}') closers.pop_back();
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

std::string insert_missing_commas(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 16);
    bool in_string = false, escape = false;
    for (char c : s) {
        if (escape) {
            escape = false;
        } else if (in_string && c == '\\') {
            escape = true;
        } else if (c == '"') {
            in_string = !in_string;
        } else if (!in_string && (c == '{' || c == '[')) {
            std::size_t k = out.size();
            while (k > 0 && is_json_blank(out[k - 1])) --k;
            if (k > 0 && (out[k - 1] == ']' || out[k - 1] == '}')) out.insert(k, 1, ',');
        }
        out += c;
    }
    return out;
}

Result<json::Value, JsonParseFailure> parse_json_text(std::string_view text) {
    json::TextReader reader(text);
    try {
        json::Value v = reader.read_value();
        if (reader.skip_ws() >= 0) reader.fail_peek(json::msg::trailing_characters);
        return v;
    } catch (const json::ReadError& e) {
        auto [line, column] = reader.line_column(e.positioned ? e.offset : reader.pos());
        (void)line;
        return fail(JsonParseFailure{reader.describe(e), column});
    }
}

bool write_private_file(const std::string& path, std::string_view text, bool* wrote_all) {
    if (wrote_all) *wrote_all = false;
    std::string tmpl = path + ".XXXXXX";
    // mkstemp creates the file exclusively with mode 0600, whatever the umask.
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    // rename replaces whatever stands at the path (a link included) without following it.
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        ok = false;
        ::unlink(tmpl.c_str());
    }
    if (wrote_all) *wrote_all = ok;
    return true;
}

converter::ConvertError report_llm_json_failure(std::string_view stripped, const JsonParseFailure& error,
                                                const std::string& dump_path) {
    std::string_view prefix = char_slice(stripped, 0, 500);
    if (error.column != 0) {
        std::size_t z = error.column - 1;
        std::size_t from = z < 120 ? 0 : z - 120;
        std::string message = "JSON parse error near col " + std::to_string(z) + ": ...";
        message += char_slice(stripped, from, 240);
        message += "...";
        emit_event(events::Level::Warn, message);
    }
    if (write_private_file(dump_path, stripped)) {
        emit_event(events::Level::Warn, "Full raw JSON written to " + dump_path);
    }
    std::string text = "Invalid JSON: " + error.message + "\nRaw (first 500 chars): ";
    text += prefix;
    return converter::ConvertError::LlmParse{std::move(text)};
}

Result<json::Value, converter::ConvertError> parse_llm_json(std::string_view answer) {
    const std::string s = strip_code_fences(answer);
    if (auto v = parse_json_text(s)) return std::move(*v);
    if (auto v = parse_json_text(close_json_brackets(s))) return std::move(*v);
    const std::string quoted = escape_inner_quotes(s);
    if (auto v = parse_json_text(close_json_brackets(quoted))) return std::move(*v);
    const std::string dropped = drop_unmatched_brackets(s);
    if (auto v = parse_json_text(close_json_brackets(escape_inner_quotes(dropped)))) return std::move(*v);
    auto last = parse_json_text(close_json_brackets(escape_inner_quotes(drop_unmatched_brackets(insert_missing_commas(s)))));
    if (last) return std::move(*last);
    return fail(report_llm_json_failure(s, last.error()));
}

}  // namespace veltrane::llm
