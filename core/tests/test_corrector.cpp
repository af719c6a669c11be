// The correction pass: reading the model's correction reply, candidates, CAS repair, the Section 2
// excerpt, the request texts and the application of corrections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/corrector/correction_reply.hpp"
#include "converter/corrector/corrector.hpp"
#include "converter/llm/backend.hpp"
#include "event_capture.hpp"
#include "fake_http_server.hpp"
#include "json/printer.hpp"
#include "json/reader.hpp"
#include "model/document.hpp"
#include "runtime/runtime.hpp"
#include "util/unicode.hpp"

namespace vc = veltrane::corrector;
namespace vm = veltrane::model;
namespace vj = veltrane::json;
using Messages = std::vector<std::string>;

namespace {

// A document that fails to read fails the test through EXPECT_TRUE. An empty SdsRoot is returned
// instead, so the test's own assertions then report what is missing.
vm::SdsRoot read_document(const std::string& text) {
    auto doc = vm::SdsRoot::from_json_text(text);
    EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error());
    return doc.ok() ? std::move(doc.value()) : vm::SdsRoot{};
}

// The compact print of the value form, used to compare whole documents before and after a pass.
std::string compact(const vm::SdsRoot& doc) { return vj::print_compact(vm::SdsRoot::to_json_value(doc)); }

// A compact, comparable text of each entry or the error.
std::string outcome(const veltrane::Result<std::vector<vc::CorrectionEntry>>& r) {
    // Errors get a leading "!" so they cannot look like entries; an empty string means the reader
    // returned no entries.
    if (!r.ok()) return "!" + r.error();
    std::string s;
    for (const auto& e : r.value()) {
        // Absent optional fields print as "~", so the entry {"H999", nullopt, "typo"} becomes
        // "(H999|~|typo)".
        s += "(" + e.original + "|" + (e.corrected ? *e.corrected : "~") + "|" + (e.reason ? *e.reason : "~") + ")";
    }
    return s;
}

