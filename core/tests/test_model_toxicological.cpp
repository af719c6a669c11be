// Section 11: toxicological information.
#include <gtest/gtest.h>

#include <set>

#include "model_test_util.hpp"

using namespace model_test;

namespace {

// Registry names used as the type column of the read cases below.
const char* ENTRY = "ToxicologicalInformation";
const char* TEST_INFO = "ToxicityTestInfo";
const char* ACUTE = "ToxicologicalInformationAcuteToxicity";
const char* ROUTE = "ToxicologicalInformationAcuteToxicityExposureRoute";
const char* ROUTE_RESULT = "ToxicologicalInformationAcuteToxicityExposureRouteResult";
const char* ATE = "ToxicologicalInformationAcuteToxicityExposureRouteResultAte";
const char* SKIN = "ToxicologicalInformationSkinCorrosionIrritation";
const char* SKIN_RESULT = "ToxicologicalInformationSkinCorrosionIrritationResult";
const char* RESP = "ToxicologicalInformationRespiratorySensitisation";
const char* GERM_RESULT = "ToxicologicalInformationGermCellMutagenicityResult";
const char* ASP_RESULT = "ToxicologicalInformationAspirationHazardResult";
const char* CARC = "ToxicologicalInformationCarcinogenicity";
const char* EVAL = "ToxicologicalInformationCarcinogenicityEvaluationOrganization";
const char* REPRO = "ToxicologicalInformationReproductiveToxicity";
const char* REPRO_RESULT = "ToxicologicalInformationReproductiveToxicityResult";
const char* SE = "ToxicologicalInformationSpecificTargetOrganSE";
const char* RE = "ToxicologicalInformationSpecificTargetOrganRE";
const char* SE_DATA = "ToxicologicalInformationSpecificTargetOrganSEResultSTOTData";
const char* RE_DATA = "ToxicologicalInformationSpecificTargetOrganREResultSTOTData";

// One row per section-11 type, driving the exact length messages in ArrayFormLengths.
struct LengthRow {
    const char* type;
    // Number of positions in the array form; each row here has at least two, so the message is
    // always plural.
    std::size_t fields;
    std::size_t lenient;  // the position that may be missing, or the field count for none
};

// Only "FullText" of the observed-data records is lenient in section 11.
const LengthRow kLengths[] = {
    {"ToxicityTestInfo", 13, 13},
    {"ToxicologicalInformation", 14, 14},
    {"ToxicologicalInformationAcuteToxicity", 2, 2},
    {"ToxicologicalInformationAcuteToxicityExposureRoute", 5, 5},
    {"ToxicologicalInformationAcuteToxicityExposureRouteResult", 4, 4},
    {"ToxicologicalInformationAcuteToxicityExposureRouteResultAte", 2, 2},
    {"ToxicologicalInformationAspirationHazard", 4, 4},
    {"ToxicologicalInformationAspirationHazardResult", 4, 4},
    {"ToxicologicalInformationCarcinogenicity", 5, 5},
    {"ToxicologicalInformationCarcinogenicityEvaluationOrganization", 4, 4},
    {"ToxicologicalInformationCarcinogenicityResult", 3, 3},
    {"ToxicologicalInformationEyeDamageOrIrritation", 4, 4},
    {"ToxicologicalInformationEyeDamageOrIrritationResult", 3, 3},
    {"ToxicologicalInformationGermCellMutagenicity", 4, 4},
    {"ToxicologicalInformationGermCellMutagenicityResult", 3, 3},
    {"ToxicologicalInformationReproductiveToxicity", 7, 7},
    {"ToxicologicalInformationReproductiveToxicityResult", 3, 3},
    {"ToxicologicalInformationRespiratorySensitisation", 4, 4},
    {"ToxicologicalInformationRespiratorySensitisationResult", 3, 3},
    {"ToxicologicalInformationSkinCorrosionIrritation", 4, 4},
    {"ToxicologicalInformationSkinCorrosionIrritationResult", 3, 3},
    {"ToxicologicalInformationSkinSensitisation", 4, 4},
    {"ToxicologicalInformationSkinSensitisationResult", 3, 3},
    {"ToxicologicalInformationSpecificTargetOrganRE", 5, 5},
    {"ToxicologicalInformationSpecificTargetOrganREResult", 3, 3},
    {"ToxicologicalInformationSpecificTargetOrganREResultSTOTData", 5, 3},
    {"ToxicologicalInformationSpecificTargetOrganSE", 5, 5},
    {"ToxicologicalInformationSpecificTargetOrganSEResult", 3, 3},
    {"ToxicologicalInformationSpecificTargetOrganSEResultSTOTData", 5, 3},
};

}  // namespace

