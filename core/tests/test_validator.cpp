#include <gtest/gtest.h>

#include "converter/validator/country.hpp"
#include "converter/validator/findings.hpp"
#include "converter/validator/ghs_codes.hpp"
#include "converter/validator/rules.hpp"
#include "converter/validator/source_verify.hpp"
#include "json/printer.hpp"
#include "json/reader.hpp"
#include "model/document.hpp"

namespace vv = veltrane::validator;
namespace vm = veltrane::model;
namespace vj = veltrane::json;
using veltrane::converter::TargetCountry;
using Messages = std::vector<std::string>;

namespace {

// Every section present with just enough content to pass every rule.
const char* kComplete = R"({
  "Identification": {"TradeProductIdentity": {"TradeNameEN": "Acetone"}, "SupplierInformation": {"CompanyName": "Acme"}},
  "HazardIdentification": {"HazardLabelling": {}},
  "Composition": {"CompositionAndConcentration": [{}]},
  "FirstAidMeasures": {}, "FireFightingMeasures": {}, "AccidentalReleaseMeasures": {}, "HandlingAndStorage": {},
  "ExposureControlPersonalProtection": {}, "PhysicalChemicalProperties": {},
  "StabilityReactivity": {"StabilityDescription": "Stable."},
  "ToxicologicalInformation": [{}], "EcologicalInformation": [{}], "DisposalConsiderations": {},
  "TransportInformation": {}, "RegulatoryInformation": {}, "OtherInformation": {}
})";

// The complete document with some sections replaced (a null removes the section).
vm::SdsRoot document_with(const std::string& patch) {
    auto base = vj::parse_value(kComplete);
    auto changes = vj::parse_value(patch);
    EXPECT_TRUE(base.ok() && changes.ok()) << patch;
    for (auto& [key, value] : changes->items()) {
        if (value.is_null())
            base->erase(key);
        else
            (*base)[key] = value;
    }
    auto doc = vm::SdsRoot::from_json_text(vj::print_compact(*base));
    EXPECT_TRUE(doc.ok()) << doc.error();
    return doc.ok() ? *doc : vm::SdsRoot{};
}

vm::SdsRoot read(const std::string& text) {
    auto doc = vm::SdsRoot::from_json_text(text);
    EXPECT_TRUE(doc.ok()) << doc.error();
    return doc.ok() ? *doc : vm::SdsRoot{};
}

}  // namespace

TEST(GhsCodes, TablesAreSortedAndComplete) {
    EXPECT_EQ(vv::H_CODES.size(), 82u);
    EXPECT_EQ(vv::P_CODES.size(), 111u);
    EXPECT_TRUE(std::is_sorted(vv::H_CODES.begin(), vv::H_CODES.end()));
    EXPECT_TRUE(std::is_sorted(vv::P_CODES.begin(), vv::P_CODES.end()));
    for (auto c : vv::H_CODES) EXPECT_TRUE(c.size() == 4 && c[0] == 'H') << c;
    for (auto c : vv::P_CODES) EXPECT_TRUE(c.size() == 4 && c[0] == 'P') << c;
}

TEST(GhsCodes, Lookups) {
    struct Case {
        const char* code;
        bool h, p, h_combined;
    };
    const Case cases[] = {
        {"H200", true, false, true},        {"H420", true, false, true},   {"H302", true, false, true},
        {"H199", false, false, false},      {"H421", false, false, false}, {"", false, false, false},
        {"h302", false, false, false},      {" H302", false, false, true}, {"H302 ", false, false, true},
        {"H300+H310", false, false, true},  {"H300+H310+H330", false, false, true},
        {"H300+H999", false, false, false}, {"H350i", false, false, false},
        {"P503", false, true, false},       {"P503 ", false, true, false}, {"P503\u3000", false, true, false},
        {"P301+P310", false, true, false},  {"P301 + P310", false, true, false},
        {"P305+P351+P338", false, true, false}, {"P370+P378", false, true, false},
        {"P370+P999", false, false, false}, {"P301+", false, false, false}, {"+P301", false, false, false},
        {"P301++P310", false, false, false}, {"P999", false, false, false}, {"p301", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vv::is_known_h_code(c.code), c.h) << c.code;
        EXPECT_EQ(vv::is_known_p_code(c.code), c.p) << c.code;
        EXPECT_EQ(vv::is_known_h_code_combined(c.code), c.h_combined) << c.code;
    }
}