// Dereferences HazardIdentification, HazardLabelling and HazardStatement without checks, so it is
// used only on documents that have all three. Each statement becomes "code/text", with "~" for a
// missing part.
std::vector<std::string> hazard_codes(const vm::SdsRoot& doc) {
    std::vector<std::string> out;
    for (const auto& s : *doc.HazardIdentification->HazardLabelling->HazardStatement)
        out.push_back(s.HazardStatementCode.value_or("~") + "/" + s.FullText.value_or("~"));
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The correction reply.

TEST(CorrectionReply, AnswerShapes) {
    struct Case {
        std::string answer;
        std::string expected;
    };
    // The cases cover blank answers (including U+3000 ideographic spaces), fences with or without
    // a language tag or closing line, prose around the array, null or unknown members, the
    // positional array form, and the three failures where no array can be cut out.
    const std::vector<Case> cases = {
        {"[]", ""},
        {" \n\u3000[]\u3000\t", ""},
        {R"([{"original":"H999","corrected":"H315","reason":"typo"}])", "(H999|H315|typo)"},
        // A fence with a language tag, also with CRLF line ends.
        {"```json\n[{\"original\":\"H999\",\"corrected\":\"H315\"}]\n```", "(H999|H315|~)"},
        {"```json\r\n[{\"original\":\"H999\",\"corrected\":null}]\r\n```\r\n", "(H999|~|~)"},
        // A fence without a closing line runs to the end; text after the closing fence is dropped.
        {"```\n[{\"original\":\"P2100\"}]", "(P2100|~|~)"},
        {"```json\n[{\"original\":\"P2100\"}]\n```\nNote: [x]", "(P2100|~|~)"},
        // Prose around the array is ignored.
        {"Here are the corrections:\n[{\"original\":\"H3150\",\"corrected\":\"h315\"}]\nHope this helps.",
         "(H3150|h315|~)"},
        // null and absent are the same; unknown keys are skipped whatever their value.
        {R"([{"original":"A","corrected":null,"reason":null},{"original":"B","extra":{"deep":[1,{"x":[]}]},"n":5}])",
         "(A|~|~)(B|~|~)"},
        // The array form takes the fields by position.
        {R"([["H999","H315","typo"],["P999",null,null]])", "(H999|H315|typo)(P999|~|~)"},
        {R"([{"original":"A","corrected":"1"},{"original":"A","corrected":"2"}])", "(A|1|~)(A|2|~)"},
        {"Nothing needs correcting.", "!no '[' in LLM response"},
        {"[ {\"original\": \"H999\"", "!no ']' in LLM response"},
        {"] and then [", "!malformed JSON array in LLM response"},
    };
    // The answer itself is streamed after a failure, so a broken case names its input.
    for (const auto& c : cases) EXPECT_EQ(outcome(vc::parse_correction_entries(c.answer)), c.expected) << c.answer;
}

// A read error must carry its position within the cut-out array and then quote that cut text after
// an em dash.
TEST(CorrectionReply, ReadingErrorsNameTheCutText) {
    struct Case {
        std::string answer;
        std::string message;  // the reader's message, with its position in the cut text
        std::string raw;
    };
    const std::vector<Case> cases = {
        // The position counts within the cut text, not the whole answer.
        {"Corrections follow.\n\n[{\"corrected\":\"H315\"}]", "missing field `original` at line 1 column 20",
         R"([{"corrected":"H315"}])"},
        {R"([["H999"]])", "invalid length 1, expected struct CorrectionEntry with 3 elements at line 1 column 8",
         R"([["H999"]])"},
        {R"([["H999",null,null,"x"]])", "trailing characters at line 1 column 20", R"([["H999",null,null,"x"]])"},
        {R"(["H999"])", "invalid type: string \"H999\", expected struct CorrectionEntry at line 1 column 7",
         R"(["H999"])"},
        {R"([null])", "invalid type: null, expected struct CorrectionEntry at line 1 column 5", "[null]"},
        {R"([{"original":null}])", "invalid type: null, expected a string at line 1 column 17",
         R"([{"original":null}])"},
        {R"([{"original":"A","corrected":315}])", "invalid type: integer `315`, expected a string at line 1 column 32",
         R"([{"original":"A","corrected":315}])"},
        {R"([{"original":"A","original":"B"}])", "duplicate field `original` at line 1 column 27",
         R"([{"original":"A","original":"B"}])"},
        {R"([{"original":"A","corrected":null,"corrected":"B"}])", "duplicate field `corrected` at line 1 column 45",
         R"([{"original":"A","corrected":null,"corrected":"B"}])"},
        // A "]" in the trailing prose moves the end of the cut.
        {"[{\"original\":\"A\"}] see [1]", "trailing characters at line 1 column 20", "[{\"original\":\"A\"}] see [1]"},
        {"[{\"original\":\"A\"}] ok ]", "trailing characters at line 1 column 20", "[{\"original\":\"A\"}] ok ]"},
        // One bad element fails the whole answer.
        {R"([{"original":"A"},{"original":1}])", "invalid type: integer `1`, expected a string at line 1 column 31",
         R"([{"original":"A"},{"original":1}])"},
    };
    for (const auto& c : cases) {
        auto r = vc::parse_correction_entries(c.answer);
        ASSERT_FALSE(r.ok()) << c.answer;
        // The full error is "parse correction JSON: ", then the reader's message, then " — raw: "
        // and the cut text.
        EXPECT_EQ(r.error(), "parse correction JSON: " + c.message + " \u2014 raw: " + c.raw) << c.answer;
    }
}

// The unknown member holds 100,000 nested arrays, far deeper than a recursive reader could follow,
// yet the known member must still be read.
TEST(CorrectionReply, UnknownMembersSkippedAtAnyDepth) {
    // Skipped values cost no nesting and no stack, however deep.
    std::string deep = "[{\"original\":\"A\",\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}]";
    EXPECT_EQ(outcome(vc::parse_correction_entries(deep)), "(A|~|~)");
}

// ---------------------------------------------------------------------------
// Candidates and the CAS repair.

namespace {

// Mixes codes that must be collected (H3150, an empty code, N/A, P999, P403+P9, P5010) with ones
// that must not be (H225, lower-case h225 and p210, a statement without a code, H300+H310+H330,
// P403+P235). It also has CAS numbers with wrong, right, repeated and non-numeric values, plus an
// empty composition entry.
const char* kMixed = R"({
  "HazardIdentification": {"HazardLabelling": {
    "HazardStatement": [
      {"HazardStatementCode": "H225", "FullText": "Highly flammable"},
      {"HazardStatementCode": "H3150", "FullText": "Causes skin irritation"},
      {"FullText": "no code"},
      {"HazardStatementCode": "h225"},
      {"HazardStatementCode": ""},
      {"HazardStatementCode": "H300+H310+H330"},
      {"HazardStatementCode": "N/A"}
    ],
    "PrecautionaryStatements": {
      "Disposal": [{"PrecautionaryStatementCode": "P5010"}],
      "Prevention": [{"PrecautionaryStatementCode": "p210"}, {"PrecautionaryStatementCode": "P999", "FullText": "Wash hands"}],
      "Storage": [{"PrecautionaryStatementCode": "P403+P235"}, {"PrecautionaryStatementCode": "P403+P9"}]
    }
  }},
  "Composition": {"CompositionAndConcentration": [
    {"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": ["64-17-6", "7732-18-5", "64-17-6"]}}}},
    {"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": ["not a number", "67-64-2"]}}}},
    {}
  ]}
})";

