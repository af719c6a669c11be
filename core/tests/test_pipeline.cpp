// Language detection, normalisation of the extracted document, the conversion report and the
// call options.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "converter/extractor/url_fetch.hpp"
#include "converter/llm/backend.hpp"
#include "converter/mod/conversion_report.hpp"
#include "converter/mod/driver.hpp"
#include "converter/mod/language.hpp"
#include "converter/mod/normalize.hpp"
#include "converter/options.hpp"
#include "fake_http_server.hpp"
#include "json/printer.hpp"
#include "model/document.hpp"
#include "runtime/runtime.hpp"

using veltrane::converter::SourceLanguage;
namespace conv = veltrane::converter;
namespace model = veltrane::model;

namespace {

// Concatenates n copies of s; for n of zero or less the result is empty.
std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

// The cases fix the thresholds. More than five kana give Japanese; with five or fewer, 30
// characters that are not blank give Chinese. In 100 characters, 30 ASCII letters give English and
// 29 do not, so the dashes count only in the total. The marker adds four kana, so English text
// plus two katakana reaches six and turns Japanese. When the two Chinese variants tie, simplified
// wins, and one more traditional marker gives ZhTw.
TEST(Language, Rules) {
    struct Case {
        const char* name;
        std::string text;
        SourceLanguage expected;
    };
    const std::string marker = "\n[テキスト省略]\n";  // the truncation marker: 4 kana, 2 ideographs
    const std::vector<Case> cases = {
        {"empty", "", SourceLanguage::Ja},
        {"29 ideographs are too short", repeat("中", 29), SourceLanguage::Ja},
        {"30 ideographs without markers", repeat("中", 30), SourceLanguage::ZhCn},
        {"white space does not count", repeat("中 \t\n\u3000", 29), SourceLanguage::Ja},
        {"a zero-width space counts", repeat("中", 29) + "\u200b", SourceLanguage::ZhCn},
        {"five kana go on to the ideographs", "あいうえお" + repeat("中", 25), SourceLanguage::ZhCn},
        {"six kana are Japanese", "あいうえおか" + repeat("中", 25), SourceLanguage::Ja},
        {"30 percent ASCII is English", repeat("a", 30) + repeat("-", 70), SourceLanguage::En},
        {"29 percent ASCII is not", repeat("a", 29) + repeat("-", 71), SourceLanguage::Ja},
        {"full-width letters are not ASCII", repeat("Ａ", 40), SourceLanguage::Ja},
        {"Korean falls back to Japanese", repeat("안전보건자료", 10), SourceLanguage::Ja},
        {"tie of markers is simplified", repeat("中", 30) + "国时气國時氣", SourceLanguage::ZhCn},
        {"more traditional markers", repeat("中", 30) + "国时气國時氣這", SourceLanguage::ZhTw},
        {"English text with the marker", repeat("Safety data sheet. ", 10) + marker, SourceLanguage::En},
        {"two more kana make it Japanese", repeat("Safety data sheet. ", 10) + "アセ" + marker, SourceLanguage::Ja},
    };
    for (const auto& c : cases) EXPECT_EQ(conv::detect_source_language(c.text), c.expected) << c.name;
}

TEST(Options, ParameterTextsMatchExactly) {
    // Arguments are language, country, max_chars and the correction flag. Both codes must match
    // exactly in lower case.
    auto o = conv::parse_conversion_options("zh-tw", "kr", 5, true);
    ASSERT_TRUE(o.lang && o.country);
    EXPECT_EQ(*o.lang, SourceLanguage::ZhTw);
    EXPECT_EQ(*o.country, conv::TargetCountry::Kr);
    EXPECT_EQ(o.max_chars, 5u);
    EXPECT_TRUE(o.correct);
    // Any mismatch in case, spelling or spacing leaves only that field empty; the other arguments
    // are still parsed.
    for (const char* bad : {"JA", "zh-CN", "japanese", " ja", ""}) {
        EXPECT_FALSE(conv::parse_conversion_options(bad, std::nullopt, 1, false).lang) << bad;
    }
    for (const char* bad : {"JP", "japan", "jp "}) {
        EXPECT_FALSE(conv::parse_conversion_options(std::nullopt, bad, 1, false).country) << bad;
    }
    // The printed code uses a capitalised region ("zh-CN"), which the parser above refuses as
    // input.
    EXPECT_EQ(conv::language_code(SourceLanguage::ZhCn), "zh-CN");
    EXPECT_EQ(conv::language_name(SourceLanguage::ZhTw), "Traditional Chinese");
}

namespace {

// Builds a document with one composition entry per list, each carrying the list as its CAS number
// texts. An empty outer list still leaves CompositionAndConcentration present, as an empty list.
model::SdsRoot with_cas_lists(const std::vector<std::vector<std::string>>& lists) {
    model::SdsRoot d;
    d.Composition.emplace();
    d.Composition->CompositionAndConcentration.emplace();
    for (const auto& l : lists) {
        model::CompositionCompositionAndConcentration e;
        e.SubstanceIdentifiers.emplace();
        e.SubstanceIdentifiers->SubstanceIdentity.emplace();
        e.SubstanceIdentifiers->SubstanceIdentity->CASno.emplace();
        e.SubstanceIdentifiers->SubstanceIdentity->CASno->FullText = l;
        d.Composition->CompositionAndConcentration->push_back(std::move(e));
    }
    return d;
}

// Dereferences every optional unchecked, so entry i and its whole identifier chain must exist.
std::vector<std::string> cas_of(const model::SdsRoot& d, std::size_t i) {
    return *(*d.Composition->CompositionAndConcentration)[i].SubstanceIdentifiers->SubstanceIdentity->CASno->FullText;
}

}  // namespace

// Commas, semicolons and line breaks (LF or CRLF) split the texts, across all texts of one entry,
// and empty pieces are dropped. Trimming, including no-break and ideographic spaces, happens only
// when a text is split. Slashes, plain spaces and full-width commas do not split.
TEST(Normalize, SplitCasNumberLists) {
    struct Case {
        const char* name;
        std::vector<std::string> in;
        std::vector<std::string> out;
    };
    const std::vector<Case> cases = {
        {"comma and space", {"64-17-5, 7732-18-5"}, {"64-17-5", "7732-18-5"}},
        {"semicolons across texts", {"7732-18-5", " 64-17-5;7440-44-0; "}, {"7732-18-5", "64-17-5", "7440-44-0"}},
        {"lines, CR LF", {"64-17-5\r\n7732-18-5\n67-64-1"}, {"64-17-5", "7732-18-5", "67-64-1"}},
        {"no separator keeps spaces", {" 64-17-5 ", "7732-18-5"}, {" 64-17-5 ", "7732-18-5"}},
        {"only separators", {",;"}, {}},
        {"no-break and ideographic spaces trimmed", {"\u00a064-17-5\u3000,7732-18-5"}, {"64-17-5", "7732-18-5"}},
        {"other separators do not split",
         {"64-17-5 7732-18-5/67-64-1\u300150-00-0\uff0c71-43-2"},
         {"64-17-5 7732-18-5/67-64-1\u300150-00-0\uff0c71-43-2"}},
    };
    for (const auto& c : cases) {
        // A second entry checks that entries are handled separately and that a trailing separator
        // leaves no empty piece.
        auto d = with_cas_lists({c.in, {"1-2-3, "}});
        conv::split_cas_number_lists(d);
        EXPECT_EQ(cas_of(d, 0), c.out) << c.name;
        EXPECT_EQ(cas_of(d, 1), std::vector<std::string>{"1-2-3"}) << c.name;
    }
    // An empty list stays present and prints pruned.
    auto d = with_cas_lists({{";"}});
    conv::split_cas_number_lists(d);
    EXPECT_TRUE(cas_of(d, 0).empty());
}

// Only CAS texts inside composition entries are split. The section-level text keeps its single
// element, and an entry without identifiers is not given any.
TEST(Normalize, SectionLevelCasAndEntriesWithoutIdentifiersAreLeftAlone) {
    auto d = with_cas_lists({});
    model::CompositionCompositionAndConcentration bare;
    bare.Use = "solvent";
    d.Composition->CompositionAndConcentration->push_back(bare);
    d.Composition->SubstanceIdentifiers.emplace();
    d.Composition->SubstanceIdentifiers->SubstanceIdentity.emplace();
    d.Composition->SubstanceIdentifiers->SubstanceIdentity->CASno.emplace();
    d.Composition->SubstanceIdentifiers->SubstanceIdentity->CASno->FullText = std::vector<std::string>{"1-1-1, 2-2-2"};
    conv::split_cas_number_lists(d);
    EXPECT_EQ(d.Composition->SubstanceIdentifiers->SubstanceIdentity->CASno->FullText->size(), 1u);
    EXPECT_FALSE((*d.Composition->CompositionAndConcentration)[0].SubstanceIdentifiers);
}

// An absent HazardIdentification is created with signal word "N/A" and an empty HazardStatement
// list. The printer leaves that empty list out. A section already present, even an empty one, is
// left untouched.
TEST(Normalize, EnsureHazardIdentification) {
    model::SdsRoot d;
    conv::ensure_hazard_identification(d);
    EXPECT_EQ(model::print_document(d),
              "{\n  \"HazardIdentification\": {\n    \"HazardLabelling\": {\n      \"SignalWord\": \"N/A\"\n    }\n  }\n}");
    ASSERT_TRUE(d.HazardIdentification->HazardLabelling->HazardStatement);
    EXPECT_TRUE(d.HazardIdentification->HazardLabelling->HazardStatement->empty());

    model::SdsRoot present;
    present.HazardIdentification.emplace();
    conv::ensure_hazard_identification(present);
    EXPECT_FALSE(present.HazardIdentification->HazardLabelling);
}

// The report splits the 16 sections into populated and empty, in section order. The empty list has
// 14 entries, and ToxicologicalInformation (section 11) sits at index 9, after sections 2 to 10.
TEST(Report, SectionsNotesAndBothForms) {
    model::SdsRoot d;
    d.Identification.emplace();             // present with no field: filled
    d.ToxicologicalInformation.emplace();   // present but empty list: not filled
    // A list holding one default element counts as populated.
    d.EcologicalInformation.emplace(1);
    d.Datasheet.emplace();                  // the header is no section
    // The language is passed as not auto-detected, and no country is given, so no compliance diff
    // is built.
    auto r = conv::build_conversion_report(d, SourceLanguage::ZhTw, false, {"w1", "w2"});
    EXPECT_EQ(r.populated_sections, (std::vector<std::string>{"Identification", "EcologicalInformation"}));
    EXPECT_EQ(r.empty_sections.size(), 14u);
    EXPECT_EQ(r.empty_sections[9], "ToxicologicalInformation");
    EXPECT_EQ(r.source_language, "zh-TW");
    EXPECT_EQ(r.standardization_notes, std::vector<std::string>{"Section headings follow CNS 15030."});
    EXPECT_FALSE(r.compliance_diff);

    r.warnings.clear();
    r.populated_sections = {"Identification"};
    r.empty_sections = {};
    r.compliance_diff = conv::ComplianceDiff{"Korea", "K-GHS", 1, {{1, "Identification.X", "Major", "req", "rec"}}};
    std::string direct;
    // The direct writer keeps the report's declared field order. The value form printed below
    // sorts keys, so "compliance_diff" sits at offset 4, just after "{\n  ".
    veltrane::json::PrettyWriter w(direct);
    conv::ConversionReport::write_json(r, w);
    EXPECT_EQ(direct,
              "{\n"
              "  \"source_language\": \"zh-TW\",\n"
              "  \"language_auto_detected\": false,\n"
              "  \"populated_sections\": [\n    \"Identification\"\n  ],\n"
              "  \"empty_sections\": [],\n"
              "  \"standardization_notes\": [\n    \"Section headings follow CNS 15030.\"\n  ],\n"
              "  \"warnings\": [],\n"
              "  \"compliance_diff\": {\n"
              "    \"target_country\": \"Korea\",\n"
              "    \"standard\": \"K-GHS\",\n"
              "    \"gap_count\": 1,\n"
              "    \"gaps\": [\n"
              "      {\n"
              "        \"section\": 1,\n"
              "        \"field\": \"Identification.X\",\n"
              "        \"severity\": \"Major\",\n"
              "        \"requirement\": \"req\",\n"
              "        \"recommendation\": \"rec\"\n"
              "      }\n"
              "    ]\n"
              "  }\n"
              "}");
    const std::string sorted = veltrane::json::print_pretty(conv::ConversionReport::to_json_value(r));
    EXPECT_EQ(sorted.find("\"compliance_diff\""), 4u);
    EXPECT_LT(sorted.find("\"empty_sections\": []"), sorted.find("\"language_auto_detected\""));
    EXPECT_LT(sorted.find("\"gap_count\""), sorted.find("\"target_country\""));

    // An absent compliance diff is left out of the value form rather than written as null.
    r.compliance_diff.reset();
    EXPECT_EQ(conv::ConversionReport::to_json_value(r).count("compliance_diff"), 0u);
}

// The note depends on the source language alone. An empty document leaves all 16 sections empty.
TEST(Report, NotesPerLanguage) {
    model::SdsRoot d;
    EXPECT_EQ(conv::build_conversion_report(d, SourceLanguage::En, true, {}).standardization_notes[0],
              "Section headings follow GHS Rev.10 / ISO 11014.");
    EXPECT_EQ(conv::build_conversion_report(d, SourceLanguage::ZhCn, true, {}).standardization_notes[0],
              "Section headings follow GB/T 16483-2012.");
    const auto ja = conv::build_conversion_report(d, SourceLanguage::Ja, true, {});
    EXPECT_EQ(ja.standardization_notes[0],
              "Section headings follow JIS Z 7253:2019. Section 1 uses '化学品及び会社情報' (JIS Z 7253:2019); "
              "older source documents that use '製品及び会社情報' are normalised automatically.");
    EXPECT_TRUE(ja.language_auto_detected);
    EXPECT_EQ(ja.empty_sections.size(), 16u);
}

// The suffix is the last extension of the last name, lower-cased only in ASCII, so "Ｔxt" keeps its
// full-width letter. A leading dot alone, a directory's dot and ".." give no suffix. A bare
// trailing dot gives ".". The single trailing-slash case shown with an extension still yields
// ".txt".
TEST(Driver, UploadSuffix) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Report.PDF", ".pdf"},  {"archive.tar.gz", ".gz"}, {"dir/sheet.XLSX", ".xlsx"}, {".pdf", ""},
        {"README", ""},          {"name.", "."},            {"a/b/", ""},                {"x/..", ""},
        {"dir.d/file", ""},      {"data.Ｔxt", ".Ｔxt"},     {"weird.TxT/", ".txt"},      {"", ""},
    };
    for (const auto& [name, suffix] : cases) EXPECT_EQ(conv::upload_suffix(name), suffix) << name;
}

