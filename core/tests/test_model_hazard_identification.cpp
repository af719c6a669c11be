// Section 2: classification, labelling, hazard and precautionary statements.
#include <gtest/gtest.h>

#include "json/printer.hpp"
#include "model/document.hpp"
#include "model_test_util.hpp"

using namespace model_test;
namespace vm = veltrane::model;

namespace {

// Type names given as the first field of each ReadCase; the same spellings appear inside the
// expected "expected struct ..." messages, so renaming a model type means changing both the
// constant and every message that quotes it.
const char* HAZ = "HazardIdentification";
const char* CLASS = "HazardIdentificationClassification";
const char* PHYS = "HazardIdentificationClassificationPhysicochemicalEffect";
const char* HEALTH = "HazardIdentificationClassificationHealthEffect";
const char* REPRO = "HazardIdentificationClassificationHealthEffectReproductiveToxicity";
const char* SE = "HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE";
const char* RE = "HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE";
const char* LABEL = "HazardIdentificationHazardLabelling";
const char* HSTMT = "HazardIdentificationHazardLabellingHazardStatement";
const char* OTHER = "HazardIdentificationHazardLabellingOtherHazardsInfo";
const char* PREC = "HazardIdentificationHazardLabellingPrecautionaryStatements";
const char* OVERVIEW = "HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview";

// Builds a JSON array of n nulls for the array-form length checks, where every position is absent:
// nulls(3) gives "[null,null,null]" and nulls(0) gives "[]", because the comma is added only
// before elements after the first.
std::string nulls(int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += i ? ",null" : "null";
    return s + "]";
}

}  // namespace

// Sends the section's golden file through the shared round-trip helper; the cases below pin single
// reading rules one at a time.
TEST(Golden, HazardIdentificationRoundTrip) { expect_golden_round_trip("golden/hazard_identification.json"); }

// Section record rules: null members read as absent and print as nothing, while a present empty
// object stays. Keys with the wrong case, such as "classification", are skipped rather than
// rejected. A repeated key fails on the text route, but in memory the later value wins. The array
// form needs exactly three positions: two is too short, and four is trailing text on the text
// route but a counted surplus in memory.
TEST(HazardIdentification, SectionAndClassification) {
    // In the classification's array form the third position is the environmental effect, as the
    // bare-string error there shows. In the labelling array the first three positions are
    // pictogram list, signal word and statement list, followed by four more. On the text route,
    // column 19 in {"Classification":5} is the 5 itself, the last character of the offending
    // value.
    run_read_cases({
        {HAZ, "{}", Both, "{}"},
        {HAZ, "null", Both, "!invalid type: null, expected struct HazardIdentification"},
        {HAZ, R"({"Classification":null})", Both, "{}"},
        {HAZ, R"({"Classification":{}})", Both, R"({"Classification":{}})"},
        {HAZ, R"({"classification":{},"hazardLabelling":5})", Both, "{}"},
        {HAZ, R"({"Classification":{},"Classification":{}})", Text, "!duplicate field `Classification`"},
        {HAZ, R"({"Classification":{},"Classification":{"HealthEffect":{}}})", Memory,
         R"({"Classification":{"HealthEffect":{}}})"},
        {HAZ, nulls(3), Both, "{}"},
        {HAZ, nulls(2), Both, "!invalid length 2, expected struct HazardIdentification with 3 elements"},
        {HAZ, nulls(4), Text, "!trailing characters"},
        {HAZ, nulls(4), Memory, "!invalid length 4, expected fewer elements in array"},
        {CLASS, "[]", Both, "!invalid length 0, expected struct HazardIdentificationClassification with 4 elements"},
        {HAZ, R"({"Classification":5})", Text,
         "!invalid type: integer `5`, expected struct HazardIdentificationClassification at line 1 column 19"},
        {HAZ, R"({"Classification":5})", Memory,
         "!invalid type: integer `5`, expected struct HazardIdentificationClassification"},
        // An object-form parent may hold an array-form child and the reverse.
        {HAZ, R"([{"HealthEffect":{"Carcinogenicity":"区分1A"}},[["GHS02"],"危険",[],null,null,null,null],null])", Both,
         R"({"Classification":{"HealthEffect":{"Carcinogenicity":"区分1A"}},"HazardLabelling":{"HazardPictogram":["GHS02"],"HazardStatement":[],"SignalWord":"危険"}})"},
        {CLASS, R"([null,null,"区分1",null])", Both,
         R"(!invalid type: string "区分1", expected struct HazardIdentificationClassificationEnvironmentalEffect)"},
        {CLASS, R"({"PhysicochemicalEffect":"区分2"})", Both,
         R"(!invalid type: string "区分2", expected struct HazardIdentificationClassificationPhysicochemicalEffect)"},
        {CLASS, R"({"EnvironmentalEffect":[null,null,null]})", Both,
         "!invalid length 3, expected struct HazardIdentificationClassificationEnvironmentalEffect with 4 elements"},
    });
}