// Each candidate kind gets its own line form: "H code text @position", "P code text
// Group@position" where the position counts within its own group, and "CAS number #entry
// ->expected check digit".
std::string describe(const vc::CorrectionCandidate& c) {
    auto opt = [](const std::optional<std::string>& s) { return s ? *s : std::string("~"); };
    if (auto* h = std::get_if<vc::HazardCodeCandidate>(&c))
        return "H " + h->code + " " + opt(h->full_text) + " @" + std::to_string(h->position);
    if (auto* p = std::get_if<vc::PrecautionaryCodeCandidate>(&c))
        return "P " + p->code + " " + opt(p->full_text) + " " + std::string(vm::display(p->group)) + "@" +
               std::to_string(p->position);
    auto& cas = std::get<vc::CasCandidate>(c);
    return "CAS " + cas.cas + " #" + std::to_string(cas.entry) + " ->" + std::to_string(cas.expected_digit);
}

}  // namespace

// The expected order puts hazard candidates first, then precautionary groups as Prevention,
// Storage, Disposal rather than alphabetically, then CAS numbers by entry. Positions are indexes
// in the original lists, such as @4 for the empty code after the skipped entries.
TEST(CorrectionCandidates, OrderAndSelection) {
    vm::SdsRoot doc = read_document(kMixed);
    std::vector<std::string> got;
    for (const auto& c : vc::collect_correction_candidates(doc)) got.push_back(describe(c));
    // The expected digits follow the CAS check-digit rule: for 64-17-6 the digits 6417 weighted
    // from the right give 7·1+1·2+4·3+6·4 = 45, so 5. For 67-64-2 they give 4+12+21+24 = 61, so 1.
    // 7732-18-5 gives 105, so 5, which is already right and so not collected.
    const std::vector<std::string> expected = {
        "H H3150 Causes skin irritation @1",
        "H  ~ @4",
        "H N/A ~ @6",
        "P P999 Wash hands Prevention@1",
        "P P403+P9 ~ Storage@1",
        "P P5010 ~ Disposal@0",
        "CAS 64-17-6 #0 ->5",
        "CAS 64-17-6 #0 ->5",
        "CAS 67-64-2 #1 ->1",
    };
    EXPECT_EQ(got, expected);
}

// The last document holds a valid 64-17-5 (45 gives 5), a number without hyphens and one with a
// leading zero and trailing space. None of them may become a candidate.
TEST(CorrectionCandidates, NothingToCollect) {
    for (const char* text : {"{}", R"({"HazardIdentification": {}})",
                             R"({"HazardIdentification": {"HazardLabelling": {"HazardStatement": []}}})",
                             R"({"Composition": {"CompositionAndConcentration": [{"SubstanceIdentifiers": {}}]}})",
                             R"({"Composition": {"CompositionAndConcentration": [
                                 {"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": ["64-17-5", "64175", "064-17-5 "]}}}}]}})"}) {
        EXPECT_TRUE(vc::collect_correction_candidates(read_document(text)).empty()) << text;
    }
}

// Only the final digit changes, whatever the length of the first part.
TEST(CorrectionPass, CasRepair) {
    EXPECT_EQ(vc::replace_cas_check_digit("64-17-6", 5), "64-17-5");
    EXPECT_EQ(vc::replace_cas_check_digit("1234567-89-0", 9), "1234567-89-9");

    vm::SdsRoot doc = read_document(R"({"Composition": {"CompositionAndConcentration": [
        {"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": ["64-17-6", "7732-18-5", "64-17-6"]}}}},
        {"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": ["67-64-2", "64-17-6x"]}}}}
    ]}})");
    vc::CorrectionOutcome out;
    vc::repair_cas_numbers(doc, vc::collect_correction_candidates(doc), out);
    // Both occurrences in entry 0 are replaced by the first candidate; the second finds nothing.
    EXPECT_EQ(out.warnings, (Messages{"CAS corrected: '64-17-6' \u2192 '64-17-5' (composition[0])",
                                      "CAS corrected: '64-17-6' \u2192 '64-17-5' (composition[0])",
                                      "CAS corrected: '67-64-2' \u2192 '67-64-1' (composition[1])"}));
    EXPECT_EQ(out.corrected_cas_numbers, (Messages{"64-17-5", "64-17-5", "67-64-1"}));
    // "64-17-6x" is not collected, so it stays as it was; 7732-18-5 already has a correct digit
    // and is untouched.
    EXPECT_EQ(compact(doc),
              R"({"Composition":{"CompositionAndConcentration":[)"
              R"({"SubstanceIdentifiers":{"SubstanceIdentity":{"CASno":{"FullText":["64-17-5","7732-18-5","64-17-5"]}}}},)"
              R"({"SubstanceIdentifiers":{"SubstanceIdentity":{"CASno":{"FullText":["67-64-1","64-17-6x"]}}}}]}})");
}