// For each row, every all-null array shorter than the field count must fail naming the first
// required position still missing. The array of full length must read as empty on both routes.
// Afterwards the registry is scanned so that a new section-11 type without a row fails the test.
TEST(Toxicological, ArrayFormLengths) {
    std::set<std::string> listed;
    for (const auto& row : kLengths) {
        listed.insert(row.type);
        // Written out in the plural, which holds because every row has at least two fields.
        std::string with = std::string("struct ") + row.type + " with " + std::to_string(row.fields) + " elements";
        std::vector<ReadCase> cases;
        for (std::size_t given = 0; given < row.fields; ++given) {
            // Handles at most one lenient position. For the STOTData rows (5 fields, lenient 3),
            // given 0 to 2 report 0 to 2; given 3 reports 4, since FullText may be missing and
            // ResultEvaluation may not; given 4 reports 4. A row whose lenient value equals its
            // field count never matches, because `given` stays below it.
            std::size_t position = given == row.lenient ? given + 1 : given;
            cases.push_back({row.type, nulls(given), Both,
                             "!invalid length " + std::to_string(position) + ", expected " + with});
        }
        // The array of full length, all null, reads as an empty object on both routes.
        cases.push_back({row.type, nulls(row.fields), Both, "{}"});
        run_read_cases(cases);
    }
    for (const auto& t : veltrane::model::registry()) {
        // The prefix covers both the ToxicologicalInformation types and ToxicityTestInfo, so all
        // 29 rows are required.
        if (t.name.starts_with("Toxic")) {
            EXPECT_TRUE(listed.count(std::string(t.name))) << "no length row for " << t.name;
        }
    }
}

// Array forms map each element to the field at its position. The printed result omits nulls and
// sorts keys by byte, so "toxicityTestInfo" comes after "HumanExperience".
TEST(Toxicological, ArrayFormsReadByPosition) {
    // The first element of an aspiration result is the HumanExperience list, so the string "a"
    // there is refused as "expected a sequence". A FullText array drops empty strings and joins
    // the rest with a newline: ["a","","b"] gives "a\nb". Inside an entry, a class record given as
    // an array is read by position, so its first element must be a string and the map there fails.
    run_read_cases({
        {ROUTE_RESULT, R"([{"Method":"m"},[["LD50",null]],["h"],{"ItemName":"i"}])", Both,
         R"({"AdditionalInfo":{"ItemName":"i"},"Ate":[{"AteTypes":"LD50"}],"HumanExperience":["h"],"toxicityTestInfo":{"Method":"m"}})"},
        {ROUTE_RESULT, nulls(3), Both,
         "!invalid length 3, expected struct ToxicologicalInformationAcuteToxicityExposureRouteResult with 4 elements"},
        {ROUTE, R"(["経口","区分4",null,null,null])", Both, R"({"Category":"区分4","ExposureRouteName":"経口"})"},
        {ROUTE, R"(["経口","区分4",null,null,null,null])", Text, "!trailing characters"},
        {ROUTE, R"(["経口","区分4",null,null,null,null])", Memory, "!invalid length 6, expected fewer elements in array"},
        {ATE, R"(["LD50"])", Both,
         "!invalid length 1, expected struct ToxicologicalInformationAcuteToxicityExposureRouteResultAte with 2 elements"},
        {EVAL, R"(["IARC","Group 1",{"ItemName":"i"},"notes"])", Both,
         R"({"AdditionalInfo":{"ItemName":"i"},"EvaluationResults":"Group 1","ExplanatoryNotes":"notes","OrganizationName":"IARC"})"},
        {REPRO, R"(["1A","r","生殖","発生","授乳",null,null])", Both,
         R"({"Category":"1A","DevelopmentalEffects":"発生","Lactation":"授乳","Rationale":"r","ReproductiveEffects":"生殖"})"},
        {REPRO_RESULT, R"([null,["a"],null])", Both, R"({"HumanExperience":["a"]})"},
        {GERM_RESULT, R"(["マウス",null,null])", Both, R"({"Species":"マウス"})"},
        {ASP_RESULT, R"([[],5,"mm2/s",null])", Both, R"({"DynamicViscosity":5.0,"HumanExperience":[],"Unit":"mm2/s"})"},
        {ASP_RESULT, R"(["a",5,"mm2/s",null])", Both, R"(!invalid type: string "a", expected a sequence)"},
        // The observed data: a missing "FullText" is absent, "ResultEvaluation" is needed.
        {RE_DATA, R"([10,"mg/kg","肝臓","脂肪肝",null])", Both,
         R"({"Dose/Concentration":10.0,"FullText":"脂肪肝","OrganAffected":"肝臓","Unit":"mg/kg"})"},
        {RE_DATA, R"([10,"mg/kg","肝臓",["a","","b"],"陽性"])", Both,
         R"({"Dose/Concentration":10.0,"FullText":"a\nb","OrganAffected":"肝臓","ResultEvaluation":"陽性","Unit":"mg/kg"})"},
        {RE_DATA, nulls(6), Text, "!trailing characters"},
        {RE_DATA, nulls(6), Memory, "!invalid length 6, expected fewer elements in array"},
        // A class record wrapped in an array is read by position.
        {ENTRY, R"({"SpecificTargetOrganSE":[{"Category":"1"}]})", Both, "!invalid type: map, expected a string"},
        {ENTRY, R"({"SpecificTargetOrganRE":[{"Category":"1"}]})", Both, "!invalid type: map, expected a string"},
        {ENTRY, nulls(15), Text, "!trailing characters"},
        {ENTRY, nulls(15), Memory, "!invalid length 15, expected fewer elements in array"},
        {TEST_INFO, R"(["m","g","GLP","rat","male","14 d","4 h","once",2000,"mg/kg","LD50","ref",null])", Both,
         R"({"Dose/Concentration":2000.0,"ExposureFrequency":"once","ExposureTime":"4 h","GLP":"GLP","Gender":"male","Method":"m","Result":"LD50","Species":"rat","TestDuration":"14 d","TestGuidline":"g","TestReference":"ref","Unit":"mg/kg"})"},
        {TEST_INFO, nulls(14), Text, "!trailing characters"},
        {TEST_INFO, nulls(14), Memory, "!invalid length 14, expected fewer elements in array"},
    });
}

