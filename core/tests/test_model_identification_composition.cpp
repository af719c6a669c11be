// Sections 1 and 3: identification with its company records, composition with
// its substance and impurity entries.
#include <gtest/gtest.h>

#include "json/printer.hpp"
#include "model/document.hpp"
#include "model_test_util.hpp"

using namespace model_test;
namespace vm = veltrane::model;

namespace {

// Type names passed as the first ReadCase field; the same spellings appear in the expected error
// messages, so renaming a type means changing both.
const char* ID = "Identification";
const char* TRADE = "IdentificationTradeProductIdentity";
const char* USE = "IdentificationUseAndUseAdvisedAgainst";
const char* SUPPLIER = "IdentificationSupplierInformation";
const char* DOMESTIC = "IdentificationDomesticManufacturerInformation";
const char* SUPPLIER_CONTACT = "IdentificationSupplierInformationEmergencyContact";
const char* DOMESTIC_CONTACT = "IdentificationDomesticManufacturerInformationEmergencyContact";
const char* COMP = "Composition";
const char* IMPURITIES = "CompositionImpuritiesAndStabilizingAdditives";
const char* ENTRY = "CompositionCompositionAndConcentration";
const char* IMPURITY = "CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration";

// Builds a JSON array of n copies of element. For example, repeat("null", 6) gives six nulls
// separated by commas and repeat("x", 0) gives "[]", because the separator is added only before
// elements after the first.
std::string repeat(const std::string& element, int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + element;
    return s + "]";
}

}  // namespace

// Each section's golden file goes through the shared round-trip helper.
TEST(Golden, IdentificationRoundTrip) { expect_golden_round_trip("golden/identification.json"); }
TEST(Golden, CompositionRoundTrip) { expect_golden_round_trip("golden/composition.json"); }

// Text lists in section 1 keep their order and their empty strings. A map is not a list, and a
// non-string element fails. Trade names are kept byte for byte, including padding. A repeated key
// fails on the text route, while in memory the later value wins. Unlike the lenient FullText of
// section 2, an AdditionalInfo FullText given as one string is read as a one-element list, ["注記"].
TEST(Identification, StrictListsAndTexts) {
    std::vector<ReadCase> cases = {
        {ID, R"({"SpecificationNo":["A-1","","B-2"]})", Both, R"({"SpecificationNo":["A-1","","B-2"]})"},
        {ID, R"({"SpecificationNo":[]})", Both, R"({"SpecificationNo":[]})"},
        {ID, R"({"SpecificationNo":["A-1",1]})", Both, "!invalid type: integer `1`, expected a string"},
        {ID, R"({"SpecificationNo":{"FullText":"A-1"}})", Both, "!invalid type: map, expected a sequence"},
        {TRADE, R"({"TradeNameJP":""})", Both, R"({"TradeNameJP":""})"},
        {TRADE, R"({"TradeNameJP":"  消毒用エタノール "})", Both, R"({"TradeNameJP":"  消毒用エタノール "})"},
        {TRADE, R"({"TradeNameEN":5})", Both, "!invalid type: integer `5`, expected a string"},
        {TRADE, R"({"TradeNameEN":["Ethanol","Solution"]})", Both, "!invalid type: sequence, expected a string"},
        {ID, R"({"TradeProductIdentity":null})", Both, "{}"},
        {ID, R"({"TradeProductIdentity":{}})", Both, R"({"TradeProductIdentity":{}})"},
        {ID, R"({"TradeProductIdentity":"Ethanol"})", Both,
         R"(!invalid type: string "Ethanol", expected struct IdentificationTradeProductIdentity)"},
        {ID, R"({"UseAndUseAdvisedAgainst":[["消毒"],null,null]})", Both,
         R"({"UseAndUseAdvisedAgainst":{"Use":["消毒"]}})"},
        {ID, R"({"UseAndUseAdvisedAgainst":{"Use":null,"Use":["消毒"]}})", Text, "!duplicate field `Use`"},
        {ID, R"({"UseAndUseAdvisedAgainst":{"Use":null,"Use":["消毒"]}})", Memory,
         R"({"UseAndUseAdvisedAgainst":{"Use":["消毒"]}})"},
        {ID, R"({"SupplierInformation":{"CompanyName":"ベルトラン"},"DomesticManufacturerInformation":[]})", Both,
         "!invalid length 0, expected struct IdentificationDomesticManufacturerInformation with 12 elements"},
        {ID, R"({"AdditionalInfo":{"FullText":"注記"}})", Both, R"({"AdditionalInfo":{"FullText":["注記"]}})"},
    };
    // Every list of texts of the section is strict: one string is not a list.
    for (auto [type, key] : {std::pair{ID, "SpecificationNo"}, {TRADE, "OtherName"}, {TRADE, "ProductNoUser"},
                             {USE, "Use"}, {USE, "UseAdvisedAgainst"}}) {
        // Builds {"key":"x"}, such as {"OtherName":"x"} read as the trade identity. The
        // std::string wrapper lets the + chain join char pointers.
        cases.push_back({type, std::string("{\"") + key + "\":\"x\"}", Both,
                         R"(!invalid type: string "x", expected a sequence)"});
    }
    run_read_cases(cases);
}