// Physicochemical classes bind only on exact key spellings: "explosives" and "Explosives "
// (trailing space) are skipped, and so is an unknown key with nested content. Strings are kept
// byte for byte, including "" and padded values. Output keys are sorted, so CorrosiveToMetals
// prints before OrganicPeroxides. With two bad members the text route reports the integer that
// comes first in the text, while memory reports the sequence under Explosives, which sorts before
// FlammableGases.
TEST(HazardIdentification, PhysicochemicalAndEnvironmentalClasses) {
    // The physicochemical array form takes 18 positions, and the environmental effect takes four,
    // the last being AdditionalInfo. A class value must be a string, so an object such as
    // {"Category":"1"} is refused.
    std::vector<ReadCase> cases = {
        {PHYS, R"({"FlammableLiquids":"区分2","explosives":"x","Explosives ":"y"})", Both,
         R"({"FlammableLiquids":"区分2"})"},
        {PHYS, R"({"UnknownClass":{"deep":[1,[2,{"x":null}]]}})", Both, "{}"},
        {PHYS, R"({"FlammableGases":1,"Explosives":[]})", Text, "!invalid type: integer `1`, expected a string"},
        {PHYS, R"({"FlammableGases":1,"Explosives":[]})", Memory, "!invalid type: sequence, expected a string"},
        {PHYS, R"({"OrganicPeroxides":""," CorrosiveToMetals":"x","CorrosiveToMetals":" 区分1 "})", Both,
         R"({"CorrosiveToMetals":" 区分1 ","OrganicPeroxides":""})"},
        {PHYS, nulls(17), Both,
         "!invalid length 17, expected struct HazardIdentificationClassificationPhysicochemicalEffect with 18 elements"},
        {PHYS, R"({"AdditionalInfo":"注記"})", Both, R"(!invalid type: string "注記", expected struct AdditionalInfo)"},
        {"HazardIdentificationClassificationEnvironmentalEffect",
         R"(["区分1","区分1","分類できない",["注"]])", Both,
         R"({"AdditionalInfo":{"ItemName":"注"},"AquaticToxicityAcute":"区分1","AquaticToxicityChronic":"区分1","HazardousOzoneLayer":"分類できない"})"},
        {"HazardIdentificationClassificationEnvironmentalEffect", R"({"HazardousOzoneLayer":{"Category":"1"}})", Both,
         "!invalid type: map, expected a string"},
    };
    // The schema's own spellings match; the other spellings are unknown keys.
    for (auto [spelt, other] : {std::pair{"OxidisingGases", "OxidizingGases"},
                                {"OxidisingLiquids", "OxidizingLiquids"},
                                {"OxidisingSolids", "OxidizingSolids"},
                                {"DesensitizedExplosives", "DesensitisedExplosives"},
                                {"SelfreactiveSubstancesAndMixtures", "SelfReactiveSubstancesAndMixtures"},
                                {"SelfheatingSubstancesAndMixtures", "SelfHeatingSubstancesAndMixtures"}}) {
        // Copies both spellings into std::string so they can be joined with +. For the first pair
        // the input is {"OxidisingGases":"区分1","OxidizingGases":"区分2"} and only the first key
        // survives.
        const std::string s = spelt, o = other;
        cases.push_back({PHYS, "{\"" + s + "\":\"区分1\",\"" + o + "\":\"区分2\"}", Both, "{\"" + s + "\":\"区分1\"}"});
    }
    run_read_cases(cases);
}