// Pins each field's kind. String fields refuse booleans, numbers and arrays. List fields refuse a
// lone scalar or map and any null element. Struct fields refuse scalars, and number fields refuse
// strings. FullText alone takes a string, an array of strings, or null.
TEST(Toxicological, FieldKinds) {
    // An empty FullText, or one whose strings are all empty, reads as absent, while blanks-only
    // text is kept as given. The last case shows that a wrong value several levels down fails the
    // whole entry with the innermost message.
    run_read_cases({
        {TEST_INFO, R"({"Dose/Concentration":"10 mg/kg"})", Both, R"(!invalid type: string "10 mg/kg", expected f64)"},
        {TEST_INFO, R"({"GLP":true})", Both, "!invalid type: boolean `true`, expected a string"},
        {TEST_INFO, R"({"GLP":false})", Both, "!invalid type: boolean `false`, expected a string"},
        {TEST_INFO, R"({"GLP":"yes"})", Both, R"({"GLP":"yes"})"},
        {TEST_INFO, R"({"Species":["rat","mouse"]})", Both, "!invalid type: sequence, expected a string"},
        {SKIN_RESULT, R"({"HumanExperience":"刺激あり"})", Both, R"(!invalid type: string "刺激あり", expected a sequence)"},
        {SKIN_RESULT, R"({"HumanExperience":[null]})", Both, "!invalid type: null, expected a string"},
        {SKIN_RESULT, R"({"HumanExperience":["",3]})", Both, "!invalid type: integer `3`, expected a string"},
        {SKIN_RESULT, R"({"HumanExperience":["","a"]})", Both, R"({"HumanExperience":["","a"]})"},
        {SKIN_RESULT, R"({"toxicityTestInfo":"OECD 404"})", Both,
         R"(!invalid type: string "OECD 404", expected struct ToxicityTestInfo)"},
        {SKIN, R"({"Result":{}})", Both, "!invalid type: map, expected a sequence"},
        {SKIN, R"({"Result":[{}]})", Both, R"({"Result":[{}]})"},
        {SKIN, R"({"Result":[null]})", Both,
         "!invalid type: null, expected struct ToxicologicalInformationSkinCorrosionIrritationResult"},
        {RESP, R"({"Result":[null]})", Both,
         "!invalid type: null, expected struct ToxicologicalInformationRespiratorySensitisationResult"},
        {RESP, R"({"Rationale":2})", Both, "!invalid type: integer `2`, expected a string"},
        {ACUTE, R"({"ExposureRoute":{"ExposureRouteName":"経口"}})", Both, "!invalid type: map, expected a sequence"},
        {ACUTE, R"({"ExposureRoute":[]})", Both, R"({"ExposureRoute":[]})"},
        {ROUTE_RESULT, R"({"Ate":[null]})", Both,
         "!invalid type: null, expected struct ToxicologicalInformationAcuteToxicityExposureRouteResultAte"},
        {ATE, R"({"NumericRangeWithUnitAndQualifier":"300 mg/kg"})", Both,
         R"(!invalid type: string "300 mg/kg", expected struct NumericRangeWithUnitAndQualifier)"},
        {ATE, R"({"AteTypes":""})", Both, R"({"AteTypes":""})"},
        {CARC, R"({"EvaluationOrganization":{"OrganizationName":"IARC"}})", Both, "!invalid type: map, expected a sequence"},
        {CARC, R"({"Result":[null]})", Both, "!invalid type: null, expected struct ToxicologicalInformationCarcinogenicityResult"},
        {REPRO, R"({"Lactation":true})", Both, "!invalid type: boolean `true`, expected a string"},
        {REPRO, R"({"DevelopmentalEffects":["a","b"]})", Both, "!invalid type: sequence, expected a string"},
        {REPRO, R"({"Category":"1B","Lactation":"授乳に対する影響"})", Both,
         R"({"Category":"1B","Lactation":"授乳に対する影響"})"},
        {SE, R"({"TargetOrgan":"肝臓"})", Both, R"(!invalid type: string "肝臓", expected a sequence)"},
        {SE, R"({"TargetOrgan":["","肝臓"]})", Both, R"({"TargetOrgan":["","肝臓"]})"},
        {SE, R"({"TargetOrgan":[null]})", Both, "!invalid type: null, expected a string"},
        {SE, R"({"Result":[null]})", Both, "!invalid type: null, expected struct ToxicologicalInformationSpecificTargetOrganSEResult"},
        {RE, R"({"Result":[{"STOTData":{}}]})", Both, "!invalid type: map, expected a sequence"},
        {RE, R"({"Result":[{"STOTData":[null]}]})", Both,
         "!invalid type: null, expected struct ToxicologicalInformationSpecificTargetOrganREResultSTOTData"},
        {SE_DATA, R"({"FullText":""})", Both, "{}"},
        {SE_DATA, R"({"FullText":"  "})", Both, R"({"FullText":"  "})"},
        {SE_DATA, R"({"FullText":["",""]})", Both, "{}"},
        {SE_DATA, R"({"FullText":[1]})", Both, "!invalid type: integer `1`, expected a string"},
        {SE_DATA, R"({"FullText":1})", Both, "!invalid type: integer `1`, expected a string, an array of strings, or null"},
        {SE_DATA, R"({"FullText":true})", Both,
         "!invalid type: boolean `true`, expected a string, an array of strings, or null"},
        {SE_DATA, R"({"FullText":{}})", Both, "!invalid type: map, expected a string, an array of strings, or null"},
        {SE_DATA, R"({"ResultEvaluation":5})", Both, "!invalid type: integer `5`, expected a string"},
        {SE_DATA, R"({"Dose/Concentration":true})", Both, "!invalid type: boolean `true`, expected f64"},
        {ENTRY, R"({"Carcinogenicity":4})", Both, "!invalid type: integer `4`, expected struct ToxicologicalInformationCarcinogenicity"},
        {ENTRY, R"({"ReproductiveToxicity":"区分1A"})", Both,
         R"(!invalid type: string "区分1A", expected struct ToxicologicalInformationReproductiveToxicity)"},
        {ENTRY, R"({"RespiratorySensitisation":"区分1"})", Both,
         R"(!invalid type: string "区分1", expected struct ToxicologicalInformationRespiratorySensitisation)"},
        {ENTRY, R"({"AdditionalToxicologicalInformation":["a","b"]})", Both, "!invalid type: sequence, expected a string"},
        {ENTRY, R"({"CompositionType":["a"]})", Both, "!invalid type: sequence, expected a string"},
        {ENTRY, R"({"CompositionType":""})", Both, R"({"CompositionType":""})"},
        {ENTRY, R"({"AcuteToxicity":"区分4"})", Both,
         R"(!invalid type: string "区分4", expected struct ToxicologicalInformationAcuteToxicity)"},
        {ENTRY, R"({"SubstanceIdentifiers":"ethanol"})", Both,
         R"(!invalid type: string "ethanol", expected struct SubstanceIdentifiers)"},
        // A fault at any depth fails the entry.
        {ENTRY, R"({"AcuteToxicity":{"ExposureRoute":[{"Result":[{"Ate":[{"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":"5"}}}]}]}]}})",
         Both, R"(!invalid type: string "5", expected f64)"},
    });
}