// Here the marker (10 characters) is removed only when the text before it is exactly max_chars
// characters long, counted in characters and not bytes. With "ab" and limits of 13 or 80000, the
// 12-character text was never cut, so the marker stays.
TEST(Driver, TruncationMarkerIsRecognisedOnlyAfterACut) {
    const std::string marker = "\n[テキスト省略]\n";
    struct Case {
        std::string text;
        std::uint64_t max_chars;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"abc" + marker, 3, "abc"},
        {marker, 0, ""},
        {"日本語" + marker, 3, "日本語"},  // characters, not bytes
        // An uncut text that happens to end with the marker's line keeps it.
        {"ab" + marker, 80000, "ab" + marker},
        {"ab" + marker, 13, "ab" + marker},
        {"abc\n", 3, "abc\n"},
        {"", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(conv::without_truncation_marker(c.text, c.max_chars), c.expected) << c.text << " / " << c.max_chars;
}

namespace {

// A model service on the loopback interface that answers every request with an empty object, and
// a plain-text document to convert.
class DriverRun : public ::testing::Test {
protected:
    // Declared before the backend, whose initializer calls server.url; member order makes the
    // server exist first.
    veltrane::testing::FakeHttpServer server;
    veltrane::llm::LlmBackend backend = veltrane::llm::backend_for_endpoint(
        veltrane::llm::LlmBackend::Kind::OpenAiCompatible, server.url("/v1/chat/completions"), "k", "m", 1024);
    std::filesystem::path path;

    // Each model request gets an empty JSON object as the assistant's content.
    void SetUp() override {
        server.set_default("/v1/chat/completions",
                           {200, {{"Content-Type", "application/json"}},
                            R"({"choices":[{"message":{"role":"assistant","content":"{}"}}]})"});
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The file name carries the test name, so the tests never share a file; TearDown removes
        // it.
        path = std::filesystem::temp_directory_path() / (std::string("veltrane-driver-") + info->name() + ".txt");
    }
    void TearDown() override { std::filesystem::remove(path); }

    veltrane::Result<conv::Conversion, conv::ConvertError> convert(const std::string& text, std::uint64_t max_chars) {
        // The temporary stream is flushed and closed at the end of this statement, before the
        // conversion reads the file.
        std::ofstream(path, std::ios::binary) << text;
        conv::ConversionOptions options;
        options.max_chars = max_chars;
        // Only max_chars is set; every other option keeps its default.
        return veltrane::runtime::shared_runtime().block_on(
            [&] { return conv::run_conversion(path, backend, options); });
    }
};

}  // namespace

// With max_chars 0 the cut leaves only the marker. Once the marker is removed, nothing is left, so
// the run fails before any model request.
TEST_F(DriverRun, MarkerAloneIsABlankText) {
    // Cut to nothing, the text is the marker alone: nothing of the document is left to convert.
    auto result = convert("Safety data sheet\nProduct: Acetone\n", 0);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().to_string(),
              "Extraction failed: No text extracted — document may be image-only or empty");
    EXPECT_EQ(server.request_count(), 0u);
}