TEST(GhsCodes, CasCheck) {
    using K = vv::CasCheck::Kind;
    struct Case {
        const char* text;
        K kind;
        unsigned expected;
    };
    const Case cases[] = {
        {"7732-18-5", K::Valid, 0},   {"64-17-5", K::Valid, 0},     {"50-00-0", K::Valid, 0},
        {"0000000-00-0", K::Valid, 0}, {"64-17-6", K::BadCheckDigit, 5}, {"50-00-1", K::BadCheckDigit, 0},
        {"64175", K::BadFormat, 0},   {"64-17-5 ", K::BadFormat, 0}, {"1-17-5", K::BadFormat, 0},
        {"12345678-17-5", K::BadFormat, 0}, {"64-7-5", K::BadFormat, 0}, {"64-17-55", K::BadFormat, 0},
        {"\uff15\uff10-00-0", K::BadFormat, 0}, {"64-17-5-1", K::BadFormat, 0}, {"a4-17-5", K::BadFormat, 0},
    };
    for (const auto& c : cases) {
        auto r = vv::check_cas_number(c.text);
        EXPECT_EQ(r.kind, c.kind) << c.text;
        if (c.kind == K::BadCheckDigit) {
            EXPECT_EQ(r.expected, c.expected) << c.text;
        }
        EXPECT_EQ(vv::is_valid_cas(c.text), c.kind == K::Valid) << c.text;
    }
}

TEST(Validator, EmptyDocumentGivesSixteenSectionMessages) {
    Messages expected;
    const char* keys[] = {"Identification", "HazardIdentification", "Composition", "FirstAidMeasures",
                          "FireFightingMeasures", "AccidentalReleaseMeasures", "HandlingAndStorage",
                          "ExposureControlPersonalProtection", "PhysicalChemicalProperties", "StabilityReactivity",
                          "ToxicologicalInformation", "EcologicalInformation", "DisposalConsiderations",
                          "TransportInformation", "RegulatoryInformation", "OtherInformation"};
    for (int i = 0; i < 16; ++i)
        expected.push_back("Section " + std::to_string(i + 1) + " (" + keys[i] +
                           "): section not extracted — check source document.");
    EXPECT_EQ(vv::validate_datasheet(vm::SdsRoot{}), expected);
    EXPECT_EQ(vv::validate_datasheet(document_with("{}")), Messages{});
}

