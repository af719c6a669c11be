// Section 12: ecological information.
#include <gtest/gtest.h>

#include <set>

#include "model_test_util.hpp"

using namespace model_test;

namespace {

// These are the full registered type names. Each one is the type argument of a read case, and each
// must equal a kFieldCounts row and the name that appears in "expected struct …" messages.
const char* ENTRY = "EcologicalInformation";
const char* ECOTOX = "EcologicalInformationEcotoxicologicalInformation";
const char* ACUTE = "EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicity";
const char* CHRONIC = "EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicity";
const char* ACUTE_RESULT = "EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicityResult";
const char* TEST_INFO = "EcotoxicityTestInfo";
const char* PERSIST = "EcologicalInformationPersistenceDegradability";
const char* BIOACC = "EcologicalInformationBioaccumulation";
const char* BCF = "EcologicalInformationBioaccumulationBioconcentrationFactor";
const char* MOBILITY = "EcologicalInformationMobility";
const char* ADSORPTION = "EcologicalInformationMobilityAdsorptionCoefficient";
const char* OZONE = "EcologicalInformationHazardousOzoneLayer";

// No field of section 12 is lenient: a short array names its own length.
const std::pair<const char*, std::size_t> kFieldCounts[] = {
    {"EcologicalInformation", 9},
    {"EcologicalInformationBioaccumulation", 5},
    {"EcologicalInformationBioaccumulationBioconcentrationFactor", 2},
    {"EcologicalInformationEcotoxicologicalInformation", 2},
    {"EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicity", 4},
    {"EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicityResult", 4},
    {"EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicity", 4},
    {"EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicityResult", 4},
    {"EcologicalInformationHazardousOzoneLayer", 5},
    {"EcologicalInformationMobility", 4},
    {"EcologicalInformationMobilityAdsorptionCoefficient", 2},
    {"EcologicalInformationPersistenceDegradability", 4},
    {"EcotoxicityTestInfo", 10},
};

}  // namespace

// For each row, every length from 0 up to one less than the field count must fail with that exact
// length in the message, and an all-null array of exactly the field count must read to an empty
// record printed as "{}". For example, the adsorption row with 2 fields gives failing cases for
// lengths 0 and 1 and a passing case for nulls(2).
TEST(Ecological, ArrayFormLengths) {
    std::set<std::string> listed;
    for (const auto& [type, fields] : kFieldCounts) {
        listed.insert(type);
        // The plural "elements" is fixed here. This is correct only because every row has at least
        // 2 fields; a one-field type prints "element".
        std::string with = std::string("struct ") + type + " with " + std::to_string(fields) + " elements";
        std::vector<ReadCase> cases;
        for (std::size_t given = 0; given < fields; ++given)
            cases.push_back({type, nulls(given), Both, "!invalid length " + std::to_string(given) + ", expected " + with});
        // A full-length array of nulls leaves every optional field absent, so the record prints as
        // "{}".
        cases.push_back({type, nulls(fields), Both, "{}"});
        run_read_cases(cases);
    }
    // Any registered type whose name starts with either prefix must have a length row. Adding a
    // section 12 type without a row fails this check.
    for (const auto& t : veltrane::model::registry()) {
        if (t.name.starts_with("Ecolog") || t.name.starts_with("Ecotox")) {
            EXPECT_TRUE(listed.count(std::string(t.name))) << "no length row for " << t.name;
        }
    }
}