// The marker's four kana plus these two katakana make six, which would read as Japanese. Detection
// must therefore run on the text with the marker removed. The ten lines push the text past 200
// characters, so it is cut.
TEST_F(DriverRun, LanguageIsDetectedWithoutTheMarker) {
    // An English sheet with two katakana: with the marker's four kana it would count as Japanese.
    std::string text = "Safety data sheet\nTrade name: アセ Solvent\n";
    for (int i = 1; i <= 10; ++i) text += "Section " + std::to_string(i) + ": keep away from heat and open flames.\n";
    auto result = convert(text, 200);
    ASSERT_TRUE(result.ok()) << result.error().to_string();
    EXPECT_EQ(result->report.source_language, "en");
    EXPECT_TRUE(result->report.language_auto_detected);
    EXPECT_FALSE(result->report.compliance_diff);  // English: no target country
    // The model still reads the text as cut, marker included.
    ASSERT_GE(server.request_count(), 2u);
    // The first request body holds the marker, so the model still receives the cut text unchanged.
    EXPECT_NE(server.requests()[0].body.find("テキスト省略"), std::string::npos);
}

namespace {

// The page road against two loopback servers: one serves the page, one plays the model and
// answers every request with an identification section.
class UrlRoad : public ::testing::Test {
protected:
    // Both servers are declared before the backend, which takes the model server's URL in its
    // initializer.
    veltrane::testing::FakeHttpServer pages;
    veltrane::testing::FakeHttpServer model_server;
    veltrane::llm::LlmBackend backend = veltrane::llm::backend_for_endpoint(
        veltrane::llm::LlmBackend::Kind::OpenAiCompatible, model_server.url("/v1/chat/completions"), "k", "m", 1024);
    veltrane::http::HttpClient client{veltrane::http::ClientSettings{}};