TEST(Validator, RulesOneAtATime) {
    struct Case {
        const char* name;
        std::string patch;
        Messages expected;
    };
    const std::vector<Case> cases = {
        {"no product name, no supplier", R"({"Identification":{"TradeProductIdentity":{}}})",
         {"Section 1 (Identification): no product name (TradeNameJP/TradeNameEN).",
          "Section 1 (Identification): SupplierInformation is missing."}},
        {"empty TradeNameJP counts as a name, but is a placeholder",
         R"({"Identification":{"TradeProductIdentity":{"TradeNameJP":""},"SupplierInformation":{}}})",
         {"Section 1 (Identification.TradeNameJP): value '' looks like a placeholder."}},
        {"placeholder names", R"({"Identification":{"TradeProductIdentity":{"TradeNameJP":"製品名","TradeNameEN":"Unknown "},"SupplierInformation":{}}})",
         {"Section 1 (Identification.TradeNameJP): value '製品名' looks like a placeholder.",
          "Section 1 (Identification.TradeNameEN): value 'Unknown ' looks like a placeholder."}},
        {"not placeholders", R"({"Identification":{"TradeProductIdentity":{"TradeNameEN":"unknown product"},"SupplierInformation":{}}})",
         {}},
        {"nothing extracted in section 2", R"({"HazardIdentification":{}})",
         {"Section 2 (HazardIdentification): neither Classification nor HazardLabelling extracted."}},
        {"unknown codes as stored, combined codes part by part",
         R"({"HazardIdentification":{"Classification":{},"HazardLabelling":{"HazardPictogram":["GHS02"],"SignalWord":"Danger",
            "HazardStatement":[{"HazardStatementCode":"h225"},{"HazardStatementCode":" H302"},{"HazardStatementCode":""},
              {"HazardStatementCode":"H300+H310+H330"},{"HazardStatementCode":"H999"},{"FullText":"no code"}],
            "PrecautionaryStatements":{"Prevention":[{"PrecautionaryStatementCode":" P264"},{"PrecautionaryStatementCode":"P999"}],
              "Response":[{"PrecautionaryStatementCode":"p301+p310"}],"Storage":[{"PrecautionaryStatementCode":"P4O3"}],
              "Disposal":[{"PrecautionaryStatementCode":"P501+"}]}}}})",
         {"Section 2 (HazardStatement): unknown H-code ''", "Section 2 (HazardStatement): unknown H-code 'H999'",
          "Section 2 (PrecautionaryStatement): unknown P-code 'P999'",
          "Section 2 (PrecautionaryStatement): unknown P-code 'P4O3'",
          "Section 2 (PrecautionaryStatement): unknown P-code 'P501+'"}},
        {"empty composition list", R"({"Composition":{"CompositionAndConcentration":[]}})",
         {"Section 3 (Composition): CompositionAndConcentration is empty."}},
        {"CAS format and check digit",
         R"({"Composition":{"CompositionAndConcentration":[
            {"SubstanceIdentifiers":{"SubstanceNames":{"IupacName":"ethanol"},"SubstanceIdentity":{"CASno":{"FullText":["64-17-6","64-17-5","6417-5"]}}}}]}})",
         {"Section 3 (Composition[0]): CAS check digit mismatch '64-17-6' (expected check digit 5, source has 6)",
          "Section 3 (Composition[0]): invalid CAS format '6417-5' (expected \\d{2,7}-\\d{2}-\\d)"}},
        {"stability and reactivity both missing", R"({"StabilityReactivity":{"ConditionsToAvoid":"heat"}})",
         {"Section 10 (StabilityReactivity): neither StabilityDescription nor ReactivityDescription extracted."}},
        {"empty list sections", R"({"ToxicologicalInformation":[],"EcologicalInformation":[]})",
         {"Section 11 (ToxicologicalInformation): array is present but empty.",
          "Section 12 (EcologicalInformation): array is present but empty."}},
        {"dates", R"({"Datasheet":{"IssueDate":"R5.4.1","RevisionDate":["2023-04-01","20230401","01/04/2023","April 1999","令和5年4月1日","3000-01-01","令和五年","２０２３"]}})",
         {"Datasheet.IssueDate 'R5.4.1' does not look like a valid date.",
          "Datasheet.RevisionDate '3000-01-01' does not look like a valid date.",
          "Datasheet.RevisionDate '令和五年' does not look like a valid date.",
          "Datasheet.RevisionDate '２０２３' does not look like a valid date."}},
        {"concentration in percent out of range",
         R"({"Composition":{"CompositionAndConcentration":[
            {"Concentration":{"NumericRangeWithUnitAndQualifier":{"Unit":"wt%","LowerValue":{"Value":90},"UpperValue":{"Value":110}}}},
            {"Concentration":{"NumericRangeWithUnitAndQualifier":{"Unit":"mg/L","ExactValue":{"Value":150}}}},
            {"Concentration":{"NumericRangeWithUnitAndQualifier":{"Unit":"%","ExactValue":{"Value":-5},"LowerValue":{"Value":0},"UpperValue":{"Value":100.5}}}},
            {"Concentration":{"NumericRangeWithUnitAndQualifier":{"Unit":"%","ExactValue":{"Value":100}}}}]}})",
         {"Section 3 (Composition[0]): concentration 110% is outside the valid range 0-100.",
          "Section 3 (Composition[2]): concentration -5% is outside the valid range 0-100.",
          "Section 3 (Composition[2]): concentration 100.5% is outside the valid range 0-100."}},
        {"a real classification without statements",
         R"({"HazardIdentification":{"Classification":{"AdditionalInfo":{"FullText":["Category 2"]}},"HazardLabelling":{}}})",
         {"Section 2 (HazardIdentification): Classification is present but HazardStatement is absent — verify labelling completeness."}},
        {"only not-classified markers",
         R"({"HazardIdentification":{"Classification":{"AdditionalInfo":{"ItemName":" Not classified","FullText":["区分外","N/A","na"]}},"HazardLabelling":{"HazardStatement":[]}}})",
         {}},
        {"na is a whole word: narcotic effects is a classification",
         R"({"HazardIdentification":{"Classification":{"AdditionalInfo":{"FullText":["narcotic effects"]}}}})",
         {"Section 2 (HazardIdentification): Classification is present but HazardStatement is absent — verify labelling completeness."}},
        {"statements without pictogram, signal word and classification",
         R"({"HazardIdentification":{"HazardLabelling":{"SignalWord":"  ","HazardStatement":[{"HazardStatementCode":"H225"}]}}})",
         {"[HIGH][S2-GHS-INCOMPLETE] Section 2: HazardStatement present but HazardPictogram is empty — GHS labelling incomplete.",
          "[HIGH][S2-GHS-INCOMPLETE] Section 2: HazardStatement present but SignalWord is missing — GHS labelling incomplete.",
          "[HIGH][S2-GHS-INCOMPLETE] Section 2: HazardStatement present but Classification is missing — MHLW format requires both."}},
        {"a pictogram list holding one empty text is not empty",
         R"({"HazardIdentification":{"Classification":{},"HazardLabelling":{"HazardPictogram":[""],"SignalWord":"Warning","HazardStatement":[{"HazardStatementCode":"H225"}]}}})",
         {}},
        {"names against CAS numbers",
         R"({"Composition":{"CompositionAndConcentration":[
            {"SubstanceIdentifiers":{"SubstanceNames":{"GenericName":"acetone"}}},
            {"SubstanceIdentifiers":{"SubstanceNames":{"CasInventoryName":"2-Propanone"},"SubstanceIdentity":{"CASno":{"FullText":["67-64-1"]}}}},
            {"SubstanceIdentifiers":{"CommonName":{"OtherName":[" ","dimethyl ketone"]},"SubstanceIdentity":{"CASno":{"FullText":["67-64-1"]}}}},
            {"SubstanceIdentifiers":{"SubstanceIdentity":{"CASno":{"FullText":"  "}}}},
            {}]}})",
         {"Section 3 (Composition[3]): invalid CAS format '  ' (expected \\d{2,7}-\\d{2}-\\d)",
          "[HIGH][S3-NAME-WITHOUT-CAS] Section 3 (Composition[0]): substance name present but CAS number is missing.",
          "[HIGH][S3-CAS-WITHOUT-NAME] Section 3 (Composition[1]): CAS number present but substance name is missing."}},
        {"UN numbers",
         R"({"TransportInformation":{"InternationalRegulations":[{"RegulationName":[
            {"UnNo":"UN1993"},{"UnNo":" ","PackingGroup":""},{"UnNo":"UN1090","ProperShippingName":"ACETONE","PackingGroup":" "}]}]}})",
         {"[HIGH][S14-UN-INCOMPLETE] Section 14: UN No. 'UN1993' present but ProperShippingName is missing.",
          "[HIGH][S14-UN-INCOMPLETE] Section 14: UN No. 'UN1993' present but PackingGroup is missing.",
          "[HIGH][S14-UN-INCOMPLETE] Section 14: UN No. 'UN1090' present but PackingGroup is missing."}},
        {"repeated codes",
         R"({"HazardIdentification":{"Classification":{},"HazardLabelling":{"HazardPictogram":["GHS07"],"SignalWord":"Warning",
            "HazardStatement":[{"HazardStatementCode":"h302"},{"HazardStatementCode":"H302"},{"HazardStatementCode":"H302"},{"HazardStatementCode":"H302 "}],
            "PrecautionaryStatements":{"Prevention":[{"PrecautionaryStatementCode":"P264"}],"Response":[{"PrecautionaryStatementCode":"P301+P310"}],
              "Disposal":[{"PrecautionaryStatementCode":"p264"},{"PrecautionaryStatementCode":"P301+P310"}]}}}})",
         {"[MED][S2-DUPLICATE-HCODE] Section 2: H-code 'H302' appears more than once.",
          "[MED][S2-DUPLICATE-HCODE] Section 2: H-code 'H302' appears more than once.",
          "[MED][S2-DUPLICATE-PCODE] Section 2: P-code 'P264' appears more than once.",
          "[MED][S2-DUPLICATE-PCODE] Section 2: P-code 'P301+P310' appears more than once."}},
        {"units of section 9",
         R"({"PhysicalChemicalProperties":{"FlashPoint":[
            {"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":-20},"Unit":""}},
            {"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":-20},"AdditionalInfo":{"ItemName":"closed cup"}}},
            {"NumericRangeWithUnitAndQualifier":{"UpperValue":{},"Unit":"°C"}},
            {"NumericRangeWithUnitAndQualifier":{"LowerValue":{}}},
            {"NumericRangeWithUnitAndQualifier":{"Unit":""}}]}})",
         {"[MED][S9-VALUE-WITHOUT-UNIT] Section 9: numeric physical property value present without a Unit — add unit (e.g. \"°C\", \"kPa\", \"g/cm³\").",
          "[MED][S9-VALUE-WITHOUT-UNIT] Section 9: numeric physical property value present without a Unit — add unit (e.g. \"°C\", \"kPa\", \"g/cm³\")."}},
    };
    for (const auto& c : cases) EXPECT_EQ(vv::validate_datasheet(document_with(c.patch)), c.expected) << c.name;
}