// ---------------------------------------------------------------------------
// The excerpt of Section 2.

TEST(CorrectionExcerpt, StartAndEnd) {
    struct Case {
        std::string source;
        std::string expected;
    };
    // Thirty bytes of filler put the Section 3 marker well past the start.
    const std::string filler(30, 'x');
    // Each expected excerpt ends just before the Section 3 marker and keeps the space or newline
    // before it. The Japanese markers 第2項 and 第3項 work like the English ones.
    const std::vector<Case> cases = {
        // The earliest Section 2 marker starts it; the earliest counting Section 3 marker ends it.
        {"Intro\nSection 2 Hazards " + filler + " Section 3 Composition", "Section 2 Hazards " + filler + " "},
        {"1. Product\n2. Hazard Identification\nH225\n" + filler + "3. Composition\n",
         "2. Hazard Identification\nH225\n" + filler},
        {"前文 第2項 危険有害性の要約 H225 " + filler + " 第3項 組成", "第2項 危険有害性の要約 H225 " + filler + " "},
        // "3." within 10 bytes of the start does not count, even where it occurs again further on.
        {"Section 2.3. Labelling " + filler + " 3. Other " + filler + " Composition here",
         "Section 2.3. Labelling " + filler + " 3. Other " + filler + " "},
        // No marker at all: from the beginning, up to 1000 bytes, at most 500 kept.
        {"abc", "abc"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(vc::extract_section2_excerpt(c.source), c.expected) << c.source;
}

// 400 × 3 = 1200 bytes. The 500-byte limit falls inside a character, so the cut moves back to 498
// bytes, which is 166 whole characters.
TEST(CorrectionExcerpt, LimitsKeepWholeCharacters) {
    // 400 three-byte characters, no markers: at most 500 bytes, ending on a character boundary.
    std::string kana;
    for (int i = 0; i < 400; ++i) kana += "\u3042";
    std::string got = vc::extract_section2_excerpt(kana);
    EXPECT_EQ(got.size(), 498u);
    EXPECT_EQ(veltrane::unicode::char_count(got), 166u);

    // A counting Section 3 marker beyond the 500-byte cut: cut at 500 bytes.
    std::string longer = "Section 2 " + std::string(600, 'y') + " Section 3";
    // "Section 2 " is 10 bytes, so 490 'y' bytes fill the 500-byte limit well before the Section 3
    // marker.
    EXPECT_EQ(vc::extract_section2_excerpt(longer), "Section 2 " + std::string(490, 'y'));

    // No Section 3 marker: the end is start + 1000 bytes (moved back to a boundary), then the
    // 500-byte cut applies, so the part beyond 1000 bytes never matters.
    std::string start_late = std::string(700, 'z') + "Section 2 " + std::string(2000, 'w');
    // The start is at byte 700, so the end falls at 1700. The 500-byte cut then keeps "Section 2 "
    // and 490 'w' bytes.
    EXPECT_EQ(vc::extract_section2_excerpt(start_late), "Section 2 " + std::string(490, 'w'));

    // Section 3 only before the start does not end it.
    std::string before = "Composition first. Then Hazard Identification " + std::string(20, 'q');
    // "Composition" before the start marker does not end the excerpt, so it runs to the end of the
    // text.
    EXPECT_EQ(vc::extract_section2_excerpt(before), "Hazard Identification " + std::string(20, 'q'));
}

// ---------------------------------------------------------------------------
// The request texts.

TEST(CorrectionRequest, PromptsAndCodesArray) {
    // 128 characters, not bytes: the em dash counts once.
    EXPECT_EQ(veltrane::unicode::char_count(vc::CORRECTION_SYSTEM_PROMPT), 128u);
    EXPECT_EQ(vc::CORRECTION_SYSTEM_PROMPT,
              "You are a GHS hazard/precautionary code validator. Respond ONLY with a valid JSON array \u2014 "
              "no markdown, no prose, no code fences.");

    // The CAS candidate does not appear in the expected array, whose members come with sorted
    // keys. A missing full text becomes "", quotes and newlines are JSON-escaped, and non-ASCII
    // text is kept as UTF-8.
    std::vector<vc::CorrectionCandidate> codes = {
        vc::HazardCodeCandidate{"H999", std::nullopt, 0},
        vc::CasCandidate{"64-17-6", 0, 5},
        vc::PrecautionaryCodeCandidate{"P999", "Wash hands", 1, vm::PrecautionaryGroup::Prevention},
        vc::PrecautionaryCodeCandidate{"P\"5\"", "手を洗う\n", 0, vm::PrecautionaryGroup::Disposal},
    };
    const std::string array = vc::build_codes_array(codes);
    EXPECT_EQ(array,
              R"J([{"full_text":"","invalid":"H999","type":"H-code"},)J"
              R"J({"full_text":"Wash hands","invalid":"P999","type":"P-code (Prevention)"},)J"
              R"J({"full_text":"手を洗う\n","invalid":"P\"5\"","type":"P-code (Disposal)"}])J");
    EXPECT_EQ(vc::build_codes_array({}), "[]");

    // The "{}" in the excerpt must come through literally, not be treated as a placeholder.
    const std::string prompt = vc::build_correction_user_prompt("excerpt {} text", array);
    const std::string expected =
        "Source document excerpt (Section 2, \u2264500 chars):\n"
        "<excerpt>\n"
        "excerpt {} text\n"
        "</excerpt>\n"
        "\n"
        "The following GHS codes were extracted but are not in the official GHS code list:\n" +
        array +
        "\n"
        "\n"
        "For each invalid code, reply with exactly one JSON object:\n"
        "{\"original\": \"<invalid>\", \"corrected\": \"<valid GHS code>\", \"reason\": \"<brief>\"}\n"
        "If no valid GHS code can be determined from the document, use null for \"corrected\".\n"
        "Reply ONLY with the JSON array.";
    EXPECT_EQ(prompt, expected);
}