    void SetUp() override {
        model_server.set_default(
            "/v1/chat/completions",
            {200, {{"Content-Type", "application/json"}},
             R"({"choices":[{"message":{"role":"assistant","content":"{\"Identification\": {\"TradeProductIdentity\": {\"TradeNameJP\": \"アセトン\"}}}"}}]})"});
    }

    // Every request for "/sds" receives the given HTML as UTF-8.
    void serve(const std::string& html) {
        pages.set_default("/sds", {200, {{"Content-Type", "text/html; charset=utf-8"}}, html});
    }

    // Returns the printed document and the printed warning list, as `first` and `second`. The
    // lambda captures `client` by reference and is used only within this call.
    veltrane::Result<conv::PrintedPair, std::string> convert(const conv::ConversionOptions& options) {
        const conv::PageTextSource loopback = [&](std::string_view url, std::size_t max_chars) {
            // The guard of the production road refuses loopback; this test policy lets it through.
            veltrane::extractor::PageFetchPolicy policy{[](std::string_view) { return false; }, {}};
            return veltrane::extractor::fetch_page_text(url, max_chars, client, policy);
        };
        return veltrane::runtime::shared_runtime().block_on(
            [&] { return conv::convert_url_with_report_from(loopback, pages.url("/sds"), backend, options); });
    }
};