// Identification takes six positions, with SpecificationNo second. Column 25 in the seven-element
// case is the n of the surplus null. The text route also rejects a trailing comma. The trade
// identity reads TradeNameJP, TradeNameEN, OtherName and ProductNoUser from its first four of five
// positions. The use record reads Use, UseAdvisedAgainst and AdditionalInfo from three positions,
// and ["注"] becomes ItemName.
TEST(Identification, ArrayFormLengths) {
    run_read_cases({
        {ID, repeat("null", 6), Both, "{}"},
        {ID, "[]", Both, "!invalid length 0, expected struct Identification with 6 elements"},
        {ID, R"([{"TradeNameJP":"エタノール"}])", Both, "!invalid length 1, expected struct Identification with 6 elements"},
        {ID, R"([{},["S-1"],{},{},{},{}])", Both,
         R"({"AdditionalInfo":{},"DomesticManufacturerInformation":{},"SpecificationNo":["S-1"],"SupplierInformation":{},"TradeProductIdentity":{},"UseAndUseAdvisedAgainst":{}})"},
        {ID, R"([{},["S-1"],{},{},{},{},null])", Text, "!trailing characters at line 1 column 25"},
        {ID, R"([{},["S-1"],{},{},{},{},null])", Memory, "!invalid length 7, expected fewer elements in array"},
        {ID, R"([{},["S-1"],{},{},{},{},])", Text, "!trailing comma"},
        {TRADE, R"(["エタノール","Ethanol",[],["P-1"]])", Both,
         "!invalid length 4, expected struct IdentificationTradeProductIdentity with 5 elements"},
        {TRADE, R"(["エタノール","Ethanol",[],["P-1"],null])", Both,
         R"({"OtherName":[],"ProductNoUser":["P-1"],"TradeNameEN":"Ethanol","TradeNameJP":"エタノール"})"},
        {USE, R"([["消毒"],null])", Both,
         "!invalid length 2, expected struct IdentificationUseAndUseAdvisedAgainst with 3 elements"},
        {USE, R"([["消毒"],["飲用"],["注"]])", Both,
         R"({"AdditionalInfo":{"ItemName":"注"},"Use":["消毒"],"UseAdvisedAgainst":["飲用"]})"},
    });
}