// ---------------------------------------------------------------------------
// Applying the corrections.

namespace {

// Nine candidates: H9991, H3150, H9993, H8888 and H7777; P2100 in Prevention (P280 there is
// valid); P3O2 and P3999 in Response; and P5011 in Disposal.
const char* kCodes = R"({"HazardIdentification": {"HazardLabelling": {
    "HazardStatement": [
      {"HazardStatementCode": "H225", "FullText": "a"},
      {"HazardStatementCode": "H9991", "FullText": "b"},
      {"HazardStatementCode": "H3150", "FullText": "c"},
      {"HazardStatementCode": "H9993", "FullText": "d"},
      {"HazardStatementCode": "H8888", "FullText": "e"},
      {"HazardStatementCode": "H7777", "FullText": "f"}
    ],
    "PrecautionaryStatements": {
      "Prevention": [{"PrecautionaryStatementCode": "P2100", "FullText": "g"}, {"PrecautionaryStatementCode": "P280"}],
      "Response": [{"PrecautionaryStatementCode": "P3O2"}, {"PrecautionaryStatementCode": "P3999"}],
      "Disposal": [{"PrecautionaryStatementCode": "P5011"}]
    }
}}})";

}  // namespace

TEST(CorrectionApply, DecisionsPerCandidate) {
    vm::SdsRoot doc = read_document(kCodes);
    auto candidates = vc::collect_correction_candidates(doc);
    ASSERT_EQ(candidates.size(), 9u);
    // A null correction deletes the statement. A valid suggestion is upper-cased and replaces the
    // code, as with h315 and P302+p352. A suggestion that is itself invalid, even the same code or
    // an empty text, keeps the original. An entry matching no candidate is ignored, and a
    // candidate with no entry is kept with a warning.
    const std::vector<vc::CorrectionEntry> corrections = {
        {"H9991", std::nullopt, "no idea"},
        {"H3150", "h315", std::nullopt},
        {"H9993", std::nullopt, std::nullopt},
        {"H8888", "H8888", std::nullopt},  // also invalid
        {"H7777", "", std::nullopt},       // the empty text is not known
        {"P2100", "p210", std::nullopt},
        {"P3O2", "P302+p352", std::nullopt},
        {"P3999", std::nullopt, std::nullopt},
        {"UNRELATED", "H225", std::nullopt},
        // P5011 has no entry.
    };
    // New warnings are appended after the ones already present.
    Messages warnings = {"earlier"};
    vc::apply_code_corrections(doc, candidates, corrections, warnings);
    EXPECT_EQ(warnings,
              (Messages{
                  "earlier",
                  "H-code 'H9991' deleted from HazardStatement[1] (LLM: no valid replacement found)",
                  "H-code corrected: 'H3150' \u2192 'H315' at HazardStatement[2]",
                  "H-code 'H9993' deleted from HazardStatement[3] (LLM: no valid replacement found)",
                  "H-code 'H8888': LLM suggested 'H8888' which is also invalid; kept original.",
                  "H-code 'H7777': LLM suggested '' which is also invalid; kept original.",
                  "P-code corrected: 'P2100' \u2192 'P210' at PrecautionaryStatements.Prevention[0]",
                  "P-code corrected: 'P3O2' \u2192 'P302+P352' at PrecautionaryStatements.Response[0]",
                  "P-code 'P3999' deleted from PrecautionaryStatements.Response[1] (LLM: no valid replacement found)",
                  "P-code 'P5011': not in LLM correction response; kept as-is.",
              }));
    // Removals at 1 and 3 do not shift the statement that position 2 named; text stays with its code.
    EXPECT_EQ(hazard_codes(doc), (Messages{"H225/a", "H315/c", "H8888/e", "H7777/f"}));
    EXPECT_EQ(vj::print_compact(vm::to_json_value(*doc.HazardIdentification->HazardLabelling->PrecautionaryStatements)),
              R"({"Disposal":[{"PrecautionaryStatementCode":"P5011"}],)"
              R"("Prevention":[{"FullText":"g","PrecautionaryStatementCode":"P210"},{"PrecautionaryStatementCode":"P280"}],)"
              R"("Response":[{"PrecautionaryStatementCode":"P302+P352"}]})");
}