TEST(Validator, MessagesKeepStepOrder) {
    auto doc = read(R"({"Identification":{"TradeProductIdentity":{"TradeNameEN":"N/A"}},"Datasheet":{"IssueDate":"soon"}})");
    auto messages = vv::validate_datasheet(doc);
    ASSERT_EQ(messages.size(), 18u);
    EXPECT_EQ(messages[0], "Section 1 (Identification): SupplierInformation is missing.");
    EXPECT_EQ(messages[15], "Section 16 (OtherInformation): section not extracted — check source document.");
    EXPECT_EQ(messages[16], "Datasheet.IssueDate 'soon' does not look like a valid date.");
    EXPECT_EQ(messages[17], "Section 1 (Identification.TradeNameEN): value 'N/A' looks like a placeholder.");
}

TEST(Validator, HelperFunctions) {
    EXPECT_EQ(vv::plain_number(150), "150");
    EXPECT_EQ(vv::plain_number(100.5), "100.5");
    EXPECT_EQ(vv::plain_number(-5), "-5");
    EXPECT_EQ(vv::plain_number(1e20), "100000000000000000000");
    EXPECT_EQ(vv::plain_number(1.5e-7), "0.00000015");
    EXPECT_TRUE(vv::is_placeholder_name(" "));
    EXPECT_TRUE(vv::is_placeholder_name("Chemical Substance"));
    EXPECT_FALSE(vv::is_placeholder_name("acetone"));
    EXPECT_TRUE(vv::is_real_hazard_class("Flam. Liq. 2"));
    EXPECT_TRUE(vv::is_real_hazard_class("Signal word: Danger"));
    EXPECT_FALSE(vv::is_real_hazard_class("n/a (no data)"));
    EXPECT_FALSE(vv::is_real_hazard_class("分類できない"));
    EXPECT_FALSE(vv::is_real_hazard_class("   "));
    std::vector<std::string> strings;
    vv::collect_value_strings(*vj::parse_value(R"({"b":["x",1,{"c":"y"}],"a":"z","d":true})"), strings);
    EXPECT_EQ(strings, (std::vector<std::string>{"z", "x", "y"}));
}