// Column 28 in bad_use_first is the 5 after "UseAndUseAdvisedAgainst":. In memory,
// "SpecificationNo" sorts before "UseAndUseAdvisedAgainst", so the string error wins there. In the
// supplier case, Address sorts before Phone.
TEST(Identification, FirstBadFieldByRoute) {
    // The text route reports the first bad member in the text, the in-memory
    // route the first in byte order of the keys.
    const std::string bad_use_first = R"({"UseAndUseAdvisedAgainst":5,"SpecificationNo":"S-1"})";
    // Here the first bad member in the text is also the first in byte order, so both routes agree.
    const std::string bad_spec_first = R"({"SpecificationNo":"S-1","UseAndUseAdvisedAgainst":5})";
    run_read_cases({
        {ID, bad_use_first, Text,
         "!invalid type: integer `5`, expected struct IdentificationUseAndUseAdvisedAgainst at line 1 column 28"},
        {ID, bad_use_first, Memory, R"(!invalid type: string "S-1", expected a sequence)"},
        {ID, bad_spec_first, Both, R"(!invalid type: string "S-1", expected a sequence)"},
        {SUPPLIER, R"({"Phone":1,"Address":true})", Text, "!invalid type: integer `1`, expected a string"},
        {SUPPLIER, R"({"Phone":1,"Address":true})", Memory, "!invalid type: boolean `true`, expected a string"},
    });
}

