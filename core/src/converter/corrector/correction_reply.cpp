/*
 * Reads the model's correction answer. The text is trimmed and unwrapped from an optional code
 * fence, then cut from its first '[' to its last ']', and that slice is read as an array of
 * CorrectionEntry through json::TextReader. The reader signals every error by throwing
 * json::ReadError, which parse_correction_entries catches and turns into one error text that ends
 * with the raw slice. Each entry may be an object keyed by field name or a three-element array
 * taken by position.
 */
#include "converter/corrector/correction_reply.hpp"

#include <cstdint>

#include "json/error.hpp"
#include "util/unicode.hpp"

namespace veltrane::corrector {

namespace {

// The first text names the type in invalid-type errors and in describe_expected. The second is
// used when an array-form entry has fewer than three elements.
constexpr std::string_view kDescription = "struct CorrectionEntry";
constexpr std::string_view kLengthDescription = "struct CorrectionEntry with 3 elements";
constexpr std::string_view kFence = "```";

// The original code must be a JSON string; null, a number or any other value fails with an
// invalid-type error.
std::string read_required_text(json::TextReader& r) {
    if (r.skip_ws() != '"') r.fail_invalid_type(json::expect::string);
    return std::string(r.read_string());
}

// Null gives nullopt, the same result as an absent key in object form.
std::optional<std::string> read_optional_text(json::TextReader& r) {
    int c = r.skip_ws();
    if (r.take_null()) return std::nullopt;
    if (c != '"') r.fail_invalid_type(json::expect::string);
    return std::string(r.read_string());
}

// Maps a field position to its member. Callers pass only 0, 1 or 2, so the default branch is the
// reason.
void read_field(json::TextReader& r, CorrectionEntry& entry, std::size_t index) {
    switch (index) {
        case 0: entry.original = read_required_text(r); break;
        case 1: entry.corrected = read_optional_text(r); break;
        default: entry.reason = read_optional_text(r); break;
    }
}

constexpr std::string_view kKeys[3] = {"original", "corrected", "reason"};

// Returns 3 for any unknown key; from_json_text reads 3 as "skip this value".
std::size_t match_key(std::string_view key) {
    for (std::size_t i = 0; i < 3; ++i)
        if (key == kKeys[i]) return i;
    return 3;
}

// The text between a fence line (with its language tag) and the next line that starts a fence,
// or the end. A carriage return before a line feed does not belong to the line.
std::string unwrap_fence(std::string_view text) {
    // Splits on '\n'. The piece after the last newline is kept even when it is empty.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        std::string_view line = text.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = nl + 1;
    }
    std::string out;
    // Starts at 1 to drop the opening fence line with its language tag. It stops at the next line
    // that begins with a fence, and takes everything to the end if there is none. Example:
    // "```json\n[{...}]\n```" gives "[{...}]".
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].starts_with(kFence)) break;
        // Joins the kept lines with '\n', with no trailing newline.
        if (i > 1) out += '\n';
        out += lines[i];
    }
    return out;
}

}  // namespace

std::string_view CorrectionEntry::describe_expected() { return kDescription; }

// The first non-blank character picks the form: '{' reads by key, '[' reads by position, and
// anything else is an invalid type.
CorrectionEntry CorrectionEntry::from_json_text(json::TextReader& r) {
    int c = r.skip_ws();
    CorrectionEntry entry;
    if (c == '{') {
        // Each container is read between an enter and a leave call, and bump consumes the opening
        // bracket before the members.
        r.enter();
        r.bump();
        // Bit i is set once kKeys[i] has been read. A repeated known key fails as a duplicate
        // field, while unknown keys are skipped however often they appear.
        std::uint32_t seen = 0;
        bool first = true;
        while (r.map_next_key(first)) {
            std::size_t idx = match_key(r.read_string());
            if (idx < 3) {
                if (seen & (1u << idx)) r.fail(json::duplicate_field(kKeys[idx]));
                seen |= 1u << idx;
                r.expect_colon();
                read_field(r, entry, idx);
            } else {
                r.expect_colon();
                r.skip_value();
            }
        }
        // Only original is required; a missing corrected or reason stays nullopt.
        if (!(seen & 1u)) r.fail("missing field `original`");
        // Consumes the closing '}' once map_next_key reports no further key.
        r.bump();
        r.leave();
        return entry;
    }
    if (c == '[') {
        r.enter();
        r.bump();
        bool first = true;
        // Array form reads exactly three positions. A shorter array fails with the number of
        // elements found so far, e.g. ["H999"] reports 1.
        for (std::size_t i = 0; i < 3; ++i) {
            if (!r.seq_next(first)) r.fail(json::invalid_length(i, kLengthDescription));
            read_field(r, entry, i);
        }
        r.end_seq();
        r.leave();
        return entry;
    }
    // fail_invalid_type throws, so this path never reaches the end of the function without a
    // value.
    r.fail_invalid_type(kDescription);
}

// Reads elements until seq_next reports the end, then consumes the ']'. An empty array gives an
// empty vector.
std::vector<CorrectionEntry> read_list_of_CorrectionEntry(json::TextReader& r) {
    if (r.skip_ws() != '[') r.fail_invalid_type(json::expect::sequence);
    r.enter();
    r.bump();
    std::vector<CorrectionEntry> out;
    bool first = true;
    while (r.seq_next(first)) out.push_back(CorrectionEntry::from_json_text(r));
    r.bump();
    r.leave();
    return out;
}

Result<std::vector<CorrectionEntry>> parse_correction_entries(std::string_view answer) {
    // The fence check applies only when the trimmed answer starts with the fence itself; a fence
    // after leading prose is handled only by the bracket cut below.
    std::string_view trimmed = unicode::trim(answer);
    std::string unwrapped;
    std::string_view text = trimmed;
    if (trimmed.starts_with(kFence)) {
        unwrapped = unwrap_fence(trimmed);
        text = unwrapped;
    }

    // Taking the first '[' and the last ']' drops prose on both sides. Example: "Here: [ {...} ]
    // done" becomes "[ {...} ]". "] then [" fails with the malformed-array text.
    std::size_t open = text.find('[');
    if (open == std::string_view::npos) return fail(std::string("no '[' in LLM response"));
    std::size_t close = text.rfind(']');
    if (close == std::string_view::npos) return fail(std::string("no ']' in LLM response"));
    if (close < open) return fail(std::string("malformed JSON array in LLM response"));

    std::string_view cut = text.substr(open, close - open + 1);
    json::TextReader r(cut);
    try {
        std::vector<CorrectionEntry> entries = read_list_of_CorrectionEntry(r);
        // Only whitespace may follow the array inside the slice. Example: for "[] see [x]" the
        // slice is the whole text, and "see" is reported as trailing characters.
        if (r.skip_ws() >= 0) r.fail_peek(json::msg::trailing_characters);
        return entries;
    } catch (const json::ReadError& e) {
        // This message is the single error text the correction pass puts into its warning, so it
        // carries the reader's description and the raw slice.
        std::string message = "parse correction JSON: ";
        message += r.describe(e);
        message += " — raw: ";
        message += cut;
        return fail(std::move(message));
    }
}

}  // namespace veltrane::corrector
