// Reading a model answer section by section: normalisations, the unwrap pass, list sections,
// skipped sections with their WARN events and previews.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "converter/llm/sections.hpp"
#include "event_capture.hpp"
#include "json/printer.hpp"
#include "json/reader.hpp"
#include "model_test_util.hpp"

namespace veltrane::llm {
namespace {

using json::Value;
using testing::EventCapture;

Value parse(std::string_view text) {
    auto v = json::parse_value(text);
    EXPECT_TRUE(v.ok()) << v.error();
    return v.ok() ? std::move(*v) : Value();
}

ParsedSections read_ok(std::string_view text) {
    auto r = read_llm_sections(parse(text));
    EXPECT_TRUE(r.ok()) << r.error().to_string();
    return r.ok() ? std::move(*r) : ParsedSections{};
}

std::string fixture(const std::string& name) { return model_test::read_fixture("llm_sections/" + name); }

std::vector<std::string> skip_warnings(const EventCapture& events) {
    return events.messages(std::string(kLlmEventTarget), events::Level::Warn);
}

// Present sections written back as JSON, for comparisons.
std::string written(const model::SdsRoot& doc) { return json::print_compact(model::SdsRoot::to_json_value(doc)); }

// Arrays, strings, numbers and null at the top level all get the same LlmParse error. The array
// case wraps a valid section object, which shows that a list at the top level is never unwrapped
// to its first record.
TEST(ReadLlmSections, AnswerThatIsNotAnObjectFails) {
    for (std::string_view text : {"[{\"Datasheet\": {\"IssueDate\": \"2024-01-01\"}}]", "\"text\"", "42", "null"}) {
        auto r = read_llm_sections(parse(text));
        ASSERT_FALSE(r.ok()) << text;
        ASSERT_TRUE(r.error().is<converter::ConvertError::LlmParse>());
        EXPECT_EQ(r.error().to_string(), "LLM response parse error: LLM output is not a JSON object");
    }
}

// A section name nested under an unknown top-level key, and a key that differs from a section name
// only in case, are both ignored silently. Nothing is read, nothing is listed as skipped, and no
// event of any level is emitted.
TEST(ReadLlmSections, EmptyAnswerOrUnknownKeysGiveNothingAndNoEvent) {
    EventCapture events;
    for (std::string_view text : {"{}", "{\"Sections\": {\"Identification\": {}}, \"identification\": 5}"}) {
        auto parsed = read_ok(text);
        // Writing the document back as "{}" is how these tests show that no section was set.
        EXPECT_EQ(written(parsed.document), "{}") << text;
        EXPECT_TRUE(parsed.skipped.empty());
    }
    EXPECT_TRUE(events.all().empty());
}

// A null section does not count as an absent one. It is listed as skipped with the reader's own
// type error, while Datasheet in the same answer is still read.
TEST(ReadLlmSections, NullSectionIsSkippedWithItsReaderError) {
    EventCapture events;
    auto parsed = read_ok(R"({"HazardIdentification": null, "Datasheet": {"IssueDate": "2024-04-01"}})");
    EXPECT_FALSE(parsed.document.HazardIdentification.has_value());
    ASSERT_TRUE(parsed.document.Datasheet.has_value());
    EXPECT_EQ(parsed.document.Datasheet->IssueDate, "2024-04-01");
    EXPECT_EQ(parsed.skipped, std::vector<std::string>{"HazardIdentification"});
    // Each warning has the form "Section '<key>' skipped (schema mismatch): <reader error> | value
    // preview: <compact JSON>". The later tests rely on that " | value preview: " marker.
    EXPECT_EQ(skip_warnings(events),
              std::vector<std::string>{"Section 'HazardIdentification' skipped (schema mismatch): invalid type: null, "
                                       "expected struct HazardIdentification | value preview: null"});
}

// An empty object still sets the section, and so does an object holding only unknown fields.
// has_value therefore tells a present section from a missing one even when no field was filled.
TEST(ReadLlmSections, PresentSectionWithNoFieldIsKept) {
    auto parsed = read_ok(R"({"StabilityReactivity": {}, "OtherInformation": {"Unknown": 1}})");
    EXPECT_TRUE(parsed.document.StabilityReactivity.has_value());
    EXPECT_TRUE(parsed.document.OtherInformation.has_value());
    EXPECT_TRUE(parsed.skipped.empty());
}

// For a section that is a single record, a list whose first element is an object is unwrapped to
// that element. The later records ("Second") are dropped without a skip or an event.
TEST(ReadLlmSections, SingleSectionSentAsListIsReadFromItsFirstRecord) {
    EventCapture events;
    auto parsed = read_ok(R"({"Identification": [{"TradeProductIdentity": {"TradeNameEN": "First"}},
                                                 {"TradeProductIdentity": {"TradeNameEN": "Second"}}]})");
    ASSERT_TRUE(parsed.document.Identification.has_value());
    EXPECT_EQ(parsed.document.Identification->TradeProductIdentity->TradeNameEN, "First");
    EXPECT_TRUE(parsed.skipped.empty());
    EXPECT_TRUE(events.all().empty());
}