TEST(CorrectionApply, EmptyAnswerKeepsEverything) {
    vm::SdsRoot doc = read_document(kCodes);
    const std::string before = compact(doc);
    auto candidates = vc::collect_correction_candidates(doc);
    Messages warnings;
    vc::apply_code_corrections(doc, candidates, {}, warnings);
    ASSERT_EQ(warnings.size(), candidates.size());
    EXPECT_EQ(warnings[0], "H-code 'H9991': not in LLM correction response; kept as-is.");
    EXPECT_EQ(warnings[5], "P-code 'P2100': not in LLM correction response; kept as-is.");
    EXPECT_EQ(compact(doc), before);
}

// The lookup is case-sensitive, and a later entry for the same original overrides an earlier one:
// the delete is replaced by H319.
TEST(CorrectionApply, LookupIsExactAndLaterCorrectionWins) {
    vm::SdsRoot doc = read_document(R"({"HazardIdentification": {"HazardLabelling": {"HazardStatement": [
        {"HazardStatementCode": "h999"}, {"HazardStatementCode": "H999"}, {"HazardStatementCode": "H999"}]}}})");
    auto candidates = vc::collect_correction_candidates(doc);
    const std::vector<vc::CorrectionEntry> corrections = {
        {"H999", std::nullopt, std::nullopt},
        {"H999", "H319", std::nullopt},
    };
    Messages warnings;
    vc::apply_code_corrections(doc, candidates, corrections, warnings);
    // "h999" is not "H999"; the same code in two statements gets the same decision twice.
    EXPECT_EQ(warnings, (Messages{"H-code 'h999': not in LLM correction response; kept as-is.",
                                  "H-code corrected: 'H999' \u2192 'H319' at HazardStatement[1]",
                                  "H-code corrected: 'H999' \u2192 'H319' at HazardStatement[2]"}));
    EXPECT_EQ(hazard_codes(doc), (Messages{"h999/~", "H319/~", "H319/~"}));
}

// Deletion warnings name positions in the list as collected. After HXX1 at 1 is removed, HXX3 is
// still reported at 3, not 2.
TEST(CorrectionApply, TwoDeletionsNamePositionsOfTheCollectedList) {
    vm::SdsRoot doc = read_document(R"({"HazardIdentification": {"HazardLabelling": {"HazardStatement": [
        {"HazardStatementCode": "H225"}, {"HazardStatementCode": "HXX1"}, {"HazardStatementCode": "H319"},
        {"HazardStatementCode": "HXX3"}]}}})");
    auto candidates = vc::collect_correction_candidates(doc);
    Messages warnings;
    vc::apply_code_corrections(doc, candidates,
                               {{"HXX1", std::nullopt, std::nullopt}, {"HXX3", std::nullopt, std::nullopt}}, warnings);
    EXPECT_EQ(warnings, (Messages{"H-code 'HXX1' deleted from HazardStatement[1] (LLM: no valid replacement found)",
                                  "H-code 'HXX3' deleted from HazardStatement[3] (LLM: no valid replacement found)"}));
    EXPECT_EQ(hazard_codes(doc), (Messages{"H225/~", "H319/~"}));
}

// ---------------------------------------------------------------------------
// The whole pass against a loopback model service.