// Keys must match their schema spelling byte for byte, including "TestGuidline" and the lower-case
// "toxicityTestInfo". Near misses in case, spacing or punctuation are ignored, not rejected.
TEST(Toxicological, KeysAsSpelt) {
    // The JSON escape \/ decodes to a plain slash before the key is matched, so
    // "Dose\/Concentration" finds the field. A repeated key fails the text route even when its
    // first value is null; the in-memory route keeps the later value.
    run_read_cases({
        {TEST_INFO, R"({"TestGuideline":"OECD 401","TestGuidline":"OECD 402"})", Both, R"({"TestGuidline":"OECD 402"})"},
        {TEST_INFO, R"({"Dose/concentration":1,"DoseConcentration":2,"Dose / Concentration":3})", Both, "{}"},
        {TEST_INFO, R"({"Dose\/Concentration":3})", Both, R"({"Dose/Concentration":3.0})"},
        {SKIN_RESULT, R"({"ToxicityTestInfo":{"Method":"m"}})", Both, "{}"},
        {SKIN_RESULT, R"({"toxicityTestInfo":{"Method":"m"}})", Both, R"({"toxicityTestInfo":{"Method":"m"}})"},
        {ASP_RESULT, R"({"unit":"x","Unit":"mm2/s"})", Both, R"({"Unit":"mm2/s"})"},
        {SE, R"({"STOTData":[],"targetOrgan":["x"]})", Both, "{}"},
        {ENTRY, R"({"AdditionalInfo":{"ItemName":"x"},"compositionType":"y"})", Both, "{}"},
        {TEST_INFO, R"({"Method":null,"Method":"m"})", Text, "!duplicate field `Method`"},
        {ENTRY, R"({"CompositionType":null,"CompositionType":"x"})", Text, "!duplicate field `CompositionType`"},
        {ASP_RESULT, R"({"DynamicViscosity":null,"DynamicViscosity":1})", Text, "!duplicate field `DynamicViscosity`"},
        {ATE, R"({"AteTypes":null,"AteTypes":"LD50"})", Text, "!duplicate field `AteTypes`"},
        {ATE, R"({"AteTypes":null,"AteTypes":"LD50"})", Memory, R"({"AteTypes":"LD50"})"},
    });
}