TEST(Findings, ParseFinding) {
    struct Case {
        const char* text;
        const char* level;
        const char* rule;
        const char* message;
    };
    const Case cases[] = {
        {"[MED][S9-VALUE-WITHOUT-UNIT] Section 9: numeric physical property value", "MED", "S9-VALUE-WITHOUT-UNIT",
         "Section 9: numeric physical property value"},
        {"[SourceVerify] Section 1 (TradeNameJP): 'x' ", "WARN", "SourceVerify", "Section 1 (TradeNameJP): 'x'"},
        {"WARN: [China] Section 1: text", "WARN", "STRUCTURAL", "WARN: [China] Section 1: text"},
        {"[no close", "WARN", "STRUCTURAL", "[no close"},
        {"[]x", "WARN", "", "x"},
        {"[A]]] rest ", "WARN", "A", "rest"},
        {"[A][B no close", "WARN", "A", "[B no close"},
        {"Section 3 (Composition): section not extracted — check source document. ", "WARN", "STRUCTURAL",
         "Section 3 (Composition): section not extracted — check source document. "},
    };
    for (const auto& c : cases) {
        auto f = vv::parse_finding(c.text);
        EXPECT_EQ(f.level, c.level) << c.text;
        EXPECT_EQ(f.rule, c.rule) << c.text;
        EXPECT_EQ(f.message, c.message) << c.text;
    }
}