// Unwrapping happens only when the first element is an object. Any other list reaches the reader
// as a positional array: ["x"] fails on Identification's first field and [] fails on length 0
// against 6.
TEST(ReadLlmSections, ListNotStartingWithAnObjectGoesToTheReaderAsAnArray) {
    EventCapture events;
    // The array form reads fields by position: Identification's first field is a record, and
    // Composition's first field may not be missing.
    auto parsed = read_ok(R"({"Identification": ["x"], "Composition": [], "DisposalConsiderations": ["text", ["p"], ["q"], null]})");
    EXPECT_FALSE(parsed.document.Identification.has_value());
    EXPECT_FALSE(parsed.document.Composition.has_value());
    // Skipped keys are kept apart from the parsed document. The failing sections are unset rather
    // than partly filled.
    EXPECT_EQ(parsed.skipped, (std::vector<std::string>{"Identification", "Composition"}));
    EXPECT_EQ(skip_warnings(events),
              (std::vector<std::string>{
                  "Section 'Identification' skipped (schema mismatch): invalid type: string \"x\", expected struct "
                  "IdentificationTradeProductIdentity | value preview: [\"x\"]",
                  "Section 'Composition' skipped (schema mismatch): invalid length 0, expected struct Composition "
                  "with 6 elements | value preview: []"}));
    // A section array that has every field is read by position.
    ASSERT_TRUE(parsed.document.DisposalConsiderations.has_value());
    EXPECT_EQ(parsed.document.DisposalConsiderations->FullText, "text");
    // The four elements map in order. "text" becomes FullText and ["q"], at index 2, becomes
    // PackagingWaste. The ["p"] at index 1 belongs to a field this test does not check.
    EXPECT_EQ(parsed.document.DisposalConsiderations->PackagingWaste, std::vector<std::string>{"q"});
}

// List sections take either form. A lone object becomes a one-element list, and an empty array
// stays present but empty, which is unlike the empty array that failed for Composition.
TEST(ReadLlmSections, ListSections) {
    EventCapture events;
    auto parsed = read_ok(R"({
        "ToxicologicalInformation": {"AdditionalToxicologicalInformation": "one record"},
        "EcologicalInformation": []
    })");
    ASSERT_TRUE(parsed.document.ToxicologicalInformation.has_value());
    ASSERT_EQ(parsed.document.ToxicologicalInformation->size(), 1u);
    EXPECT_EQ((*parsed.document.ToxicologicalInformation)[0].AdditionalToxicologicalInformation, "one record");
    ASSERT_TRUE(parsed.document.EcologicalInformation.has_value());
    EXPECT_TRUE(parsed.document.EcologicalInformation->empty());
    EXPECT_TRUE(parsed.skipped.empty());

    // A string where a list is wanted, and a list with one bad element, each cost the whole
    // section. The preview shows the whole list and not only the failing record, and it is
    // compact, without the spaces of the input.
    auto bad = read_ok(R"({
        "ToxicologicalInformation": "none",
        "EcologicalInformation": [{"AdditionalEcotoxInformation": "fine"}, {"AdditionalEcotoxInformation": 5}]
    })");
    EXPECT_FALSE(bad.document.ToxicologicalInformation.has_value());
    EXPECT_FALSE(bad.document.EcologicalInformation.has_value());
    EXPECT_EQ(bad.skipped, (std::vector<std::string>{"ToxicologicalInformation", "EcologicalInformation"}));
    auto warns = skip_warnings(events);
    ASSERT_EQ(warns.size(), 2u);
    EXPECT_EQ(warns[0],
              "Section 'ToxicologicalInformation' skipped (schema mismatch): invalid type: string \"none\", expected "
              "a sequence | value preview: \"none\"");
    EXPECT_EQ(warns[1],
              "Section 'EcologicalInformation' skipped (schema mismatch): invalid type: integer `5`, expected a "
              "string | value preview: [{\"AdditionalEcotoxInformation\":\"fine\"},{\"AdditionalEcotoxInformation\":5}]");
}