TEST(CompanyRecords, ReadingRules) {
    std::vector<ReadCase> cases;
    // Ten strings in positional order: company name, department, name, post code, address, phone,
    // working hours, fax, email and URL, as ten_read shows.
    const std::string ten = R"("会社","部","氏名","100-0005","東京都","03-1234","9-17","03-9999","a@b.jp","https://x.jp")";
    // The same ten values printed in sorted key order. This is what a contact's eleven positions
    // yield when the eleventh, AdditionalInfo, is null.
    const std::string ten_read =
        R"({"Address":"東京都","CompanyName":"会社","CompanyUrl":"https://x.jp","Department":"部","Email":"a@b.jp","Fax":"03-9999","Name":"氏名","Phone":"03-1234","PostCode":"100-0005","WorkingHours":"9-17"})";
    // The two companies, and the two contacts, read alike and differ only in
    // the names their messages carry.
    for (auto [company, contact] : {std::pair{SUPPLIER, SUPPLIER_CONTACT}, {DOMESTIC, DOMESTIC_CONTACT}}) {
        // Copies the names so they can be joined into the expected messages, which quote the
        // struct that failed.
        const std::string c = contact;
        const std::string co = company;
        std::vector<ReadCase> pair_cases = {
            {company, R"({"CompanyName":""})", Both, R"({"CompanyName":""})"},
            {contact, R"({"CompanyName":""})", Both, R"({"CompanyName":""})"},
            {company, R"({"Phone":123})", Both, "!invalid type: integer `123`, expected a string"},
            {contact, R"({"Email":true})", Both, "!invalid type: boolean `true`, expected a string"},
            {company, R"({"EmergencyContact":{"Phone":"110"}})", Both, "!invalid type: map, expected a sequence"},
            {company, R"({"EmergencyContact":[{"Phone":"110"}]})", Both, R"({"EmergencyContact":[{"Phone":"110"}]})"},
            {company, R"({"EmergencyContact":[]})", Both, R"({"EmergencyContact":[]})"},
            {company, R"({"EmergencyContact":null})", Both, "{}"},
            {company, R"({"EmergencyContact":[{},null]})", Both, "!invalid type: null, expected struct " + c},
            {company, R"({"EmergencyContact":["110"]})", Both, "!invalid type: string \"110\", expected struct " + c},
            {company, R"({"EmergencyContact":[[]]})", Both, "!invalid length 0, expected struct " + c + " with 11 elements"},
            {contact, "[" + ten + ",null]", Both, ten_read},
            {contact, "[" + ten + R"(,"注記"])", Both, R"(!invalid type: string "注記", expected struct AdditionalInfo)"},
            {contact, "[" + ten + ",null,null]", Text, "!trailing characters"},
            {contact, "[" + ten + ",null,null]", Memory, "!invalid length 12, expected fewer elements in array"},
            {contact, "[" + ten + "]", Both, "!invalid length 10, expected struct " + c + " with 11 elements"},
            {company, "[" + ten + ",[{}],null]", Both,
             R"({"Address":"東京都","CompanyName":"会社","CompanyUrl":"https://x.jp","Department":"部","Email":"a@b.jp","EmergencyContact":[{}],"Fax":"03-9999","Name":"氏名","Phone":"03-1234","PostCode":"100-0005","WorkingHours":"9-17"})"},
            {company, "[" + ten + ",[{}]]", Both, "!invalid length 11, expected struct " + co + " with 12 elements"},
            {company, R"(["会社","部"])", Both, "!invalid length 2, expected struct " + co + " with 12 elements"},
            {company, "[]", Both, "!invalid length 0, expected struct " + co + " with 12 elements"},
            // A contact has no list of contacts: the key is skipped there.
            {contact, R"({"EmergencyContact":[{"Phone":"110"}],"Fax":"03"})", Both, R"({"Fax":"03"})"},
            {company, R"({"fax":"03","FAX":"04"})", Both, "{}"},
            {company, R"({"Fax":null,"Fax":"03"})", Text, "!duplicate field `Fax`"},
            {contact, R"({"Fax":"03","Fax":"03"})", Text, "!duplicate field `Fax`"},
        };
        // Appends the 24 cases for this pair; the two pairs give 48.
        cases.insert(cases.end(), pair_cases.begin(), pair_cases.end());
    }
    run_read_cases(cases);
}

// Composition takes six positions: CompositionType, SubstanceIdentifiers, Use, the entry list, the
// impurities record, then AdditionalInfo. The impurities array is [isPresent, entries, third], and
// AdditionalInfo's array is [ItemName, FullText list]. "IsPresent" is unknown at this level. In
// memory, CompositionType sorts before Use, so integer 2 is reported; the text route reports 1.
TEST(Composition, SectionRecord) {
    run_read_cases({
        {COMP, "{}", Both, "{}"},
        {COMP, "null", Both, "!invalid type: null, expected struct Composition"},
        {COMP, "[]", Both, "!invalid length 0, expected struct Composition with 6 elements"},
        {COMP, repeat("null", 6), Both, "{}"},
        {COMP, R"(["混合物",null,"消毒剤",[],null])", Both, "!invalid length 5, expected struct Composition with 6 elements"},
        {COMP, R"(["混合物",null,"消毒剤",[],null,null,null])", Text, "!trailing characters"},
        {COMP, R"(["混合物",null,"消毒剤",[],null,null,null])", Memory,
         "!invalid length 7, expected fewer elements in array"},
        {COMP, R"(["混合物",{"CBI":false},"消毒剤",[{"SMILES":"CCO"}],[true,[],null],{"ItemName":"注"}])", Both,
         R"({"AdditionalInfo":{"ItemName":"注"},"CompositionAndConcentration":[{"SMILES":"CCO"}],"CompositionType":"混合物","ImpuritiesAndStabilizingAdditives":{"SubstancesAndConcentration":[],"isPresent":true},"SubstanceIdentifiers":{"CBI":false},"Use":"消毒剤"})"},
        {COMP, R"({"CompositionAndConcentration":{"SMILES":"CCO"}})", Both, "!invalid type: map, expected a sequence"},
        {COMP, R"({"CompositionAndConcentration":[]})", Both, R"({"CompositionAndConcentration":[]})"},
        {COMP, R"({"CompositionAndConcentration":[null]})", Both,
         "!invalid type: null, expected struct CompositionCompositionAndConcentration"},
        {COMP, R"({"CompositionAndConcentration":[{"SMILES":"CCO"},"エタノール"]})", Both,
         R"(!invalid type: string "エタノール", expected struct CompositionCompositionAndConcentration)"},
        {COMP, R"({"CompositionType":""})", Both, R"({"CompositionType":""})"},
        {COMP, R"({"Use":["消毒","殺菌"]})", Both, "!invalid type: sequence, expected a string"},
        {COMP, R"({"compositionType":"x","CompositionType ":"y","IsPresent":true})", Both, "{}"},
        {COMP, R"({"Use":null,"Use":"消毒"})", Text, "!duplicate field `Use`"},
        {COMP, R"({"Use":1,"CompositionType":2})", Text, "!invalid type: integer `1`, expected a string"},
        {COMP, R"({"Use":1,"CompositionType":2})", Memory, "!invalid type: integer `2`, expected a string"},
        {COMP, R"({"SubstanceIdentifiers":"64-17-5"})", Both,
         R"(!invalid type: string "64-17-5", expected struct SubstanceIdentifiers)"},
        {COMP, R"({"AdditionalInfo":["注",["a"]],"ImpuritiesAndStabilizingAdditives":null})", Both,
         R"({"AdditionalInfo":{"FullText":["a"],"ItemName":"注"}})"},
        {COMP, R"({"ImpuritiesAndStabilizingAdditives":"なし"})", Both,
         R"(!invalid type: string "なし", expected struct CompositionImpuritiesAndStabilizingAdditives)"},
    });
}

// isPresent accepts only a JSON boolean: the string "false" and the integer 0 both fail, null is
// absent, and false is kept. Differently cased keys are skipped.
TEST(Composition, ImpuritiesAndStabilizingAdditives) {
    run_read_cases({
        {IMPURITIES, R"({"isPresent":"false"})", Both, R"(!invalid type: string "false", expected a boolean)"},
        {IMPURITIES, R"({"isPresent":0})", Both, "!invalid type: integer `0`, expected a boolean"},
        {IMPURITIES, R"({"isPresent":null})", Both, "{}"},
        {IMPURITIES, R"({"isPresent":false})", Both, R"({"isPresent":false})"},
        {IMPURITIES, R"({"IsPresent":true,"ispresent":true})", Both, "{}"},
        {IMPURITIES, "[true]", Both,
         "!invalid length 1, expected struct CompositionImpuritiesAndStabilizingAdditives with 3 elements"},
        {IMPURITIES, "[true,null,null]", Both, R"({"isPresent":true})"},
        {IMPURITIES, R"({"SubstancesAndConcentration":{}})", Both, "!invalid type: map, expected a sequence"},
        {IMPURITIES, R"({"SubstancesAndConcentration":[5]})", Both,
         "!invalid type: integer `5`, expected struct "
         "CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration"},
    });

    // A false flag survives the pruning of the printed document.
    auto doc = vm::SdsRoot::from_json_text(R"({"Composition":{"ImpuritiesAndStabilizingAdditives":{"isPresent":false,
        "SubstancesAndConcentration":[]},"CompositionType":" "}})");
    // The ASSERT stops the test before *doc is dereferenced when reading fails.
    ASSERT_TRUE(doc.ok()) << doc.error();
    EXPECT_EQ(vm::print_document(*doc),
              "{\n"
              "  \"Composition\": {\n"
              "    \"ImpuritiesAndStabilizingAdditives\": {\n"
              "      \"isPresent\": false\n"
              "    }\n"
              "  }\n"
              "}");
}