// The array form assigns elements to fields in declaration order. For the ten-element test info,
// position 7 is Dose/Concentration and the trailing null leaves the last field absent. Output keys
// come out in byte order, not input order. Arrays that are too long fail differently by route: the
// text route says "trailing characters" or "trailing comma", and the in-memory route says "invalid
// length N, expected fewer elements in array".
TEST(Ecological, ArrayFormsReadByPosition) {
    // The adsorption case with one object shows that a lone object in an array is still a
    // one-element array form, not the map form. It fails on length. The case's Japanese string is
    // only sample text.
    run_read_cases({
        {TEST_INFO, R"(["m","OECD 203","GLP","Daphnia","48 h","EC50",4.6,"mg/L","ref",null])", Both,
         R"({"Dose/Concentration":4.6,"GLP":"GLP","Method":"m","Result":"EC50","Species":"Daphnia","TestDuration":"48 h","TestGuidline":"OECD 203","TestReference":"ref","Unit":"mg/L"})"},
        {TEST_INFO, R"([null,null,null,null,null,null,"4.6",null,null,null])", Both,
         R"(!invalid type: string "4.6", expected f64)"},
        {TEST_INFO, R"(["a","b","c","d","e","f"])", Both,
         "!invalid length 6, expected struct EcotoxicityTestInfo with 10 elements"},
        {TEST_INFO, nulls(11), Text, "!trailing characters"},
        {TEST_INFO, "[null,null,null,null,null,null,null,null,null,null,]", Text, "!trailing comma"},
        {TEST_INFO, nulls(11), Memory, "!invalid length 11, expected fewer elements in array"},
        {ACUTE, R"(["区分1","r"])", Both,
         "!invalid length 2, expected struct EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicity with 4 elements"},
        {ACUTE_RESULT, R"([{"Species":"fish"},"LC50",null,null])", Both,
         R"({"ValueType":"LC50","ecotoxicityTestInfo":{"Species":"fish"}})"},
        {OZONE, R"([null,null,"true",null,null])", Both, R"(!invalid type: string "true", expected a boolean)"},
        {OZONE, R"([null,null,null,"0.05",null])", Both, R"(!invalid type: string "0.05", expected f64)"},
        {OZONE, R"(["区分1","r",true,0.05,null])", Both,
         R"({"AnnexMontrealProtocol":true,"Category":"区分1","OzoneDepletionPotential":0.05,"Rationale":"r"})"},
        {OZONE, nulls(6), Memory, "!invalid length 6, expected fewer elements in array"},
        {ADSORPTION, "[null,null]", Both, "{}"},
        {ADSORPTION, R"([{"Unit":"L/kg"}])", Both,
         "!invalid length 1, expected struct EcologicalInformationMobilityAdsorptionCoefficient with 2 elements"},
        {BCF, R"([{"Unit":"L/kg"}])", Both,
         "!invalid length 1, expected struct EcologicalInformationBioaccumulationBioconcentrationFactor with 2 elements"},
        {ENTRY, nulls(10), Text, "!trailing characters"},
        {ENTRY, nulls(10), Memory, "!invalid length 10, expected fewer elements in array"},
    });
}

// Every field here is strict. Strings never become numbers or booleans, the integer 1 is not a
// boolean, a sequence is not a string, and a string is not a nested record. An integer read into
// an f64 field prints with ".0". Empty strings survive the read. Result lists must be sequences:
// an empty list is kept, but a null element is rejected.
TEST(Ecological, FieldKinds) {
    // The last case shows that an error four levels deep surfaces with the innermost message
    // alone.
    run_read_cases({
        {BIOACC, R"({"LogKoW":3})", Both, R"({"LogKoW":3.0})"},
        {BIOACC, R"({"LogKoW":"3.2"})", Both, R"(!invalid type: string "3.2", expected f64)"},
        {BIOACC, R"({"Bioaccumulation":["低い"]})", Both, "!invalid type: sequence, expected a string"},
        {ENTRY, R"({"Bioaccumulation":"低い"})", Both,
         R"(!invalid type: string "低い", expected struct EcologicalInformationBioaccumulation)"},
        {PERSIST, R"({"RapidDegradability":"true"})", Both, R"(!invalid type: string "true", expected a boolean)"},
        {PERSIST, R"({"RapidDegradability":1})", Both, "!invalid type: integer `1`, expected a boolean"},
        {PERSIST, R"({"RapidDegradability":false})", Both, R"({"RapidDegradability":false})"},
        {OZONE, R"({"AnnexMontrealProtocol":false,"OzoneDepletionPotential":0})", Both,
         R"({"AnnexMontrealProtocol":false,"OzoneDepletionPotential":0.0})"},
        {OZONE, R"({"OzoneDepletionPotential":"0.1"})", Both, R"(!invalid type: string "0.1", expected f64)"},
        {OZONE, R"({"Category":["a"]})", Both, "!invalid type: sequence, expected a string"},
        {ENTRY, R"({"AdditionalEcotoxInformation":["a","b"]})", Both, "!invalid type: sequence, expected a string"},
        {ENTRY, R"({"CompositionType":""})", Both, R"({"CompositionType":""})"},
        {ENTRY, R"({"Mobility":"高い"})", Both, R"(!invalid type: string "高い", expected struct EcologicalInformationMobility)"},
        {ECOTOX, R"({"AquaticAcuteToxicity":"区分1"})", Both,
         R"(!invalid type: string "区分1", expected struct EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicity)"},
        {ACUTE, R"({"Result":{}})", Both, "!invalid type: map, expected a sequence"},
        {ACUTE, R"({"Result":[]})", Both, R"({"Result":[]})"},
        {ACUTE, R"({"Result":[null]})", Both,
         "!invalid type: null, expected struct EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicityResult"},
        {CHRONIC, R"({"Result":[null]})", Both,
         "!invalid type: null, expected struct EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicityResult"},
        {ACUTE_RESULT, R"({"ecotoxicityTestInfo":"OECD 203"})", Both,
         R"(!invalid type: string "OECD 203", expected struct EcotoxicityTestInfo)"},
        {TEST_INFO, R"({"GLP":true})", Both, "!invalid type: boolean `true`, expected a string"},
        {TEST_INFO, R"({"Dose/Concentration":"10 mg/L"})", Both, R"(!invalid type: string "10 mg/L", expected f64)"},
        {TEST_INFO, R"({"Dose/Concentration":[1]})", Both, "!invalid type: sequence, expected f64"},
        {TEST_INFO, R"({"Method":["a"]})", Both, "!invalid type: sequence, expected a string"},
        {TEST_INFO, R"({"Method":""})", Both, R"({"Method":""})"},
        {MOBILITY, R"({"AdsorptionCoefficient":{"KoC":"1 L/kg"}})", Both,
         R"(!invalid type: string "1 L/kg", expected struct NumericRangeWithUnitAndQualifier)"},
        {ENTRY, R"({"EcotoxicologicalInformation":{"AquaticChronicToxicity":{"Result":[{"ecotoxicityTestInfo":{"Dose/Concentration":"x"}}]}}})",
         Both, R"(!invalid type: string "x", expected f64)"},
    });
}