// A null list section is skipped like a null single section; it is not read as an empty list.
TEST(ReadLlmSections, NullListSectionIsSkipped) {
    auto parsed = read_ok(R"({"EcologicalInformation": null})");
    EXPECT_FALSE(parsed.document.EcologicalInformation.has_value());
    EXPECT_EQ(parsed.skipped, std::vector<std::string>{"EcologicalInformation"});
}

// The skipped list and the warnings follow the document's declaration order, not the key order of
// the answer. Identification, given as an empty object, is still kept.
TEST(ReadLlmSections, SkippedKeysComeInDocumentOrderWhateverTheAnswerOrder) {
    EventCapture events;
    // Byte order puts Composition before Datasheet; document order is the other way round.
    auto parsed = read_ok(R"({"Composition": 7, "Identification": {}, "Datasheet": "2024"})");
    EXPECT_EQ(parsed.skipped, (std::vector<std::string>{"Datasheet", "Composition"}));
    auto warns = skip_warnings(events);
    ASSERT_EQ(warns.size(), 2u);
    EXPECT_EQ(warns[0],
              "Section 'Datasheet' skipped (schema mismatch): invalid type: string \"2024\", expected struct "
              "Datasheet | value preview: \"2024\"");
    EXPECT_EQ(warns[1],
              "Section 'Composition' skipped (schema mismatch): invalid type: integer `7`, expected struct "
              "Composition | value preview: 7");
    EXPECT_TRUE(parsed.document.Identification.has_value());
}

// The preview is compact JSON with its keys in byte order, cut to 200 characters counted as
// characters, not bytes. {"Alpha":[1,2],"Desclaimer":" is 29 characters long, so 171 of the 300
// characters of long_text fit. RelatedDocuments and Zeta sort after Desclaimer and fall past the
// cut.
TEST(ReadLlmSections, PreviewIsTwoHundredCharactersOfCompactJsonInKeyOrder) {
    EventCapture events;
    std::string long_text;
    for (int i = 0; i < 300; ++i) long_text += "危";
    auto parsed = read_ok(R"({"OtherInformation": {"Zeta": 1, "Alpha": [1, 2], "Desclaimer": ")" + long_text +
                          R"(", "RelatedDocuments": 5}})");
    ASSERT_EQ(parsed.skipped, std::vector<std::string>{"OtherInformation"});
    auto warns = skip_warnings(events);
    ASSERT_EQ(warns.size(), 1u);
    const std::string marker = " | value preview: ";
    // Only the text after the marker is compared, so the reader's error message does not affect
    // this test.
    std::string preview = warns[0].substr(warns[0].find(marker) + marker.size());
    std::string expected = R"({"Alpha":[1,2],"Desclaimer":")";
    for (int i = 0; i < 200 - 29; ++i) expected += "危";
    EXPECT_EQ(preview, expected);
}