// Two bad fields: the text route names the first in the text, the in-memory
// route the one whose key sorts first (capitals before lower case).
TEST(Toxicological, FirstBadFieldByRoute) {
    // Worked order for the in-memory route: 'H' (0x48) sorts before 't' (0x74), so HumanExperience
    // is checked first. Likewise AcuteToxicity comes before SkinSensitisation, Category before
    // Result, DevelopmentalEffects before Lactation, DynamicViscosity before Unit, and Method
    // before Unit.
    run_read_cases({
        {SKIN_RESULT, R"({"toxicityTestInfo":1,"HumanExperience":"x"})", Memory,
         R"(!invalid type: string "x", expected a sequence)"},
        {SKIN_RESULT, R"({"toxicityTestInfo":1,"HumanExperience":"x"})", Text,
         "!invalid type: integer `1`, expected struct ToxicityTestInfo"},
        {ENTRY, R"({"SkinSensitisation":1,"AcuteToxicity":2})", Memory,
         "!invalid type: integer `2`, expected struct ToxicologicalInformationAcuteToxicity"},
        {ENTRY, R"({"SkinSensitisation":1,"AcuteToxicity":2})", Text,
         "!invalid type: integer `1`, expected struct ToxicologicalInformationSkinSensitisation"},
        {CARC, R"({"Result":"x","Category":5})", Memory, "!invalid type: integer `5`, expected a string"},
        {CARC, R"({"Result":"x","Category":5})", Text, R"(!invalid type: string "x", expected a sequence)"},
        {REPRO, R"({"Lactation":1,"DevelopmentalEffects":2})", Memory, "!invalid type: integer `2`, expected a string"},
        {REPRO, R"({"Lactation":1,"DevelopmentalEffects":2})", Text, "!invalid type: integer `1`, expected a string"},
        {ASP_RESULT, R"({"Unit":1,"DynamicViscosity":"x"})", Memory, R"(!invalid type: string "x", expected f64)"},
        {ASP_RESULT, R"({"Unit":1,"DynamicViscosity":"x"})", Text, "!invalid type: integer `1`, expected a string"},
        {TEST_INFO, R"({"Unit":1,"Method":2})", Memory, "!invalid type: integer `2`, expected a string"},
        {TEST_INFO, R"({"Unit":1,"Method":2})", Text, "!invalid type: integer `1`, expected a string"},
    });
}

