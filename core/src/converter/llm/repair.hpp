// Repair of the model's JSON answer: code fences removed, and a ladder of parse attempts on
// copies of the answer mended for the faults models make (cut off at the token limit, unescaped
// quotes inside texts, stray closing brackets, commas missing between neighbouring objects).
//
// Each repair is a pure text-to-text function that knows JSON only as strings, brackets and
// commas; on text that needs no repair it returns the text unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "converter/error.hpp"
#include "json/value.hpp"
#include "util/result.hpp"

namespace veltrane::llm {

// Where the fence-stripped answer goes when no parse attempt succeeds.
inline constexpr std::string_view kRawErrorDumpPath = "/tmp/sds_llm_raw_error.json";

// Removes a code fence round the text ("```json" or a bare "```" opening, "```" closing) and
// trims Unicode white space from both ends.
std::string strip_code_fences(std::string_view text);

// Drops commas that stand before a closing bracket (outside strings), then closes an open string
// and the brackets left open, innermost first.
std::string close_json_brackets(std::string_view text);

// Escapes double quotes inside strings that cannot be the string's end (a closing quote is
// followed, after blanks and tabs, by the end, NUL, a line break, ",", "]", "}" or ":").
std::string escape_inner_quotes(std::string_view text);

// Drops "]" outside strings that does not close an open "["; "}" is always kept.
std::string drop_unmatched_brackets(std::string_view text);

// Inserts a comma after "]" or "}" when the next non-blank character outside a string opens a
// bracket ("} {" becomes "}, {").
std::string insert_missing_commas(std::string_view text);

// A failed parse: the reader's message (naming line and column) and the column (from 1; 0 when
// unknown).
struct JsonParseFailure {
    std::string message;
    std::size_t column = 0;
};

// Reads the whole text as one JSON value (at most 127 open containers; only JSON blanks after it).
Result<json::Value, JsonParseFailure> parse_json_text(std::string_view text);

// The error for an answer that no attempt could parse: emits a WARN event with an excerpt near the
// error's column, writes the fence-stripped text to `dump_path` (best effort, see
// write_private_file) and returns the LlmParse error "Invalid JSON: {message}\nRaw (first 500
// chars): {prefix}".
converter::ConvertError report_llm_json_failure(std::string_view stripped, const JsonParseFailure& error,
                                                const std::string& dump_path = std::string(kRawErrorDumpPath));

// Turns the model's answer into one in-memory JSON value of any kind: the fence-stripped text,
// then that text through close_json_brackets, escape_inner_quotes, drop_unmatched_brackets and
// insert_missing_commas in growing combinations; the first attempt that parses wins. When all five
// fail, the result is report_llm_json_failure with the last attempt's error.
Result<json::Value, converter::ConvertError> parse_llm_json(std::string_view answer);

// Writes `text` to `path` through a private (0600) temporary file in the same directory that is
// then renamed onto the path, so a link standing at the path is replaced, never followed. Returns
// false when the temporary file cannot be created (nothing written); `wrote_all` tells whether
// the whole text reached the path.
bool write_private_file(const std::string& path, std::string_view text, bool* wrote_all = nullptr);

}  // namespace veltrane::llm