namespace {

using veltrane::testing::FakeHttpServer;
using veltrane::testing::ScriptedResponse;

// A minimal Messages-style reply body: one text block in `content` and stop_reason "end_turn".
ScriptedResponse anthropic_answer(const std::string& text) {
    vj::Value body = vj::Value::object();
    body["content"] = vj::Value::array({vj::Value::object({{"type", "text"}, {"text", text}})});
    body["stop_reason"] = "end_turn";
    return ScriptedResponse(200, {{"Content-Type", "application/json"}}, vj::print_compact(body));
}

veltrane::llm::LlmBackend backend_at(const FakeHttpServer& server) {
    return veltrane::llm::backend_for_endpoint(veltrane::llm::LlmBackend::Kind::Anthropic,
                                                server.url("/v1/messages"), "test-key", "test-model", 1024);
}

// block_on waits on the shared runtime until the pass has finished, so the test can check its
// outcome at once.
vc::CorrectionOutcome run_pass(vm::SdsRoot& doc, std::string_view source, const veltrane::llm::LlmBackend& backend) {
    return veltrane::runtime::shared_runtime().block_on([&] { return vc::run_correction_pass(doc, source, backend); });
}

// H3150 and P2100 are invalid, h319 is lower case and not collected, and the single CAS number has
// the wrong check digit 6 instead of 5.
const char* kPassDocument = R"({
  "HazardIdentification": {"HazardLabelling": {
    "HazardStatement": [
      {"HazardStatementCode": "H225", "FullText": "Highly flammable liquid and vapour"},
      {"HazardStatementCode": "h319"},
      {"HazardStatementCode": "H3150", "FullText": "Causes skin irritation"}
    ],
    "PrecautionaryStatements": {"Prevention": [{"PrecautionaryStatementCode": "P2100", "FullText": "Keep away from heat"}]}
  }},
  "Composition": {"CompositionAndConcentration": [
    {"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": ["64-17-6"]}}}}
  ]}
})";

// The excerpt should run from "2. Hazard identification" to just before "3. Composition".
const char* kSource =
    "1. Identification\nProduct: Solvent A\n2. Hazard identification\nH225 Highly flammable\nH315 Causes skin "
    "irritation\nP210 Keep away from heat\n3. Composition\nEthanol 64-17-5\n";

}  // namespace

// h225 is not collected, 64-17-5 is valid and "64-17" is not a CAS number, so there is nothing to
// ask and no request may reach the server.
TEST(CorrectionPassRun, NothingToCorrectSendsNothing) {
    FakeHttpServer server;
    vm::SdsRoot doc = read_document(R"({
      "HazardIdentification": {"HazardLabelling": {"HazardStatement": [{"HazardStatementCode": "h225"}]}},
      "Composition": {"CompositionAndConcentration": [
        {"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": ["64-17-5", "64-17"]}}}}]}})");
    const std::string before = compact(doc);
    auto out = run_pass(doc, kSource, backend_at(server));
    EXPECT_TRUE(out.warnings.empty());
    EXPECT_TRUE(out.corrected_cas_numbers.empty());
    EXPECT_EQ(compact(doc), before);
    EXPECT_EQ(server.request_count(), 0u);
}

// A CAS repair is done locally, so a document whose only candidate is a CAS number sends no
// request.
TEST(CorrectionPassRun, OnlyCasRepairsSendNothing) {
    FakeHttpServer server;
    vm::SdsRoot doc = read_document(R"({"Composition": {"CompositionAndConcentration": [
        {"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": ["64-17-6"]}}}}]}})");
    auto out = run_pass(doc, kSource, backend_at(server));
    EXPECT_EQ(out.warnings, (Messages{"CAS corrected: '64-17-6' \u2192 '64-17-5' (composition[0])"}));
    EXPECT_EQ(out.corrected_cas_numbers, (Messages{"64-17-5"}));
    EXPECT_EQ(server.request_count(), 0u);
}