// Number fields read as f64. Integers print with ".0" and -0 keeps its sign. 1e-400 underflows to
// 0.0, while 1e400 fails as out of range. Large and small magnitudes print in exponent form, as
// 1e+16 and 2.5e-7. A numeric string is never converted.
TEST(Toxicological, Numbers) {
    run_read_cases({
        {TEST_INFO, R"({"Dose/Concentration":10})", Both, R"({"Dose/Concentration":10.0})"},
        {TEST_INFO, R"({"Dose/Concentration":-0})", Both, R"({"Dose/Concentration":-0.0})"},
        {TEST_INFO, R"({"Dose/Concentration":1e-400})", Both, R"({"Dose/Concentration":0.0})"},
        {TEST_INFO, R"({"Dose/Concentration":1e400})", Both, "!number out of range"},
        {TEST_INFO, R"({"Dose/Concentration":2.5e-7})", Both, R"({"Dose/Concentration":2.5e-7})"},
        {ASP_RESULT, R"({"DynamicViscosity":20})", Both, R"({"DynamicViscosity":20.0})"},
        {ASP_RESULT, R"({"DynamicViscosity":-1.5})", Both, R"({"DynamicViscosity":-1.5})"},
        {ASP_RESULT, R"({"DynamicViscosity":"20"})", Both, R"(!invalid type: string "20", expected f64)"},
        {SE_DATA, R"({"Dose/Concentration":1e16})", Both, R"({"Dose/Concentration":1e+16})"},
    });
}

// The lists of the document keep their entries in order; a null entry fails the list.
TEST(Toxicological, DocumentList) {
    // A whole-document input and its printed result, or its error prefixed with "!".
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"ToxicologicalInformation":[{"CompositionType":"a"},{"CompositionType":"b"}]})",
         R"({"ToxicologicalInformation":[{"CompositionType":"a"},{"CompositionType":"b"}]})"},
        {R"({"ToxicologicalInformation":[{"CompositionType":"a"},null]})",
         "!invalid type: null, expected struct ToxicologicalInformation at line 1 column 57"},
        {R"({"ToxicologicalInformation":{"CompositionType":"a"}})",
         "!invalid type: map, expected a sequence at line 1 column 28"},
        {R"({"ToxicologicalInformation":[[]]})",
         "!invalid length 0, expected struct ToxicologicalInformation with 14 elements"},
    };
    for (const auto& c : cases) {
        auto r = veltrane::model::SdsRoot::from_json_text(c.input);
        // Only an expected text that holds " at line " is compared with the error's position. All
        // other errors have the position stripped, as in the wrapped-array case, whose message
        // carries no position here.
        bool positioned = c.expected.find(" at line ") != std::string::npos;
        // On success the document is printed compactly from its value form, which matches the
        // output of the single-type cases above.
        std::string got = r.ok() ? veltrane::json::print_compact(veltrane::model::SdsRoot::to_json_value(*r))
                                 : "!" + (positioned ? r.error() : strip_position(r.error()));
        EXPECT_EQ(got, c.expected) << c.input;
    }
}

// Reads the golden file and checks that the section survives a full read and write unchanged.
TEST(Golden, ToxicologicalInformationRoundTrip) { expect_golden_round_trip("golden/toxicological.json"); }