// CASno's FullText is typed as a list of strings, so the joining pass leaves both numbers as
// separate entries. OtherNo's FullText is a single string, so its list in the same answer is
// joined with a line feed.
TEST(ReadLlmSections, CasNumberListStaysAList) {
    auto parsed = read_ok(fixture("composition_two_cas.json"));
    ASSERT_TRUE(parsed.skipped.empty());
    const auto& entry = parsed.document.Composition->CompositionAndConcentration->at(0);
    const auto& cas = entry.SubstanceIdentifiers->SubstanceIdentity->CASno->FullText;
    ASSERT_TRUE(cas.has_value());
    EXPECT_EQ(*cas, (std::vector<std::string>{"64-17-5", "7732-18-5"}));
    // A FullText list elsewhere in the same answer is still joined.
    EXPECT_EQ(parsed.document.Composition->CompositionAndConcentration->at(0).SubstanceIdentifiers->SubstanceIdentity
                  ->OtherNo->at(0).FullText,
              "200-578-6\nEC");
}

// SpecialPrecautionUser and SpecialProvisions hold FullText as lists, which keep their entries,
// and the empty string between them is gone. DomesticRegulations holds a single string, so its
// list is joined with a line feed.
TEST(ReadLlmSections, TransportSpecialEntriesKeepTheirFullTextLists) {
    auto parsed = read_ok(R"({"TransportInformation": {
        "SpecialPrecautionUser": [{"FullText": ["keep cool", "", "keep upright"]}],
        "SpecialProvisions": [{"FullText": ["SP 144", "SP 601"]}],
        "DomesticRegulations": [{"FullText": ["消防法", "第4類"]}]
    }})");
    ASSERT_TRUE(parsed.skipped.empty());
    const auto& t = *parsed.document.TransportInformation;
    EXPECT_EQ(t.SpecialPrecautionUser->at(0).FullText, (std::vector<std::string>{"keep cool", "keep upright"}));
    EXPECT_EQ(t.SpecialProvisions->at(0).FullText, (std::vector<std::string>{"SP 144", "SP 601"}));
    EXPECT_EQ(t.DomesticRegulations->at(0).FullText, "消防法\n第4類");
}

// TransportInformation is given by position, with the two list-holding fields at indexes 2 and 3.
// SubstanceIdentity is given as a two-element array whose first element is CASno. Both are kept as
// lists exactly as the object forms are.
TEST(ReadLlmSections, ListTypedFullTextStaysAListInArrayForms) {
    // The owning records in array form (fields by position) keep their lists as the object forms do.
    auto parsed = read_ok(R"({
        "TransportInformation": [null, null, [{"FullText": ["keep cool", "keep upright"]}],
                                 [{"FullText": ["SP 144", "SP 601"]}], null, null],
        "Composition": {"SubstanceIdentifiers": {"SubstanceIdentity": [{"FullText": ["64-17-5", "7732-18-5"]}, null]},
                        "CompositionAndConcentration": [{"SubstanceIdentifiers":
                            {"SubstanceIdentity": [{"FullText": ["50-00-0", "67-56-1"]}, null]}}]}
    })");
    ASSERT_TRUE(parsed.skipped.empty());
    const auto& t = *parsed.document.TransportInformation;
    EXPECT_EQ(t.SpecialPrecautionUser->at(0).FullText, (std::vector<std::string>{"keep cool", "keep upright"}));
    EXPECT_EQ(t.SpecialProvisions->at(0).FullText, (std::vector<std::string>{"SP 144", "SP 601"}));
    const auto& c = *parsed.document.Composition;
    EXPECT_EQ(c.SubstanceIdentifiers->SubstanceIdentity->CASno->FullText,
              (std::vector<std::string>{"64-17-5", "7732-18-5"}));
    EXPECT_EQ(c.CompositionAndConcentration->at(0).SubstanceIdentifiers->SubstanceIdentity->CASno->FullText,
              (std::vector<std::string>{"50-00-0", "67-56-1"}));
}

// Each Flammability item ends up as one compact JSON string. The type-aware keeping of lists
// therefore does not reach inside it, and the CASno FullText there is joined to "1\n2".
TEST(ReadLlmSections, CompactTextItemsStillJoin) {
    // Flammability items are kept as compact text: inside them the joining applies whatever the names.
    auto parsed = read_ok(R"({"PhysicalChemicalProperties": {"Flammability": [{"CASno": {"FullText": ["1", "2"]}}]}})");
    ASSERT_TRUE(parsed.skipped.empty());
    EXPECT_EQ(parsed.document.PhysicalChemicalProperties->Flammability,
              (std::vector<std::string>{R"({"CASno":{"FullText":"1\n2"}})"}));
}