// Worked through the table below: nulls(12) and nulls(13) both stop short of position 14, so both
// report 14, the same as nulls(14). Only nulls(11) and nulls(15) report their real length, and
// only nulls(16) reads.
TEST(HazardIdentification, HealthEffectArrayLengths) {
    // The target organ lists (positions 12 and 13) may be missing; a short
    // array names the first missing position that is not one of them.
    const std::string len = ", expected struct HazardIdentificationClassificationHealthEffect with 16 elements";
    // The full array maps positions in order: oral, dermal, three inhalation kinds, skin, eye,
    // respiratory sensitisation, skin sensitisation, germ cell, carcinogenicity, reproductive
    // toxicity (a two-position [Category, Lactation] array), SE, RE, then aspiration. A single SE
    // object becomes a one-entry list. The RE list holds an entry in three-position array form. In
    // the object form, AdditionalInfo is not a reproductive-toxicity key and is dropped.
    run_read_cases({
        {HEALTH, nulls(11), Both, "!invalid length 11" + len},
        {HEALTH, nulls(12), Both, "!invalid length 14" + len},
        {HEALTH, nulls(13), Both, "!invalid length 14" + len},
        {HEALTH, nulls(14), Both, "!invalid length 14" + len},
        {HEALTH, nulls(15), Both, "!invalid length 15" + len},
        {HEALTH, nulls(16), Both, "{}"},
        {HEALTH,
         R"(["4","5","-","-","-","2","2A","-","1","1B","1A",["1A","授乳影響"],{"Category":"3"},[["1",["肝臓"],null]],"-",null])",
         Both,
         R"({"AcuteToxicityDermal":"5","AcuteToxicityInhalationDustOrMist":"-","AcuteToxicityInhalationGas":"-","AcuteToxicityInhalationVapour":"-","AcuteToxicityOral":"4","AspirationHazard":"-","Carcinogenicity":"1A","EyeDamageOrIrritation":"2A","GermCellMutagenicity":"1B","ReproductiveToxicity":{"Category":"1A","Lactation":"授乳影響"},"RespiratorySensitisation":"-","SkinCorrosionIrritation":"2","SkinSensitisation":"1","SpecificTargetOrganRE":[{"Category":"1","TargetOrgan":["肝臓"]}],"SpecificTargetOrganSE":[{"Category":"3"}]})"},
        {REPRO, R"(["1A"])", Both,
         "!invalid length 1, expected struct HazardIdentificationClassificationHealthEffectReproductiveToxicity with 2 elements"},
        {REPRO, R"(["1A","x","y"])", Text, "!trailing characters"},
        {REPRO, R"(["1A","x","y"])", Memory, "!invalid length 3, expected fewer elements in array"},
        {HEALTH, R"({"ReproductiveToxicity":"区分1A"})", Both,
         R"(!invalid type: string "区分1A", expected struct HazardIdentificationClassificationHealthEffectReproductiveToxicity)"},
        {REPRO, R"({"AdditionalInfo":{"ItemName":"x"},"Category":"区分2"})", Both, R"({"Category":"区分2"})"},
        {REPRO, R"({"Lactation":null,"Lactation":"x"})", Text, "!duplicate field `Lactation`"},
    });
}