// Keys must match byte for byte and case-sensitively. The key spelt "TestGuidline" and the
// lower-case "ecotoxicityTestInfo" are the real keys, so the likely-looking alternatives are
// ignored as unknown keys and the result is "{}". The escape "\/" decodes to "/" before matching.
// Keys that belong to a different record, such as LogKoW on the entry, are dropped silently.
TEST(Ecological, KeysAsSpelt) {
    // On the text route, a key that appears twice is an error even when the first value is null.
    // The in-memory route keeps the last value, which gives "LC50" in the final case.
    run_read_cases({
        {TEST_INFO, R"({"TestGuideline":"OECD 203"})", Both, "{}"},
        {TEST_INFO, R"({"TestGuidline":"OECD 203"})", Both, R"({"TestGuidline":"OECD 203"})"},
        {TEST_INFO, R"({"DoseConcentration":1,"Dose / Concentration":2,"dose/concentration":3})", Both, "{}"},
        {TEST_INFO, R"({"Dose\/Concentration":10})", Both, R"({"Dose/Concentration":10.0})"},
        {ACUTE_RESULT, R"({"EcotoxicityTestInfo":{"Method":"m"}})", Both, "{}"},
        {ACUTE_RESULT, R"({"ecotoxicityTestInfo":{"Method":"m"}})", Both, R"({"ecotoxicityTestInfo":{"Method":"m"}})"},
        {ADSORPTION, R"({"Koc":{},"KOC":{},"kd":{}})", Both, "{}"},
        {BIOACC, R"({"LogKow":1,"logKoW":2})", Both, "{}"},
        {ENTRY, R"({"LogKoW":3,"BiologicalDegradability":"x"})", Both, "{}"},
        {MOBILITY, R"({"Mobility":"高い"})", Both, R"({"Mobility":"高い"})"},
        {ENTRY, R"({"Mobility":null,"Mobility":{}})", Text, "!duplicate field `Mobility`"},
        {ADSORPTION, R"({"Kd":null,"Kd":{}})", Text, "!duplicate field `Kd`"},
        {TEST_INFO, R"({"GLP":null,"GLP":"yes"})", Text, "!duplicate field `GLP`"},
        {ACUTE_RESULT, R"({"ValueType":null,"ValueType":"LC50"})", Text, "!duplicate field `ValueType`"},
        {ACUTE_RESULT, R"({"ValueType":null,"ValueType":"LC50"})", Memory, R"({"ValueType":"LC50"})"},
    });
}