// The fixture mixes property objects that flatten into plain strings, FullText lists that join,
// and one section (FirstAidMeasures) that still fails. An empty ReactivityDescription is kept as
// the empty string rather than left unset.
TEST(ReadLlmSections, FlattenedPropertiesAndJoinedTexts) {
    auto parsed = read_ok(fixture("flatten_and_join.json"));
    EXPECT_EQ(parsed.skipped, std::vector<std::string>{"FirstAidMeasures"});
    const auto& base = *parsed.document.PhysicalChemicalProperties->BasePhysicalChemicalProperties;
    EXPECT_EQ(base.Colour, "無色\n透明");
    EXPECT_EQ(base.Odour, "特異臭");
    EXPECT_EQ(base.PhysicalState, "液体");
    EXPECT_EQ(parsed.document.DisposalConsiderations->FullText, "first\nthird");
    const auto& sr = *parsed.document.StabilityReactivity;
    EXPECT_EQ(sr.ConditionsToAvoid, "heat\nsparks");
    EXPECT_EQ(sr.ReactivityDescription, "");
}

// A Colour object with only ItemName has no text to flatten, so it stays an object and fails
// against the string field. The whole PhysicalChemicalProperties section is then skipped, valid
// Odour included.
TEST(ReadLlmSections, ColourHoldingOnlyAnItemNameCostsTheSection) {
    EventCapture events;
    auto parsed = read_ok(R"({"PhysicalChemicalProperties": {"BasePhysicalChemicalProperties":
                                  {"Colour": {"ItemName": "色"}, "Odour": "none"}}})");
    EXPECT_FALSE(parsed.document.PhysicalChemicalProperties.has_value());
    EXPECT_EQ(parsed.skipped, std::vector<std::string>{"PhysicalChemicalProperties"});
    auto warns = skip_warnings(events);
    ASSERT_EQ(warns.size(), 1u);
    EXPECT_NE(warns[0].find("invalid type: map, expected a string | value preview: "
                            "{\"BasePhysicalChemicalProperties\":{\"Colour\":{\"ItemName\":\"色\"},\"Odour\":\"none\"}}"),
              std::string::npos)
        << warns[0];
}

// Without type information, the pass joins every array made only of strings, for any member name
// except ItemName: non-empty entries are joined with line feeds, and an array of empty strings
// becomes "". An empty array, or one holding a non-string, stays as it is. The printed keys come
// out in byte order.
TEST(NormalizeTextProperties, JoinsOnlyOutsideAdditionalInfo) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        // Joined: non-empty texts with line feeds; all empty gives the empty text.
        {R"({"FullText": ["a", "", "b"]})", R"({"FullText":"a\nb"})"},
        {R"({"Substance": ["", ""]})", R"({"Substance":""})"},
        {R"({"MaterialsToAvoid": []})", R"({"MaterialsToAvoid":[]})"},
        {R"({"FullText": ["a", 1]})", R"({"FullText":["a",1]})"},
        {R"({"ItemName": ["a", "b"]})", R"({"ItemName":["a","b"]})"},
        // The direct value of AdditionalInfo, and the elements of an array that is, are left alone...
        {R"({"AdditionalInfo": {"FullText": ["a", "b"], "Colour": {"FullText": "c"}}})",
         R"({"AdditionalInfo":{"Colour":{"FullText":"c"},"FullText":["a","b"]}})"},
        {R"({"AdditionalInfo": [{"FullText": ["a", "b"]}]})", R"({"AdditionalInfo":[{"FullText":["a","b"]}]})"},
        // ...but objects below it are plain again.
        {R"({"AdditionalInfo": {"Inner": {"FullText": ["a", "b"]}}})",
         R"({"AdditionalInfo":{"Inner":{"FullText":"a\nb"}}})"},
        // Nested anywhere, arrays included.
        {R"([{"X": [{"StabilityDescription": ["s1", "s2"]}]}])", R"([{"X":[{"StabilityDescription":"s1\ns2"}]}])"},
        // Flattened properties.
        {R"({"Odour": {"AdditionalInfo": {"FullText": ["x"]}}})", R"({"Odour":"x"})"},
        {R"({"PhysicalState": {"FullText": "  ", "AdditionalInfo": {"FullText": "y"}}})", R"({"PhysicalState":"y"})"},
        {R"({"Colour": {"ItemName": "c"}})", R"({"Colour":{"ItemName":"c"}})"},
        {R"({"Colour": ["red", "blue"]})", R"({"Colour":["red","blue"]})"},
        // Without the document's types a member's name keeps nothing: lists under CASno join too.
        {R"({"CASno": {"FullText": ["1", "2"]}})", R"({"CASno":{"FullText":"1\n2"}})"},
        {R"({"SpecialProvisions": [{"FullText": ["1", "2"]}]})", R"({"SpecialProvisions":[{"FullText":"1\n2"}]})"},
    };
    // Passing false means that the value itself is not the direct content of an AdditionalInfo.
    for (const auto& c : cases) {
        Value v = parse(c.in);
        normalize_text_properties(v, false);
        EXPECT_EQ(json::print_compact(v), c.out) << c.in;
    }
    // Passing true treats the whole value as AdditionalInfo's direct content, so its own FullText
    // list stays a list, just as in the first AdditionalInfo case above.
    Value inside = parse(R"({"FullText": ["a", "b"], "Colour": {"FullText": "c"}})");
    normalize_text_properties(inside, true);
    EXPECT_EQ(json::print_compact(inside), R"({"Colour":{"FullText":"c"},"FullText":["a","b"]})");
}