// Japanese text, so detection gives Japanese, and the country follows from it when none is given.
const char* const kJapanesePage =
    "<html><body><h1>安全データシート</h1><p>製品名：アセトン。引火性の高い液体及び蒸気。</p>"
    "<p>取扱い及び保管上の注意：火気厳禁。</p></body></html>";

}  // namespace

TEST_F(UrlRoad, DocumentAndWarningListWithoutCorrection) {
    serve(kJapanesePage);
    conv::ConversionOptions options;
    options.correct = true;  // the page road has no correction pass
    auto result = convert(options);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->first,
              "{\n  \"Identification\": {\n    \"TradeProductIdentity\": {\n      \"TradeNameJP\": \"アセトン\"\n    }\n  }\n}");
    // The validator's messages in order; Japan, derived from the page's language, adds none.
    std::string expected = "[\n  \"Section 1 (Identification): SupplierInformation is missing.\",\n";
    const char* const absent[] = {"HazardIdentification", "Composition", "FirstAidMeasures", "FireFightingMeasures",
                                  "AccidentalReleaseMeasures", "HandlingAndStorage",
                                  "ExposureControlPersonalProtection", "PhysicalChemicalProperties",
                                  "StabilityReactivity", "ToxicologicalInformation", "EcologicalInformation",
                                  "DisposalConsiderations", "TransportInformation", "RegulatoryInformation",
                                  "OtherInformation"};
    // Index i maps to section i+2, so the 15 names cover sections 2 through 16.
    for (int i = 0; i < 15; ++i) {
        expected += "  \"Section " + std::to_string(i + 2) + " (" + absent[i] +
                    "): section not extracted — check source document.\"";
        expected += i < 14 ? ",\n" : "\n]";
    }
    EXPECT_EQ(result->second, expected);
    // Two group requests and nothing more; the model is not told the language it was not given.
    ASSERT_EQ(model_server.request_count(), 2u);
    // The language was detected, not given, so no request states it.
    for (const auto& r : model_server.requests()) EXPECT_EQ(r.body.find("This document is in"), std::string::npos);
}

TEST_F(UrlRoad, CountryGivenAddsItsChecks) {
    serve(kJapanesePage);
    conv::ConversionOptions options;
    options.country = conv::TargetCountry::Cn;
    auto result = convert(options);
    ASSERT_TRUE(result.ok()) << result.error();
    // Giving China adds that country's checks, whose warnings carry this prefix.
    EXPECT_NE(result->second.find("WARN: [China] "), std::string::npos);
}

// A page holding only a script yields no text, so the run fails before any model request.
TEST_F(UrlRoad, BlankPageFailsBeforeTheModel) {
    serve("<html><body><script>render()</script></body></html>");
    auto result = convert(conv::ConversionOptions{});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Extraction failed: No text extracted from URL — page may be empty or JavaScript-rendered");
    EXPECT_EQ(model_server.request_count(), 0u);
}