TEST(Findings, ValidateJsonText) {
    auto printed = vv::validate_json_text("{}");
    ASSERT_TRUE(printed.ok());
    const std::string head =
        "[\n  {\n    \"level\": \"WARN\",\n    \"rule\": \"STRUCTURAL\",\n    \"message\": \"Section 1 "
        "(Identification): section not extracted — check source document.\"\n  },\n  {";
    EXPECT_EQ(printed->substr(0, head.size()), head);
    EXPECT_EQ(printed->substr(printed->size() - 6), "\n  }\n]");
    EXPECT_EQ(std::count(printed->begin(), printed->end(), '{'), 16);

    auto none = vv::validate_json_text(kComplete);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(*none, "[]");

    auto bad = vv::validate_json_text("{} x");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "trailing characters at line 1 column 4");
}

TEST(Country, RequirementsAndGaps) {
    vm::SdsRoot empty;
    EXPECT_TRUE(vv::check_country_requirements(empty, TargetCountry::Jp).empty());
    auto jp = vv::build_compliance_diff(empty, TargetCountry::Jp);
    EXPECT_EQ(jp.target_country, "Japan");
    EXPECT_EQ(jp.standard, "JIS Z 7253 / MHLW");
    ASSERT_EQ(jp.gap_count, 1u);
    EXPECT_EQ(jp.gaps[0].section, 15);
    EXPECT_EQ(jp.gaps[0].field, "RegulatoryInformation");
    EXPECT_EQ(jp.gaps[0].severity, "Advisory");
    EXPECT_EQ(jp.gaps[0].requirement,
              "JIS Z 7253 §15 should reference applicable Japanese laws (労働安全衛生法, PRTR法, 毒物劇物取締法, etc.).");
    EXPECT_EQ(vv::build_compliance_diff(read(R"({"RegulatoryInformation":{}})"), TargetCountry::Jp).gap_count, 0u);

    EXPECT_EQ(vv::check_country_requirements(empty, TargetCountry::Cn),
              (Messages{"WARN: [China] Section 1: 24-hour emergency contact (紧急电话) is mandatory under GB/T 16483 but was not found.",
                        "WARN: [China] Section 15: GB/T 16483 requires reference to 危险化学品目录 / GB 13690 in RegulatoryInformation, but none found."}));
    auto cn = vv::build_compliance_diff(empty, TargetCountry::Cn);
    EXPECT_EQ(cn.standard, "GB/T 16483-2008 / GB/T 17519-2013");
    ASSERT_EQ(cn.gaps.size(), 4u);
    EXPECT_EQ(cn.gap_count, 4u);
    std::vector<int> sections;
    for (const auto& g : cn.gaps) sections.push_back(g.section);
    EXPECT_EQ(sections, (std::vector<int>{1, 8, 11, 15}));
    EXPECT_EQ(cn.gaps[0].recommendation,
              "Add an EmergencyContact entry with Phone set to the 24-hour emergency line and WorkingHours set to '24小时'.");
    EXPECT_EQ(cn.gaps[2].requirement,
              "GB/T 16483 requires acute toxicity data (LD50/LC50) for all relevant exposure routes, including GHS Category 5 (oral LD50 2000–5000 mg/kg) where applicable.");

    EXPECT_EQ(vv::check_country_requirements(empty, TargetCountry::Tw),
              Messages{"WARN: [Taiwan] Section 1: emergency contact information is required by CNS 15030 but was not found."});
    EXPECT_EQ(vv::check_country_requirements(empty, TargetCountry::Kr),
              Messages{"WARN: [Korea] Section 1: emergency contact (e.g. 1588-9119) is required by K-GHS but was not found."});
    auto tw = vv::build_compliance_diff(empty, TargetCountry::Tw);
    EXPECT_EQ(tw.standard, "CNS 15030");
    ASSERT_EQ(tw.gaps.size(), 2u);
    EXPECT_EQ(tw.gaps[0].recommendation,
              "Add EmergencyContact referencing 行政院環境保護署 (EPA) or 消防署 毒化災防救諮詢中心 (0800-073-001).");
    auto kr = vv::build_compliance_diff(empty, TargetCountry::Kr);
    EXPECT_EQ(kr.standard, "K-GHS Rev.6 (산업안전보건법)");
    ASSERT_EQ(kr.gaps.size(), 2u);
    EXPECT_EQ(kr.gaps[0].requirement,
              "K-GHS (산업안전보건법 별표 18) requires an emergency contact phone number (국가 응급 대응: 1588-9119 or equivalent).");
    EXPECT_EQ(kr.gaps[1].severity, "Major");
}