// MolecularWeight is read as f64, so 46 prints as 46.0 and a negative value is accepted, but a
// string or a map fails. Only the schema's spellings bind: "GazetteNo" and "Smiles" are skipped
// while "gazetteNo" is kept. GHSinfo belongs to substance entries; on an impurity it is dropped. A
// substance takes 13 positions and an impurity 12: MolecularFormula is second, MolecularWeight
// eighth and Use eleventh. Position twelve is GHSinfo for a substance but AdditionalInfo for an
// impurity, so "H225" fails there.
TEST(Composition, SubstanceAndImpurityEntries) {
    std::vector<ReadCase> cases = {
        {ENTRY, R"({"MolecularWeight":46.07})", Both, R"({"MolecularWeight":46.07})"},
        {ENTRY, R"({"MolecularWeight":46})", Both, R"({"MolecularWeight":46.0})"},
        {ENTRY, R"({"MolecularWeight":-0.5})", Both, R"({"MolecularWeight":-0.5})"},
        {ENTRY, R"({"MolecularWeight":"46.07"})", Both, R"(!invalid type: string "46.07", expected f64)"},
        {ENTRY, R"({"MolecularWeight":{"ExactValue":{"Value":46.07}}})", Both, "!invalid type: map, expected f64"},
        {ENTRY, R"({"SMILES":["CCO"]})", Both, "!invalid type: sequence, expected a string"},
        {ENTRY, R"({"InChIKey":""})", Both, R"({"InChIKey":""})"},
        {ENTRY, R"({"GHSinfo":"H225"})", Both, R"({"GHSinfo":"H225"})"},
        {IMPURITY, R"({"GHSinfo":"H225","Use":"安定剤"})", Both, R"({"Use":"安定剤"})"},
        {ENTRY, R"({"molecularWeight":1,"GazetteNo":{},"Smiles":"CCO","INCHI":"x","GHSInfo":"y"})", Both, "{}"},
        {ENTRY, R"({"gazetteNo":{"CSCL":{"CsclGazetteNo":["(2)-202"]}}})", Both,
         R"({"gazetteNo":{"CSCL":{"CsclGazetteNo":["(2)-202"]}}})"},
        {ENTRY, R"({"SMILES":"CCO","SMILES":"CCO"})", Text, "!duplicate field `SMILES`"},
        {IMPURITY, R"({"MolecularWeight":null,"MolecularWeight":32})", Text, "!duplicate field `MolecularWeight`"},
        {ENTRY, repeat("null", 13), Both, "{}"},
        {ENTRY, repeat("null", 12), Both,
         "!invalid length 12, expected struct CompositionCompositionAndConcentration with 13 elements"},
        {ENTRY, repeat("null", 14), Text, "!trailing characters"},
        {ENTRY, repeat("null", 14), Memory, "!invalid length 14, expected fewer elements in array"},
        {IMPURITY, repeat("null", 11), Both,
         "!invalid length 11, expected struct "
         "CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration with 12 elements"},
        {IMPURITY, repeat("null", 13), Memory, "!invalid length 13, expected fewer elements in array"},
        // By position: GHSinfo is the twelfth element of a substance only.
        {ENTRY, R"([null,"C2H6O",null,null,null,null,null,46.07,null,null,"溶剤","H225",null])", Both,
         R"({"GHSinfo":"H225","MolecularFormula":"C2H6O","MolecularWeight":46.07,"Use":"溶剤"})"},
        {IMPURITY, R"([null,"CH4O",null,null,null,null,null,32,null,null,"安定剤",{"ItemName":"注"}])", Both,
         R"({"AdditionalInfo":{"ItemName":"注"},"MolecularFormula":"CH4O","MolecularWeight":32.0,"Use":"安定剤"})"},
        {IMPURITY, R"([null,"CH4O",null,null,null,null,null,32,null,null,"安定剤","H225"])", Both,
         R"(!invalid type: string "H225", expected struct AdditionalInfo)"},
    };
    // The concentration wrapper of each entry kind, with its own name.
    for (auto [entry, wrapper] :
         {std::pair{ENTRY, "CompositionCompositionAndConcentrationConcentration"},
          {IMPURITY, "CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentrationConcentration"}}) {
        const std::string w = wrapper;
        // In object form only NumericRangeWithUnitAndQualifier binds, so bare range members leave
        // {}. The array form [range] binds its one element, and 25 prints as 25.0. An empty array
        // is too short, and two elements are surplus.
        std::vector<ReadCase> more = {
            {entry, R"({"Concentration":null})", Both, "{}"},
            {entry, R"({"Concentration":{}})", Both, R"({"Concentration":{}})"},
            {entry, R"({"Concentration":{"NumericRangeWithUnitAndQualifier":null}})", Both, R"({"Concentration":{}})"},
            // A range without its wrapper key is not a concentration: its members are skipped.
            {entry, R"({"Concentration":{"ExactValue":{"Value":25},"Unit":"%"}})", Both, R"({"Concentration":{}})"},
            {entry, R"({"Concentration":[{"ExactValue":{"Value":25},"Unit":"%"}]})", Both,
             R"({"Concentration":{"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":25.0},"Unit":"%"}}})"},
            {entry, R"({"Concentration":{"NumericRangeWithUnitAndQualifier":{"UpperValue":{"Value":0.5,"ValueSymbol":"<"}}}})",
             Both, R"({"Concentration":{"NumericRangeWithUnitAndQualifier":{"UpperValue":{"Value":0.5,"ValueSymbol":"<"}}}})"},
            {entry, R"({"Concentration":[]})", Both, "!invalid length 0, expected struct " + w + " with 1 element"},
            {entry, R"({"Concentration":[{},{}]})", Text, "!trailing characters"},
            {entry, R"({"Concentration":[{},{}]})", Memory, "!invalid length 2, expected fewer elements in array"},
            {entry, R"({"Concentration":"25%"})", Both, "!invalid type: string \"25%\", expected struct " + w},
            {entry, R"({"Concentration":{"NumericRangeWithUnitAndQualifier":"25%"}})", Both,
             R"(!invalid type: string "25%", expected struct NumericRangeWithUnitAndQualifier)"},
            {wrapper, R"({"NumericRangeWithUnitAndQualifier":null,"NumericRangeWithUnitAndQualifier":{}})", Text,
             "!duplicate field `NumericRangeWithUnitAndQualifier`"},
        };
        cases.insert(cases.end(), more.begin(), more.end());
    }
    run_read_cases(cases);
}