TEST(CorrectionPassRun, OneRequestAndItsCorrections) {
    FakeHttpServer server;
    server.enqueue("/v1/messages",
                   anthropic_answer("```json\n[{\"original\": \"H3150\", \"corrected\": \"h315\", \"reason\": \"typo\"},\n"
                                    " {\"original\": \"P2100\", \"corrected\": null}]\n```"));
    vm::SdsRoot doc = read_document(kPassDocument);
    auto out = run_pass(doc, kSource, backend_at(server));

    // The CAS repair warning comes before the H- and P-code warnings that follow from the reply.
    EXPECT_EQ(out.warnings,
              (Messages{"CAS corrected: '64-17-6' \u2192 '64-17-5' (composition[0])",
                        "H-code corrected: 'H3150' \u2192 'H315' at HazardStatement[2]",
                        "P-code 'P2100' deleted from PrecautionaryStatements.Prevention[0] (LLM: no valid replacement "
                        "found)"}));
    EXPECT_EQ(out.corrected_cas_numbers, (Messages{"64-17-5"}));
    EXPECT_EQ(hazard_codes(doc), (Messages{"H225/Highly flammable liquid and vapour", "h319/~",
                                           "H315/Causes skin irritation"}));
    EXPECT_TRUE(doc.HazardIdentification->HazardLabelling->PrecautionaryStatements->Prevention->empty());

    // The one request: the fixed system prompt and the user prompt with the excerpt and the codes.
    ASSERT_EQ(server.request_count(), 1u);
    auto body = vj::parse_value(server.requests()[0].body);
    ASSERT_TRUE(body.ok());
    EXPECT_EQ((*body)["system"][0]["text"], std::string(vc::CORRECTION_SYSTEM_PROMPT));
    // The excerpt ends at the newline before "3. Composition".
    const std::string excerpt = "2. Hazard identification\nH225 Highly flammable\nH315 Causes skin irritation\nP210 Keep "
                                "away from heat\n";
    EXPECT_EQ((*body)["messages"][0]["content"],
              vc::build_correction_user_prompt(
                  excerpt, R"J([{"full_text":"Causes skin irritation","invalid":"H3150","type":"H-code"},)J"
                           R"J({"full_text":"Keep away from heat","invalid":"P2100","type":"P-code (Prevention)"}])J"));
}

// Each case uses a fresh server, so no scripted answer carries over. The failure text must appear
// both in the outcome warning and in one Warn event.
TEST(CorrectionPassRun, FailuresBecomeOneWarning) {
    struct Case {
        ScriptedResponse response;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {anthropic_answer("All codes look fine to me."), "no '[' in LLM response"},
        {anthropic_answer("[{\"corrected\": \"H315\"}]"),
         "parse correction JSON: missing field `original` at line 1 column 21 \u2014 raw: [{\"corrected\": \"H315\"}]"},
        {ScriptedResponse(500, {}, "upstream exploded"), "LLM API error: 500 - upstream exploded"},
        {ScriptedResponse(200, {{"Content-Type", "application/json"}}, R"({"content":[]})"),
         "LLM response parse error: missing content[0].text"},
    };
    for (const auto& c : cases) {
        FakeHttpServer server;
        server.enqueue("/v1/messages", c.response);
        vm::SdsRoot doc = read_document(kPassDocument);
        veltrane::testing::EventCapture events;
        auto out = run_pass(doc, kSource, backend_at(server));
        EXPECT_EQ(out.warnings, (Messages{"CAS corrected: '64-17-6' \u2192 '64-17-5' (composition[0])",
                                          "Correction pass: LLM call failed (" + c.failure +
                                              "); H/P-code corrections skipped."}))
            << c.failure;
        EXPECT_EQ(events.messages(std::string(vc::kEventTarget), veltrane::events::Level::Warn),
                  (Messages{"correction pass: LLM call failed \u2014 " + c.failure}));
        // The codes stay as they were; the CAS repair stays.
        EXPECT_EQ(hazard_codes(doc), (Messages{"H225/Highly flammable liquid and vapour", "h319/~",
                                               "H3150/Causes skin irritation"}));
        EXPECT_EQ(doc.HazardIdentification->HazardLabelling->PrecautionaryStatements->Prevention->size(), 1u);
        EXPECT_EQ(out.corrected_cas_numbers, (Messages{"64-17-5"}));
        EXPECT_EQ(server.request_count(), 1u);
    }
}

TEST(CorrectionPassRun, UnreachableServiceIsAWarningToo) {
    // The server is destroyed at the end of the inner block, so its URL names a port that refuses
    // connections.
    std::string url;
    {
        FakeHttpServer server;
        url = server.url("/v1/messages");
    }
    auto backend = veltrane::llm::backend_for_endpoint(veltrane::llm::LlmBackend::Kind::Anthropic, url, "k", "m", 1024);
    vm::SdsRoot doc = read_document(R"({"HazardIdentification": {"HazardLabelling": {"HazardStatement": [
        {"HazardStatementCode": "H999"}]}}})");
    auto out = run_pass(doc, "", backend);
    ASSERT_EQ(out.warnings.size(), 1u);
    // Only the start and end of the warning are checked, leaving the transport's own message open.
    EXPECT_TRUE(out.warnings[0].starts_with("Correction pass: LLM call failed (HTTP error: ")) << out.warnings[0];
    EXPECT_TRUE(out.warnings[0].ends_with("); H/P-code corrections skipped.")) << out.warnings[0];
    EXPECT_EQ(*doc.HazardIdentification->HazardLabelling->HazardStatement->at(0).HazardStatementCode, "H999");
}