TEST(Country, MarkerSearches) {
    auto china = read(R"({
      "Identification":{"DomesticManufacturerInformation":{"EmergencyContact":[{"Phone":""},{"Phone":"+86 10 1234 5678"}]}},
      "RegulatoryInformation":{"OtherLegislation":{"AdditionalInfo":{"FullText":["GB13690"]}}},
      "ExposureControlPersonalProtection":{"AdditionalInfo":{"FullText":["GBZ 2.1-2019 职业接触限值"]}},
      "ToxicologicalInformation":[{"AcuteToxicity":{"ExposureRoute":[]}},{"AcuteToxicity":{"ExposureRoute":[{}]}}]})");
    EXPECT_TRUE(vv::check_country_requirements(china, TargetCountry::Cn).empty());
    EXPECT_EQ(vv::build_compliance_diff(china, TargetCountry::Cn).gap_count, 0u);

    auto lower = read(R"({"RegulatoryInformation":{"OtherLegislation":{"AdditionalInfo":{"FullText":["gb13690"]}}},
      "Identification":{"SupplierInformation":{"EmergencyContact":[{"Phone":""}]}},
      "ToxicologicalInformation":[{"AcuteToxicity":{"ExposureRoute":[]}}]})");
    EXPECT_FALSE(vv::regulatory_info_mentions_any(lower, vv::CHINA_REGULATION_MARKERS));
    EXPECT_EQ(vv::check_country_requirements(lower, TargetCountry::Cn).size(), 2u);
    EXPECT_EQ(vv::build_compliance_diff(lower, TargetCountry::Cn).gap_count, 4u);

    auto korea = read(R"({"RegulatoryInformation":{"AdditionalInfo":{"ItemName":"KOSHA"}}})");
    EXPECT_TRUE(vv::regulatory_info_mentions_any(korea, vv::KOREA_REGULATION_MARKERS));
    EXPECT_FALSE(vv::regulatory_info_mentions_any(korea, vv::TAIWAN_REGULATION_MARKERS));
    EXPECT_EQ(vv::build_compliance_diff(korea, TargetCountry::Kr).gap_count, 1u);
    auto taiwan = read(R"({"RegulatoryInformation":{"AdditionalInfo":{"FullText":["毒性及關注化學物質管理法"]}}})");
    EXPECT_TRUE(vv::regulatory_info_mentions_any(taiwan, vv::TAIWAN_REGULATION_MARKERS));
    EXPECT_FALSE(vv::regulatory_info_mentions_any(vm::SdsRoot{}, vv::TAIWAN_REGULATION_MARKERS));
}

TEST(SourceVerify, Matching) {
    EXPECT_EQ(vv::normalize_for_matching("2,4－ジニトロ フェノール（鹽）。"), "2,4-ジニトロフェノール(盐).");
    EXPECT_TRUE(vv::source_contains("anything", "Na"));
    EXPECT_FALSE(vv::source_contains("anything", "水素"));
    EXPECT_TRUE(vv::source_contains("2,4－ジニトロフェノール", "2,4-ジニトロフェノール"));
    EXPECT_TRUE(vv::source_contains("Ethanol (99.5%)", "Ethanol（99.5%）"));
    EXPECT_TRUE(vv::name_found_in_source("contains リモネン", "リモネン"));
    EXPECT_FALSE(vv::name_found_in_source("contains リモネン only", "(R)-リモネン"));
    EXPECT_TRUE(vv::name_found_in_source("contains -リモネン here", "(R)-リモネン"));
    EXPECT_FALSE(vv::name_found_in_source("limonene", "d-limonene"));
    EXPECT_TRUE(vv::name_found_in_source("x dinitrophenol y", "2,4-dinitrophenol"));
    // A long name matches by its head up to the first bracket or comma.
    EXPECT_TRUE(vv::name_found_in_source("Polyoxyethylene alkyl ether is listed",
                                         "Polyoxyethylene alkyl ether (C12-14, ethoxylated, 7 EO average)"));
}