TEST(SdsRoot, SectionsOneAndThree) {
    struct Case {
        std::string input;
        std::string expected;  // compact value form, or "!" and the full error
    };
    const Case cases[] = {
        {R"({"Identification":null,"Composition":null})", "{}"},
        {R"({"Identification":{},"Composition":{"Use":""}})", R"({"Composition":{"Use":""},"Identification":{}})"},
        {"{\"Composition\": {\n  \"CompositionAndConcentration\": [\n    {\"MolecularWeight\": \"46\"}]}}",
         "!invalid type: string \"46\", expected f64 at line 3 column 28"},
        {R"({"Identification":{"SupplierInformation":{"EmergencyContact":[null]}}})",
         "!invalid type: null, expected struct IdentificationSupplierInformationEmergencyContact at line 1 column 66"},
        {R"({"Composition":[],"Identification":5})",
         "!invalid length 0, expected struct Composition with 6 elements at line 1 column 16"},
    };
    for (const auto& c : cases) {
        auto r = vm::SdsRoot::from_json_text(c.input);
        std::string got = r.ok() ? veltrane::json::print_compact(vm::SdsRoot::to_json_value(*r)) : "!" + r.error();
        EXPECT_EQ(got, c.expected) << c.input;
    }
}

// An entry's texts come through unchanged and the entries keep their input order. A CASno FullText
// given as one string becomes a one-element list without splitting at the comma, and the padded
// IupacName keeps its spaces.
TEST(Composition, EntriesKeepTheirOrderAndTexts) {
    auto doc = vm::SdsRoot::from_json_text(R"({"Composition":{"CompositionAndConcentration":[
        {"SubstanceIdentifiers":{"SubstanceIdentity":{"CASno":{"FullText":"64-17-5, 7732-18-5"}}}},
        {"SubstanceIdentifiers":{"SubstanceNames":{"IupacName":" water "}}},
        {}]}})");
    ASSERT_TRUE(doc.ok()) << doc.error();
    // A reference into the parsed document, valid while doc lives; this holds because both sit in
    // the same test body.
    const auto& list = doc->Composition->CompositionAndConcentration;
    ASSERT_TRUE(list.has_value());
    // The size check guards the three indexed reads below.
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].SubstanceIdentifiers->SubstanceIdentity->CASno->FullText,
              std::vector<std::string>{"64-17-5, 7732-18-5"});
    EXPECT_EQ((*list)[1].SubstanceIdentifiers->SubstanceNames->IupacName, " water ");
    // An empty entry object yields an entry with no SubstanceIdentifiers; it is not dropped from
    // the list.
    EXPECT_FALSE((*list)[2].SubstanceIdentifiers.has_value());
}