// When two fields are bad, the text route reports the first one in the text. The in-memory route
// reports the first one in byte order: "AdditionalInfo" sorts before "CompositionType", and
// "ValueType" sorts before "ecotoxicityTestInfo" because 'V' is 0x56 and 'e' is 0x65.
TEST(Ecological, FirstBadFieldByRoute) {
    run_read_cases({
        {ENTRY, R"({"CompositionType":5,"AdditionalInfo":"x"})", Memory,
         R"(!invalid type: string "x", expected struct AdditionalInfo)"},
        {ENTRY, R"({"CompositionType":5,"AdditionalInfo":"x"})", Text, "!invalid type: integer `5`, expected a string"},
        {ACUTE_RESULT, R"({"ValueType":5,"AdditionalInfo":"x"})", Memory,
         R"(!invalid type: string "x", expected struct AdditionalInfo)"},
        {ACUTE_RESULT, R"({"ValueType":5,"AdditionalInfo":"x"})", Text, "!invalid type: integer `5`, expected a string"},
        {ACUTE_RESULT, R"({"ecotoxicityTestInfo":5,"ValueType":6})", Memory, "!invalid type: integer `6`, expected a string"},
        {OZONE, R"({"Rationale":1,"AnnexMontrealProtocol":2})", Memory, "!invalid type: integer `2`, expected a boolean"},
        {OZONE, R"({"Rationale":1,"AnnexMontrealProtocol":2})", Text, "!invalid type: integer `1`, expected a string"},
    });
}

// Integers widen to f64 and print with ".0". Negative zero keeps its sign. 1e-400 underflows to
// 0.0, while 1e400 overflows and is rejected as out of range.
TEST(Ecological, Numbers) {
    run_read_cases({
        {TEST_INFO, R"({"Dose/Concentration":25})", Both, R"({"Dose/Concentration":25.0})"},
        {TEST_INFO, R"({"Dose/Concentration":-0})", Both, R"({"Dose/Concentration":-0.0})"},
        {TEST_INFO, R"({"Dose/Concentration":1e-400})", Both, R"({"Dose/Concentration":0.0})"},
        {TEST_INFO, R"({"Dose/Concentration":1e400})", Both, "!number out of range"},
        {BIOACC, R"({"LogKoW":-0.31})", Both, R"({"LogKoW":-0.31})"},
        {OZONE, R"({"OzoneDepletionPotential":1})", Both, R"({"OzoneDepletionPotential":1.0})"},
    });
}

// Printed, false and zero survive the pruning while a record left empty goes.
TEST(Ecological, PrintedDocumentKeepsFalseAndZero) {
    // Printing prunes empty values. The empty Koc object empties AdsorptionCoefficient and then
    // Mobility, so all three vanish. The blank Category " " is dropped, and the trailing empty
    // entry leaves the array. The false and 0 values stay.
    auto doc = veltrane::model::SdsRoot::from_json_text(
        R"({"EcologicalInformation":[{"Mobility":{"AdsorptionCoefficient":{"Koc":{}}},
            "HazardousOzoneLayer":{"AnnexMontrealProtocol":false,"OzoneDepletionPotential":0,"Category":" "}},{}]})");
    // ASSERT stops the test on a failed read, so the dereference below only runs on a valid
    // document.
    ASSERT_TRUE(doc.ok()) << doc.error();
    // The printed output uses two-space indentation, and the zero is written as 0.0 even though
    // the input had the integer 0.
    EXPECT_EQ(veltrane::model::print_document(*doc),
              "{\n"
              "  \"EcologicalInformation\": [\n"
              "    {\n"
              "      \"HazardousOzoneLayer\": {\n"
              "        \"AnnexMontrealProtocol\": false,\n"
              "        \"OzoneDepletionPotential\": 0.0\n"
              "      }\n"
              "    }\n"
              "  ]\n"
              "}");
    // LogKoW is a bioaccumulation key, not an entry key, so it is ignored. Both entries are then
    // empty, the array is dropped, and the whole document prints as "{}".
    auto empty = veltrane::model::SdsRoot::from_json_text(R"({"EcologicalInformation":[{},{"LogKoW":3}]})");
    ASSERT_TRUE(empty.ok()) << empty.error();
    EXPECT_EQ(veltrane::model::print_document(*empty), "{}");
}

// The test hands the section 12 golden sample to the shared round-trip helper.
TEST(Golden, EcologicalInformationRoundTrip) { expect_golden_round_trip("golden/ecological.json"); }