// For SE and RE alike, a single entry object is read as a one-entry list, a list stays a list (an
// empty one included), and null means absent. A bare positional array is taken as the list itself,
// so its first element, a string, fails. A positional entry needs exactly three positions.
TEST(HazardIdentification, TargetOrganOneOrMany) {
    std::vector<ReadCase> cases;
    // Runs the same cases for both lists; only the key and the struct name quoted in the messages
    // differ.
    for (auto [key, type] : {std::pair{"SpecificTargetOrganSE", SE}, {"SpecificTargetOrganRE", RE}}) {
        const std::string k = key, t = type;
        // Wraps a value under the current key, so for SE in("[]") gives
        // {"SpecificTargetOrganSE":[]}. It captures k by reference and is only used within the
        // iteration that defines k.
        auto in = [&](const std::string& value) { return "{\"" + k + "\":" + value + "}"; };
        // The last case reads the entry type directly in memory with lower-case keys, which are
        // unknown there and leave {}. A TargetOrgan given as one string is refused, because it
        // must be a list of strings.
        std::vector<ReadCase> more = {
            {HEALTH, in(R"({"Category":"区分1","TargetOrgan":["肝臓"]})"), Both,
             in(R"([{"Category":"区分1","TargetOrgan":["肝臓"]}])")},
            {HEALTH, in(R"([{"Category":"区分1"},{"Category":"区分2"}])"), Both,
             in(R"([{"Category":"区分1"},{"Category":"区分2"}])")},
            {HEALTH, in("[]"), Both, in("[]")},
            {HEALTH, in("null"), Both, "{}"},
            {HEALTH, in("[{}]"), Both, in("[{}]")},
            {HEALTH, in(R"("区分1")"), Both, "!invalid type: string \"区分1\", expected struct " + t},
            {HEALTH, in("5"), Both, "!invalid type: integer `5`, expected struct " + t},
            {HEALTH, in("true"), Both, "!invalid type: boolean `true`, expected struct " + t},
            {HEALTH, in("[{},null]"), Both, "!invalid type: null, expected struct " + t},
            // One entry by position must stand inside an outer array.
            {HEALTH, in(R"(["区分1",["肝臓"],null])"), Both, "!invalid type: string \"区分1\", expected struct " + t},
            {HEALTH, in(R"([["区分1",["肝臓"],null]])"), Both, in(R"([{"Category":"区分1","TargetOrgan":["肝臓"]}])")},
            {HEALTH, in(R"([["区分1",["肝臓"]]])"), Both, "!invalid length 2, expected struct " + t + " with 3 elements"},
            // Entries are read from a value on both routes: a surplus element is
            // counted, not met as trailing text.
            {HEALTH, in(R"([["区分1",["肝臓"],null,null]])"), Both, "!invalid length 4, expected fewer elements in array"},
            {HEALTH, in(R"({"TargetOrgan":"肝臓"})"), Both, R"(!invalid type: string "肝臓", expected a sequence)"},
            {HEALTH, in(R"({"TargetOrgan":["肝臓",1]})"), Both, "!invalid type: integer `1`, expected a string"},
            {HEALTH, in(R"({"TargetOrgan":[""]})"), Both, in(R"([{"TargetOrgan":[""]}])")},
            {HEALTH, in(R"({"Category":5})"), Both, "!invalid type: integer `5`, expected a string"},
            // A repeated key inside an entry keeps its last value on both routes.
            {HEALTH, in(R"({"Category":"区分1","Category":"区分2"})"), Both, in(R"([{"Category":"区分2"}])")},
            {HEALTH, "{\"" + k + "\":null,\"" + k + "\":[]}", Text, "!duplicate field `" + k + "`"},
            {HEALTH, in(R"([{"Category":}])"), Text, "!expected value"},
            {type, R"({"category":"1","targetOrgan":[]})", Memory, "{}"},
        };
        // Appends this list's cases; the two lists add 44 cases in total.
        cases.insert(cases.end(), more.begin(), more.end());
    }
    // Both lists wrong: the text route reports the first in the text, the
    // in-memory route RE, whose key sorts first.
    const std::string both_bad = R"({"SpecificTargetOrganSE":"a","SpecificTargetOrganRE":"b"})";
    // The text route meets SE first. In memory, RE wins because 'R' sorts before 'S' in the keys'
    // byte order.
    cases.push_back({HEALTH, both_bad, Text, std::string("!invalid type: string \"a\", expected struct ") + SE});
    cases.push_back({HEALTH, both_bad, Memory, std::string("!invalid type: string \"b\", expected struct ") + RE});
    // On the text route the error stands just after the list's value.
    cases.push_back({HEALTH, R"({"SpecificTargetOrganSE":"x"})", Text,
                     std::string("!invalid type: string \"x\", expected struct ") + SE + " at line 1 column 28"});
    run_read_cases(cases);
}

