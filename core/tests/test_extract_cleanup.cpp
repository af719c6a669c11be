/*
 * Tests the extractor's text cleanup using a table of cases. The table calls
 * clean_and_truncate_text with a bound of 100000 so that only the cleaning rules are checked.
 * Separate tests cover the character bound and its marker, strip_control_chars on its own, and the
 * prefix each ConvertError variant prints. The expected outputs pin these rules: lines are
 * trimmed, CRLF becomes LF, and rule lines are dropped. Runs of blank lines become a single empty
 * line, and a short line repeated four or more times is reduced to its first occurrence.
 */
#include <gtest/gtest.h>

#include <string>

#include "converter/error.hpp"
#include "converter/extractor/cleanup.hpp"

using veltrane::converter::ConvertError;
using veltrane::extractor::clean_and_truncate_text;
using veltrane::extractor::kTruncationMarker;
using veltrane::extractor::strip_control_chars;

namespace {

// Joins n copies of s; if n is zero or negative the result is an empty string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Holds one table row. The lambda at the end of INSTANTIATE_TEST_SUITE_P turns name into the test
// suffix, and expected is the exact cleaned output.
struct CleanCase {
    const char* name;
    std::string input;
    std::string expected;
};

class CleanTable : public ::testing::TestWithParam<CleanCase> {};

// The bound of 100000 is larger than every input in the table, so these rows test cleaning only
// and never the truncation marker.
TEST_P(CleanTable, Cleans) {
    EXPECT_EQ(clean_and_truncate_text(GetParam().input, 100000), GetParam().expected);
}

// These are 26 copies of a three-byte character: 78 bytes but only 26 characters. Together with
// jp27 and long81 they bracket the length limit for repeated lines. The limit is measured in
// bytes: 27 such characters (81 bytes) are kept like 81 ASCII bytes, while 26 (78 bytes) are
// reduced.
const std::string jp26 = repeat("\xE3\x81\x82", 26);  // 78 bytes
const std::string jp27 = repeat("\xE3\x81\x82", 27);  // 81 bytes
const std::string long81 = std::string(81, 'x');

// Every kept line ends in a newline, even when the input's last line did not. Input that keeps
// nothing and holds no blank line gives an empty string. Lines that become blank only after
// control characters are stripped or a rule line is dropped still join the blank run that
// collapses to one empty line.
INSTANTIATE_TEST_SUITE_P(
    Lines, CleanTable,
    ::testing::Values(
        CleanCase{"empty", "", ""},
        CleanCase{"blank_only_with_blank_line", " \t\n\x01\n=====\n", "\n"},
        CleanCase{"no_blank_line", "=====", ""},
        CleanCase{"three_blank_lines_collapse", "a\n\n\n\nb", "a\n\nb\n"},
        CleanCase{"rule_does_not_end_blank_run", "a\n\n-----\n\nb\n", "a\n\nb\n"},
        CleanCase{"five_equals_dropped", "a\n=====\nb", "a\nb\n"},
        CleanCase{"two_equals_stay", "==\n", "==\n"},
        CleanCase{"spaced_hyphens_stay", "- - -\n", "- - -\n"},
        CleanCase{"double_horizontal_stays", "\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\n", "\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\n"},
        CleanCase{"box_drawing_rule_dropped", "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\nx", "x\n"},
        CleanCase{"leading_blank_lines_leave_one", "\n\n\nx", "\nx\n"},
        CleanCase{"crlf_and_trim", "  a b \r\n\xE3\x80\x80" "c\xC2\xA0\r\n", "a b\nc\n"},
        CleanCase{"inner_tab_stays", "\tName\tValue\t\n", "Name\tValue\n"},
        CleanCase{"control_chars_removed", "a\x1b[0m\x07z\n", "a[0mz\n"},
        CleanCase{"next_line_trimmed_at_end", "a\xC2\x85\n", "a\n"},
        CleanCase{"repeat_4_reduced", repeat("Footer Co. Ltd\nbody\n", 4).insert(0, ""),
                  "Footer Co. Ltd\nbody\n"},
        CleanCase{"repeat_3_kept", repeat("Footer\n", 3), "Footer\nFooter\nFooter\n"},
        CleanCase{"repeat_81_bytes_kept", repeat(long81 + "\n", 5), repeat(long81 + "\n", 5)},
        CleanCase{"repeat_27_japanese_kept", repeat(jp27 + "\n", 4), repeat(jp27 + "\n", 4)},
        CleanCase{"repeat_26_japanese_reduced", repeat(jp26 + "\n", 4), jp26 + "\n"},
        CleanCase{"repeats_found_after_cleanup", " Page\n\tPage\nPage \x01\nPage\n", "Page\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The header line occurs twelve times, well over the repeat threshold. Only its first copy at
// offset 0 survives, while the distinct page lines, including the last one, all remain.
TEST(CleanAndTruncate, FooterOnTwelvePagesStaysOnceAtFirstPosition) {
    std::string text;
    for (int page = 1; page <= 12; ++page) {
        text += "ACME Chemicals Corp.\n";  // 20 characters
        text += "content of page " + std::to_string(page) + "\n";
    }
    std::string out = clean_and_truncate_text(text, 100000);
    EXPECT_EQ(out.find("ACME Chemicals Corp."), 0u);
    EXPECT_EQ(out.find("ACME Chemicals Corp.", 1), std::string::npos);
    EXPECT_NE(out.find("content of page 12\n"), std::string::npos);
}

// The bound counts characters, not bytes. The text has 7 characters: two three-byte ones, a
// newline, abc and a newline. A bound of 6 drops only the final newline and appends the marker,
// and a bound of 1 keeps one whole three-byte character. A bound of 0 leaves just the marker, but
// empty input stays empty, so the marker only appears when something was cut.
TEST(CleanAndTruncate, TruncationCountsCharactersAndAppendsMarker) {
    const std::string text = "\xE3\x81\x82\xE3\x81\x84\nabc\n";  // cleans to itself: 7 characters
    EXPECT_EQ(clean_and_truncate_text(text, 7), text);
    EXPECT_EQ(clean_and_truncate_text(text, 6), "\xE3\x81\x82\xE3\x81\x84\nabc" + std::string(kTruncationMarker));
    EXPECT_EQ(clean_and_truncate_text(text, 1), "\xE3\x81\x82" + std::string(kTruncationMarker));
    EXPECT_EQ(clean_and_truncate_text(text, 0), std::string(kTruncationMarker));
    EXPECT_EQ(clean_and_truncate_text("", 0), "");
    EXPECT_EQ(kTruncationMarker, "\n[テキスト省略]\n");
}

// The explicit length 12 keeps the embedded NUL inside the string. Bytes below 0x20 other than tab
// are removed, including CR and LF. DEL and the two-byte C1 sequences pass through unchanged.
TEST(StripControlChars, KeepsTabAndEverythingFromSpaceUp) {
    EXPECT_EQ(strip_control_chars(std::string("a\0b\x07\tc\r\n\x0b\x0c\x1b\x7f", 12) + "\xC2\x85\xC2\x9B"),
              "ab\tc\x7f\xC2\x85\xC2\x9B");
}

struct DisplayCase {
    ConvertError error;
    std::string expected;
};

// Each variant prints a fixed prefix followed by its payload unchanged. An empty payload still
// keeps the trailing separator, LlmApi puts the status code and " - " before its message, and
// image_only_pdf embeds another error's full text. The factory io(2) must render exactly the same
// text as the Io literal above.
TEST(ConvertErrorDisplay, EveryVariantHasItsPrefix) {
    const DisplayCase cases[] = {
        {ConvertError::Io{"No such file or directory (os error 2)"}, "IO error: No such file or directory (os error 2)"},
        {ConvertError::Json{"EOF while parsing at line 1 column 1"}, "JSON error: EOF while parsing at line 1 column 1"},
        {ConvertError::Http{"error sending request"}, "HTTP error: error sending request"},
        {ConvertError::extraction("x"), "Extraction failed: x"},
        {ConvertError::docx("open failed: y"), "DOCX error: open failed: y"},
        {ConvertError::unsupported_format(""), "Unsupported file format: "},
        {ConvertError::Config{"bad"}, "Configuration error: bad"},
        {ConvertError::LlmApi{429, "slow down"}, "LLM API error: 429 - slow down"},
        {ConvertError::LlmApi{500, ""}, "LLM API error: 500 - "},
        {ConvertError::LlmParse{"line\nbreak"}, "LLM response parse error: line\nbreak"},
        {ConvertError::image_only_pdf(ConvertError::extraction("pdftoppm produced no images").to_string()),
         "PDF appears to be image-only (OCR unavailable): Extraction failed: pdftoppm produced no images"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.to_string(), c.expected);
    EXPECT_EQ(ConvertError::io(2).to_string(), "IO error: No such file or directory (os error 2)");
}

}  // namespace