// A string counts only when it is not blank, and whitespace includes U+3000 and line feeds. From
// an array, only the non-blank strings are joined; numbers and objects are skipped. From an
// object, FullText is tried first and AdditionalInfo.FullText after it, even when that is nested
// one object deeper. An AdditionalInfo array, a lone ItemName and any scalar give nothing.
TEST(FlattenTextValue, Table) {
    struct Case {
        const char* in;
        std::optional<std::string> out;
    };
    const Case cases[] = {
        {R"("text")", "text"},
        {R"(" \u3000\n")", std::nullopt},
        {R"(["a", " ", 3, "b", {"FullText": "c"}])", "a\nb"},
        {R"([" ", null])", std::nullopt},
        {R"({"FullText": ["x", "y"], "AdditionalInfo": {"FullText": "z"}})", "x\ny"},
        {R"({"FullText": 5, "AdditionalInfo": {"FullText": "z"}})", "z"},
        {R"({"AdditionalInfo": {"FullText": []}})", std::nullopt},
        {R"({"AdditionalInfo": [{"FullText": "z"}]})", std::nullopt},
        {R"({"AdditionalInfo": {"FullText": {"FullText": "deep"}}})", "deep"},
        {R"({"ItemName": "n"})", std::nullopt},
        {"12", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(flatten_text_value(parse(c.in)), c.out) << c.in;
}

// The raw text is repaired before any section is read. The leading code fence is removed, and the
// string and objects that stop mid-way are closed, so both sections come back whole.
TEST(ParseLlmSections, RepairsTheAnswerTextFirst) {
    auto parsed = parse_llm_sections("```json\n{\"Datasheet\": {\"IssueDate\": \"2024-01-01\"}, \"OtherInformation\": "
                                     "{\"Desclaimer\": \"cut off here");
    ASSERT_TRUE(parsed.ok()) << parsed.error().to_string();
    EXPECT_EQ(parsed->document.Datasheet->IssueDate, "2024-01-01");
    EXPECT_EQ(parsed->document.OtherInformation->Desclaimer, "cut off here");
}

// Text with no JSON in it gives an LlmParse error. Only its first 40 characters, the fixed prefix,
// are compared; the detail that follows comes from the JSON parser.
TEST(ParseLlmSections, UnreadableAnswerIsAParseError) {
    auto parsed = parse_llm_sections("I could not find any safety data in this document.");
    ASSERT_FALSE(parsed.ok());
    ASSERT_TRUE(parsed.error().is<converter::ConvertError::LlmParse>());
    EXPECT_EQ(parsed.error().to_string().substr(0, 40), "LLM response parse error: Invalid JSON: ");
}

}  // namespace
}  // namespace veltrane::llm