// A pictogram must be a list of strings with no null entries. A signal word is one string, and an
// empty one is kept. Hazard statements form a list of statement records, each either an object or
// a two-position array. Codes such as 225 or " h225 " are kept as given, not checked or trimmed.
// The labelling array takes seven positions. With two bad members the text route reports
// SignalWord, which comes first in the text, while memory reports HazardPictogram, which sorts
// first.
TEST(HazardIdentification, LabellingMembers) {
    // Other-hazards-info reports length 1 for both [] and ["x"], so a missing first position is
    // not what is counted. Its full array puts FullText first. Its HealthEffect and
    // PhysicochemicalEffect members are strings, so objects fail. The emergency overview needs
    // three positions, and FullText is not one of its keys.
    run_read_cases({
        {LABEL, R"({"HazardPictogram":"GHS02"})", Both, R"(!invalid type: string "GHS02", expected a sequence)"},
        {LABEL, R"({"HazardPictogram":["GHS02","GHS07"]})", Both, R"({"HazardPictogram":["GHS02","GHS07"]})"},
        {LABEL, R"({"HazardPictogram":[]})", Both, R"({"HazardPictogram":[]})"},
        {LABEL, R"({"HazardPictogram":["GHS02",7]})", Both, "!invalid type: integer `7`, expected a string"},
        {LABEL, R"({"HazardPictogram":[null]})", Both, "!invalid type: null, expected a string"},
        {LABEL, R"({"SignalWord":""})", Both, R"({"SignalWord":""})"},
        {LABEL, R"({"SignalWord":null})", Both, "{}"},
        {LABEL, R"({"SignalWord":["危険"]})", Both, "!invalid type: sequence, expected a string"},
        {LABEL, R"({"SignalWord":null,"SignalWord":"危険"})", Text, "!duplicate field `SignalWord`"},
        {LABEL, R"({"HazardStatement":{"HazardStatementCode":"H225"}})", Both, "!invalid type: map, expected a sequence"},
        {LABEL, R"({"HazardStatement":[null]})", Both,
         "!invalid type: null, expected struct HazardIdentificationHazardLabellingHazardStatement"},
        {LABEL, R"({"HazardStatement":["H225"]})", Both,
         R"(!invalid type: string "H225", expected struct HazardIdentificationHazardLabellingHazardStatement)"},
        {LABEL, R"({"HazardStatement":[["H225"]]})", Both, R"({"HazardStatement":[{"HazardStatementCode":"H225"}]})"},
        {LABEL, R"({"HazardStatement":[[]]})", Both,
         "!invalid length 0, expected struct HazardIdentificationHazardLabellingHazardStatement with 2 elements"},
        {LABEL, R"({"HazardStatement":[["H225","a","b"]]})", Text, "!trailing characters"},
        {LABEL, R"({"HazardStatement":[["H225","a","b"]]})", Memory,
         "!invalid length 3, expected fewer elements in array"},
        {LABEL, R"({"HazardStatement":[]})", Both, R"({"HazardStatement":[]})"},
        // Every entry stays, repeated codes included, in input order.
        {LABEL,
         R"({"HazardStatement":[{"HazardStatementCode":"H225"},{"HazardStatementCode":"H319"},{},{"HazardStatementCode":"H225"}]})",
         Both,
         R"({"HazardStatement":[{"HazardStatementCode":"H225"},{"HazardStatementCode":"H319"},{},{"HazardStatementCode":"H225"}]})"},
        {HSTMT, R"({"HazardStatementCode":225})", Both, "!invalid type: integer `225`, expected a string"},
        {HSTMT, R"({"HazardStatementCode":"225"})", Both, R"({"HazardStatementCode":"225"})"},
        {HSTMT, R"({"HazardStatementCode":" h225 "})", Both, R"({"HazardStatementCode":" h225 "})"},
        {HSTMT, R"({"HazardStatementCode":"H225","HazardStatementCode":"H225"})", Text,
         "!duplicate field `HazardStatementCode`"},
        {LABEL, R"({"PrecautionaryStatements":"P210"})", Both,
         R"(!invalid type: string "P210", expected struct HazardIdentificationHazardLabellingPrecautionaryStatements)"},
        {LABEL, nulls(6), Both, "!invalid length 6, expected struct HazardIdentificationHazardLabelling with 7 elements"},
        {LABEL, nulls(7), Both, "{}"},
        {LABEL, nulls(8), Text, "!trailing characters"},
        {LABEL, nulls(8), Memory, "!invalid length 8, expected fewer elements in array"},
        {LABEL, R"({"hazardStatement":[1],"signalWord":2,"HazardPictograms":3})", Both, "{}"},
        {LABEL, R"("危険")", Both, R"(!invalid type: string "危険", expected struct HazardIdentificationHazardLabelling)"},
        // Two bad members: first in the text, or first in byte order of the keys.
        {LABEL, R"({"SignalWord":1,"HazardPictogram":"GHS02"})", Text, "!invalid type: integer `1`, expected a string"},
        {LABEL, R"({"SignalWord":1,"HazardPictogram":"GHS02"})", Memory,
         R"(!invalid type: string "GHS02", expected a sequence)"},
        {OTHER, "[]", Both, "!invalid length 1, expected struct HazardIdentificationHazardLabellingOtherHazardsInfo with 5 elements"},
        {OTHER, R"(["x"])", Both,
         "!invalid length 1, expected struct HazardIdentificationHazardLabellingOtherHazardsInfo with 5 elements"},
        {OTHER, R"(["x",null])", Both,
         "!invalid length 2, expected struct HazardIdentificationHazardLabellingOtherHazardsInfo with 5 elements"},
        {OTHER, R"(["粉じん爆発のおそれ",null,null,null,null])", Both, R"({"FullText":"粉じん爆発のおそれ"})"},
        {OTHER, R"({"HealthEffect":{}})", Both, "!invalid type: map, expected a string"},
        {OTHER, R"({"PhysicochemicalEffect":{"FlammableLiquids":"区分2"}})", Both, "!invalid type: map, expected a string"},
        {OVERVIEW, R"(["無色の液体","火気厳禁"])", Both,
         "!invalid length 2, expected struct HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview with 3 elements"},
        {OVERVIEW, R"({"SignificantIndicators":"無色","FullText":"x"})", Both, R"({"SignificantIndicators":"無色"})"},
    });
}