TEST(SourceVerify, Warnings) {
    auto doc = read(R"({
      "Identification":{"TradeProductIdentity":{"TradeNameJP":"アセトン","TradeNameEN":"Acetone Pure"},
                        "SupplierInformation":{"CompanyName":"アクメ株式会社"}},
      "Composition":{"CompositionAndConcentration":[
        {"SubstanceIdentifiers":{"SubstanceNames":{"IupacName":"propan-2-one","GenericName":"アセトン"},
          "SubstanceIdentity":{"CASno":{"FullText":["67-64-1","7732-18-5","64-17-5","50-00-0","64-17-6"]}}}},
        {"SubstanceIdentifiers":{"SubstanceNames":{"IupacName":"NA","GenericName":"ab"}}}]}})");
    std::string source = "Acetone SDS. CAS 67-64-1, water 7732－18－5, ethanol 64 - 17 - 5. propan-2-one.";
    auto warnings = vv::verify_against_source(doc, source, {"50-00-0"});
    EXPECT_EQ(warnings,
              (Messages{
                  "[SourceVerify] Section 1 (TradeNameJP): 'アセトン' not found verbatim in source text (source has no Japanese — likely a language hallucination).",
                  "[SourceVerify] Section 1 (TradeNameEN): 'Acetone Pure' not found verbatim in source text — possible hallucination.",
                  "[SourceVerify] Section 3 (Composition[0].GenericName): 'アセトン' not found verbatim in source text.",
                  "[SourceVerify] Section 1 (TradeNameJP): 'アセトン' contains Japanese kana but none appears in the source document — likely a transliteration hallucination.",
                  "[SourceVerify] Section 3 (Composition[0].GenericName): 'アセトン' contains Japanese kana but source has none — possible language hallucination.",
                  "[SourceVerify] Section 1 (SupplierInformation.CompanyName): 'アクメ株式会社' contains Japanese kana but source has none — possible language hallucination.",
              }));
    // A CAS number that is in neither the source nor the repaired list is reported.
    auto missing = vv::verify_against_source(doc, source, {});
    EXPECT_NE(std::find(missing.begin(), missing.end(),
                        "[SourceVerify] Section 3 (Composition[0] CAS): '50-00-0' not found in source text — possible hallucination."),
              missing.end());

    // Long values are shown by their first 60 bytes, on a character boundary.
    auto named = read(R"({"Identification":{"TradeProductIdentity":{"TradeNameEN":"ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ","TradeNameJP":"アアアアアアアアアアアアアアアアアアアアアアアアア"}}})");
    auto shown = vv::verify_against_source(named, "ア", {});
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], "[SourceVerify] Section 1 (TradeNameJP): '" + std::string("アアアアアアアアアアアアアアアアアアアア") +
                            "' not found verbatim in source text — possible hallucination.");
    EXPECT_EQ(shown[1], "[SourceVerify] Section 1 (TradeNameEN): 'ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ' not found verbatim in source text — possible hallucination.");
}

TEST(SourceVerify, SourceIsNormalisedOncePerCheck) {
    // Many names that the raw source does not hold, each needing the normalised source: the work
    // must not grow as names x text, so the source is normalised once for the whole check.
    std::string entries;
    for (int i = 0; i < 300; ++i) {
        if (i) entries += ",";
        entries += R"({"SubstanceIdentifiers":{"SubstanceNames":{"IupacName":"substance )" + std::to_string(i) +
                   R"( not here","GenericName":"2,4-dinitrophenol"},"SubstanceIdentity":{"CASno":{"FullText":["64-17-5"]}}}})";
    }
    auto doc = read(R"({"Identification":{"TradeProductIdentity":{"TradeNameEN":"Acetone Pure Grade"}},
                        "Composition":{"CompositionAndConcentration":[)" + entries + "]}}");
    std::string source = "x dinitrophenol y, ethanol 64 - 17 - 5. ";
    for (int i = 0; i < 200; ++i) source += "filler text of the source document. ";
    const auto before = vv::source_normalisation_count();
    auto warnings = vv::verify_against_source(doc, source, {});
    EXPECT_EQ(vv::source_normalisation_count() - before, 1u);
    // Same findings as the single-name checks give: every IupacName is missing, the rest is found.
    ASSERT_EQ(warnings.size(), 301u);
    EXPECT_EQ(warnings[0], "[SourceVerify] Section 1 (TradeNameEN): 'Acetone Pure Grade' not found verbatim in source "
                           "text — possible hallucination.");
    EXPECT_EQ(warnings[300], "[SourceVerify] Section 3 (Composition[299].IupacName): 'substance 299 not here' not "
                             "found verbatim in source text.");
    EXPECT_FALSE(vv::name_found_in_source(source, "substance 299 not here"));
    EXPECT_TRUE(vv::name_found_in_source(source, "2,4-dinitrophenol"));
}