// For these four record types, a FullText given as a list of strings is joined with newlines after
// empty strings are dropped: ["a","","b"] gives "a\nb". An empty string, an empty list, or a list
// of empty strings all read as absent, while a whitespace-only string is kept. Any other kind of
// value fails with a message naming the three accepted forms, and a non-string list element fails
// with the plain string message.
TEST(HazardIdentification, LenientFullText) {
    std::vector<ReadCase> cases;
    // The hazard statement, the other-hazards info and two of the four precautionary groups'
    // statement types.
    for (const char* type : {HSTMT, OTHER, "HazardIdentificationHazardLabellingPrecautionaryStatementsPrevention",
                             "HazardIdentificationHazardLabellingPrecautionaryStatementsDisposal"}) {
        std::vector<ReadCase> more = {
            {type, R"({"FullText":["a","","b"]})", Both, R"({"FullText":"a\nb"})"},
            {type, R"({"FullText":""})", Both, "{}"},
            {type, R"({"FullText":[]})", Both, "{}"},
            {type, R"({"FullText":["",""]})", Both, "{}"},
            {type, R"({"FullText":"  "})", Both, R"({"FullText":"  "})"},
            {type, R"({"FullText":5})", Both, "!invalid type: integer `5`, expected a string, an array of strings, or null"},
            {type, R"({"FullText":{}})", Both, "!invalid type: map, expected a string, an array of strings, or null"},
            {type, R"({"FullText":["a",1]})", Both, "!invalid type: integer `1`, expected a string"},
            {type, R"({"FullText":null,"FullText":"a"})", Text, "!duplicate field `FullText`"},
        };
        // Nine cases per type, 36 in all.
        cases.insert(cases.end(), more.begin(), more.end());
    }
    run_read_cases(cases);
}

// Precautionary statements take five positions. A null group is absent, while an empty group is
// kept. Keys are exact, so "prevention" and "Response " (trailing space) are skipped. Inside a
// statement, HazardStatementCode is unknown and is dropped, leaving {}. Codes are kept as written,
// including the combined "P370+P378" and "". A numeric code fails.
TEST(HazardIdentification, PrecautionaryStatements) {
    std::vector<ReadCase> cases = {
        {PREC, "{}", Both, "{}"},
        {PREC, R"({"Prevention":null,"Storage":[]})", Both, R"({"Storage":[]})"},
        {PREC, nulls(5), Both, "{}"},
        {PREC, "[[],[],[],[]]", Both,
         "!invalid length 4, expected struct HazardIdentificationHazardLabellingPrecautionaryStatements with 5 elements"},
        {PREC, "[[],[],[],[],null,null]", Text, "!trailing characters"},
        {PREC, R"({"Storage":null,"Storage":[]})", Text, "!duplicate field `Storage`"},
        {PREC, R"({"prevention":[1],"Response ":2})", Both, "{}"},
        {PREC, R"({"Prevention":[{"HazardStatementCode":"H225"}]})", Both, R"({"Prevention":[{}]})"},
        {PREC, R"({"Response":[{"PrecautionaryStatementCode":"P370+P378"}]})", Both,
         R"({"Response":[{"PrecautionaryStatementCode":"P370+P378"}]})"},
        {PREC, R"({"Disposal":[{"PrecautionaryStatementCode":""}]})", Both,
         R"({"Disposal":[{"PrecautionaryStatementCode":""}]})"},
        {PREC, R"({"Prevention":[{"PrecautionaryStatementCode":210}]})", Both,
         "!invalid type: integer `210`, expected a string"},
    };
    // Each group reads its own statement type and names it in its messages.
    for (const char* group : {"Prevention", "Response", "Storage", "Disposal"}) {
        const std::string g = group;
        const std::string t = "HazardIdentificationHazardLabellingPrecautionaryStatements" + g;
        // Wraps a value under the current group key, for example {"Storage":[]}; it captures g by
        // reference and is used only within this iteration.
        auto in = [&](const std::string& value) { return "{\"" + g + "\":" + value + "}"; };
        std::vector<ReadCase> more = {
            {PREC, in(R"({"PrecautionaryStatementCode":"P210"})"), Both, "!invalid type: map, expected a sequence"},
            {PREC, in(R"(["P210"])"), Both, "!invalid type: string \"P210\", expected struct " + t},
            {PREC, in("[{},null]"), Both, "!invalid type: null, expected struct " + t},
            {PREC, in(R"([["P210"],["P280","保護手袋を着用すること。"]])"), Both,
             in(R"([{"PrecautionaryStatementCode":"P210"},{"FullText":"保護手袋を着用すること。","PrecautionaryStatementCode":"P280"}])")},
            {PREC, in("[[]]"), Both, "!invalid length 0, expected struct " + t + " with 2 elements"},
            {PREC, in(R"([["P210","a","b"]])"), Text, "!trailing characters"},
            {PREC, in(R"([["P210","a","b"]])"), Memory, "!invalid length 3, expected fewer elements in array"},
        };
        cases.insert(cases.end(), more.begin(), more.end());
    }
    run_read_cases(cases);
}

TEST(SdsRoot, SectionTwo) {
    struct Case {
        std::string input;
        std::string expected;  // compact value form, or "!" and the full error
    };
    const Case cases[] = {
        {R"({"HazardIdentification":null})", "{}"},
        {R"({"HazardIdentification":{"HazardLabelling":{"SignalWord":"N/A","HazardStatement":[]}}})",
         R"({"HazardIdentification":{"HazardLabelling":{"HazardStatement":[],"SignalWord":"N/A"}}})"},
        {"{\"HazardIdentification\":{\"HazardLabelling\":{\n\"HazardStatement\":[\n{\"HazardStatementCode\":225}]}}}",
         "!invalid type: integer `225`, expected a string at line 3 column 26"},
        {R"({"HazardIdentification":{"Classification":{"HealthEffect":{"SpecificTargetOrganRE":[null]}}}})",
         "!invalid type: null, expected struct HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE at "
         "line 1 column 89"},
    };
    for (const auto& c : cases) {
        auto r = vm::SdsRoot::from_json_text(c.input);
        // Turns success into the compact printed value and failure into "!" plus the error, so one
        // string comparison covers both outcomes.
        std::string got = r.ok() ? veltrane::json::print_compact(vm::SdsRoot::to_json_value(*r)) : "!" + r.error();
        // Streaming the input names the failing case in the assertion message.
        EXPECT_EQ(got, c.expected) << c.input;
    }

    // The validator's view: the writer keeps present but empty members.
    vm::HazardIdentificationClassification classification;
    // emplace() returns a reference to the new value, so this one line creates HealthEffect and
    // then an empty SE list inside it.
    classification.HealthEffect.emplace().SpecificTargetOrganSE.emplace();
    // An empty Explosives string is present, unlike an absent one; to_json_value keeps both it and
    // the empty SE list, as the expected output shows.
    classification.PhysicochemicalEffect.emplace().Explosives = "";
    EXPECT_EQ(veltrane::json::print_compact(vm::to_json_value(classification)),
              R"({"HealthEffect":{"SpecificTargetOrganSE":[]},"PhysicochemicalEffect":{"Explosives":""}})");
}
