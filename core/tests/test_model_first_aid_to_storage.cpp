// Sections 4 to 7: first aid, fire fighting, accidental release, handling and storage.
#include <gtest/gtest.h>

#include "model/document.hpp"
#include "model_test_util.hpp"

using namespace model_test;
namespace vm = veltrane::model;

namespace {

// Type names shared by several cases below. The reader looks types up by these exact strings, and
// the expected error texts repeat them, so each must match the schema's spelling letter for
// letter.
const char* const kInfo = "FirstAidMeasuresInformationToHealthProfessionals";
const char* const kAcute = "FirstAidMeasuresInformationToHealthProfessionalsAcuteSymptomsAndEffects";
const char* const kDelayed = "FirstAidMeasuresInformationToHealthProfessionalsDelayedSymptomsAndEffects";
const char* const kRoute = "FirstAidMeasuresExposureRoute";
// The doubled "ss" is the spelling the reader accepts. KeysMatchOnlyAsSpelt shows that a key with
// a single "s" is ignored, so these three names must keep it.
const char* const kHuman = "AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress";
const char* const kResponders = "AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForEmergencyResponders";
const char* const kNonEmergency = "AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForNonEmergencyPersonnel";
const char* const kContainment = "AccidentalReleaseMeasuresContainmentAndCleaningUp";
const char* const kProcedures = "FireFightingMeasuresFireFightingProcedures";
const char* const kHazards = "FireFightingMeasuresFireAndExplosionHazards";
const char* const kFirefighters = "FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters";
// kStorage names the storage record, whose leading field is ConditionsForSafeStorage. kSafeStorage
// names the record that this field holds, so cases on the two exercise different levels.
const char* const kStorage = "HandlingAndStorageStorage";
const char* const kSafeStorage = "HandlingAndStorageStorageConditionsForSafeStorage";
const char* const kSafeHandling = "HandlingAndStorageSafeHandling";

}  // namespace

// Runs the shared round-trip check on one golden file for each of the four sections covered here.
TEST(FirstAidToStorage, GoldenDocumentsRoundTrip) {
    expect_golden_round_trip("golden/first_aid.json");
    expect_golden_round_trip("golden/fire_fighting.json");
    expect_golden_round_trip("golden/accidental_release.json");
    expect_golden_round_trip("golden/handling_storage.json");
}

// Which position a short array names: a leading lenient "FullText" may be
// missing, every other field may not.
TEST(FirstAidToStorage, ShortArraysNameTheFirstMissingStrictPosition) {
    // Each case gives a type name, an input, the route it runs on (Text, Memory or Both) and the
    // expected compact output; a leading "!" marks an error text. The length in an error is the
    // first missing strict position. For MediaToBeUsed, "[]" and ["水"] both report 1 because
    // position 0 is the lenient FullText, whereas kResponders with "[]" reports 0. For surplus
    // elements, seven nulls for a six-field record fail in text at column 32, where the seventh
    // null begins, and in memory as "fewer elements".
    run_read_cases({
        {"FireFightingMeasuresMediaToBeUsed", "[]", Both,
         "!invalid length 1, expected struct FireFightingMeasuresMediaToBeUsed with 2 elements"},
        {"FireFightingMeasuresMediaToBeUsed", R"(["水"])", Both,
         "!invalid length 1, expected struct FireFightingMeasuresMediaToBeUsed with 2 elements"},
        {"AccidentalReleaseMeasuresSecondaryDisasterPreventionMeasures", R"(["a",null])", Both, R"({"FullText":"a"})"},
        {kInfo, "[]", Both, "!invalid length 1, expected struct FirstAidMeasuresInformationToHealthProfessionals with 4 elements"},
        {kInfo, R"(["a",null,null])", Both,
         "!invalid length 3, expected struct FirstAidMeasuresInformationToHealthProfessionals with 4 elements"},
        {kInfo, R"(["a",null,null,null])", Both, R"({"FullText":"a"})"},
        {kAcute, R"([[],[],[],[]])", Both,
         "!invalid length 4, expected struct FirstAidMeasuresInformationToHealthProfessionalsAcuteSymptomsAndEffects with 5 elements"},
        {kDelayed, "[]", Both,
         "!invalid length 0, expected struct FirstAidMeasuresInformationToHealthProfessionalsDelayedSymptomsAndEffects with 5 elements"},
        {"FirstAidMeasures", "[]", Both, "!invalid length 0, expected struct FirstAidMeasures with 5 elements"},
        {kRoute, "[{},{},{},{}]", Both, "!invalid length 4, expected struct FirstAidMeasuresExposureRoute with 5 elements"},
        {"FireFightingMeasures", "[null,null,null,null,null]", Both,
         "!invalid length 5, expected struct FireFightingMeasures with 6 elements"},
        {kHazards, R"(["a"])", Both, "!invalid length 1, expected struct FireFightingMeasuresFireAndExplosionHazards with 3 elements"},
        {kProcedures, "[]", Both, "!invalid length 1, expected struct FireFightingMeasuresFireFightingProcedures with 5 elements"},
        {kFirefighters, "[]", Both,
         "!invalid length 1, expected struct FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters with 3 elements"},
        {"AccidentalReleaseMeasures", "[null,null,null,null]", Both,
         "!invalid length 4, expected struct AccidentalReleaseMeasures with 5 elements"},
        {kHuman, "[]", Both, "!invalid length 1, expected struct AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress with 5 elements"},
        {kResponders, "[]", Both,
         "!invalid length 0, expected struct AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForEmergencyResponders with 2 elements"},
        {kNonEmergency, R"(["保護眼鏡"])", Both,
         "!invalid length 1, expected struct AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForNonEmergencyPersonnel with 2 elements"},
        {kContainment, "[]", Both, "!invalid length 1, expected struct AccidentalReleaseMeasuresContainmentAndCleaningUp with 6 elements"},
        {"HandlingAndStorage", "[null]", Both, "!invalid length 1, expected struct HandlingAndStorage with 2 elements"},
        {kSafeHandling, "[]", Both, "!invalid length 0, expected struct HandlingAndStorageSafeHandling with 7 elements"},
        {"HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions", R"(["a","b","c","d"])", Both,
         "!invalid length 4, expected struct HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions with 5 elements"},
        // The leading "ConditionsForSafeStorage" is lenient: an empty array names position 1.
        {kStorage, "[]", Both, "!invalid length 1, expected struct HandlingAndStorageStorage with 4 elements"},
        {kStorage, R"(["x"])", Both, "!invalid length 1, expected struct HandlingAndStorageStorage with 4 elements"},
        {kSafeStorage, R"(["a","b"])", Both,
         "!invalid length 2, expected struct HandlingAndStorageStorageConditionsForSafeStorage with 4 elements"},
        {"HandlingAndStorageStorageConditionsForSafeStorageConditions", "[]", Both,
         "!invalid length 0, expected struct HandlingAndStorageStorageConditionsForSafeStorageConditions with 3 elements"},
        // Surplus elements.
        {kContainment, "[null,null,null,null,null,null,null]", Text, "!trailing characters at line 1 column 32"},
        {kContainment, "[null,null,null,null,null,null,null]", Memory,
         "!invalid length 7, expected fewer elements in array"},
        {"FireFightingMeasuresMediaNotBeUsed", R"(["a",null,])", Text, "!trailing comma"},
        {kInfo, "[null,null,null,null,null]", Memory, "!invalid length 5, expected fewer elements in array"},
    });
}

// Positions follow each type's own declaration order.
TEST(FirstAidToStorage, ArrayPositionsFollowDeclarationOrder) {
    // Each case fills only some positions with non-null values to show which field each index
    // lands in. In the kHuman case, index 2 becomes ForNonEmergencyPersonnel and index 3
    // ForEmergencyResponders. In kSafeStorage, index 0 is TechnicalMeasuresAndStorageConditions, 1
    // is ConditionsToAvoid and 3 is StoragePrecautions. Expected outputs list keys in byte order,
    // not array order. Six nulls read as an empty record, since null positions leave their fields
    // absent.
    run_read_cases({
        // Exposure routes: inhalation, skin, eye, ingestion.
        {kRoute, R"([null,{"FullText":"洗う"},null,null,null])", Both, R"({"FirstAidSkin":{"FullText":"洗う"}})"},
        // Symptoms: inhalation, eye, skin, ingestion.
        {kAcute, R"([["咳"],["発赤"],["乾燥"],["吐き気"],null])", Both,
         R"({"FirstAidEye":["発赤"],"FirstAidIngestion":["吐き気"],"FirstAidInhalation":["咳"],"FirstAidSkin":["乾燥"]})"},
        {kProcedures, R"(["全体","初期","大規模","周辺",null])", Both,
         R"({"FullText":"全体","InitialFireFightingMethod":"初期","LargeScaleFireFightingMethod":"大規模","SurroundingFireProcedures":"周辺"})"},
        {kHuman, R"([null,null,{"EmergencyProcedures":"退避"},{"PersonalProtectionEquipment":"SCBA"},null])", Both,
         R"({"ForEmergencyResponders":{"PersonalProtectionEquipment":"SCBA"},"ForNonEmergencyPersonnel":{"EmergencyProcedures":"退避"}})"},
        {kNonEmergency, R"(["眼鏡","退避"])", Both, R"({"EmergencyProcedures":"退避","PersonalProtectionEquipment":"眼鏡"})"},
        {kSafeStorage, R"(["施錠","高温",null,"密閉"])", Both,
         R"({"ConditionsToAvoid":"高温","StoragePrecautions":"密閉","TechnicalMeasuresAndStorageConditions":"施錠"})"},
        {"FireFightingMeasures", "[null,null,null,null,null,null]", Both, "{}"},
    });
}

// "FullText" of the text records: one string, or strings joined by line feeds.
TEST(FirstAidToStorage, LenientFullText) {
    // T names the skin entry of the exposure route, used here as a record whose FullText goes
    // through the lenient reader.
    const char* T = "FirstAidMeasuresExposureRouteFirstAidSkin";
    run_read_cases({
        {T, R"({"FullText":["洗う","","Rinse"]})", Both, R"({"FullText":"洗う\nRinse"})"},
        {T, R"({"FullText":""})", Both, "{}"},
        {T, R"({"FullText":[]})", Both, "{}"},
        {T, R"({"FullText":["",""]})", Both, "{}"},
        {T, R"({"FullText":" "})", Both, R"({"FullText":" "})"},
        {T, R"({"FullText":[" "]})", Both, R"({"FullText":" "})"},
        {T, R"({"FullText":5})", Both, "!invalid type: integer `5`, expected a string, an array of strings, or null"},
        {T, R"({"FullText":{}})", Both, "!invalid type: map, expected a string, an array of strings, or null"},
        {T, R"({"FullText":false})", Both,
         "!invalid type: boolean `false`, expected a string, an array of strings, or null"},
        {T, R"({"FullText":["a",1]})", Both, "!invalid type: integer `1`, expected a string"},
        {T, R"({"FullText":["a",null]})", Both, "!invalid type: null, expected a string"},
        {T, "{\"FullText\":\n  [\"a\", 2.5]}", Text, "!invalid type: floating point `2.5`, expected a string at line 2 column 11"},
        // The same reader at position 0 of the array form.
        {kHazards, R"([["a","b"],"CO",null])", Both, R"({"FullText":"a\nb","HazardCombustionProd":"CO"})"},
        {kInfo, R"({"FullText":["a","","b"]})", Both, R"({"FullText":"a\nb"})"},
        {kHuman, R"({"FullText":["a","","b"]})", Both, R"({"FullText":"a\nb"})"},
        {kContainment, R"({"FullText":7})", Both,
         "!invalid type: integer `7`, expected a string, an array of strings, or null"},
    });
}

// Plain texts and lists are strict: no joining, no one-element lists, empty values stay.
TEST(FirstAidToStorage, StrictFieldsStayStrict) {
    run_read_cases({
        {kHazards, R"({"HazardCombustionProd":""})", Both, R"({"HazardCombustionProd":""})"},
        {kHazards, R"({"HazardCombustionProd":["CO","CO2"]})", Both, "!invalid type: sequence, expected a string"},
        {kProcedures, R"({"SurroundingFireProcedures":3})", Both, "!invalid type: integer `3`, expected a string"},
        {kProcedures, R"({"LargeScaleFireFightingMethod":""})", Both, R"({"LargeScaleFireFightingMethod":""})"},
        {kHuman, R"({"GeneralMeasures":["a"]})", Both, "!invalid type: sequence, expected a string"},
        {kContainment, R"({"CleaningUp":""})", Both, R"({"CleaningUp":""})"},
        {kAcute, R"({"FirstAidEye":"発赤"})", Both, R"(!invalid type: string "発赤", expected a sequence)"},
        {kDelayed, R"({"FirstAidIngestion":"x"})", Both, R"(!invalid type: string "x", expected a sequence)"},
        {kAcute, R"({"FirstAidEye":["","痛み"],"FirstAidSkin":[]})", Both, R"({"FirstAidEye":["","痛み"],"FirstAidSkin":[]})"},
        {kAcute, R"({"FirstAidEye":["a",3]})", Both, "!invalid type: integer `3`, expected a string"},
        {kAcute, R"({"FirstAidEye":["a",null]})", Both, "!invalid type: null, expected a string"},
        {kAcute, "{\n\"FirstAidSkin\": \"x\"}", Text, R"(!invalid type: string "x", expected a sequence at line 2 column 19)"},
        {"FireFightingMeasures", R"({"MediaToBeUsed":"水"})", Both,
         R"(!invalid type: string "水", expected struct FireFightingMeasuresMediaToBeUsed)"},
        {kRoute, R"({"FirstAidSkin":5})", Both, "!invalid type: integer `5`, expected struct FirstAidMeasuresExposureRouteFirstAidSkin"},
        {"FirstAidMeasures", R"({"ExposureRoute":"吸入"})", Both,
         R"(!invalid type: string "吸入", expected struct FirstAidMeasuresExposureRoute)"},
        {kInfo, R"("医師へ")", Both, R"(!invalid type: string "医師へ", expected struct FirstAidMeasuresInformationToHealthProfessionals)"},
        {kHuman, R"({"ForEmergencyResponders":"SCBA"})", Both,
         R"(!invalid type: string "SCBA", expected struct AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForEmergencyResponders)"},
        {kSafeHandling, R"({"TechnicalMeasuresAndStorageConditions":"換気"})", Both,
         R"(!invalid type: string "換気", expected struct HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions)"},
        // A section value itself: null is refused by the entry, only fields turn it into absent.
        {"FirstAidMeasures", "null", Both, "!invalid type: null, expected struct FirstAidMeasures"},
        {"FireFightingMeasures", "null", Memory, "!invalid type: null, expected struct FireFightingMeasures"},
        {"AccidentalReleaseMeasures", "null", Memory, "!invalid type: null, expected struct AccidentalReleaseMeasures"},
        {"HandlingAndStorage", "null", Memory, "!invalid type: null, expected struct HandlingAndStorage"},
        // Nested failures travel up unchanged.
        {"FirstAidMeasures", R"({"InformationToHealthProfessionals":{"AcuteSymptomsAndEffects":{"FirstAidEye":"x"}}})", Both,
         R"(!invalid type: string "x", expected a sequence)"},
    });
}

// Keys match only as the schema spells them.
TEST(FirstAidToStorage, KeysMatchOnlyAsSpelt) {
    // Misspelt or differently cased keys, such as the single-"s" HumanExposureAndEmergencyMeasures
    // or "fullText", are dropped without an error, so such cases yield "{}". Keys from another
    // level are dropped too. HazardCombustionProd is not a field of FireFightingMeasures itself,
    // and AdditionalInfo is not read under HandlingAndStorage or kSafeStorage.
    run_read_cases({
        {"AccidentalReleaseMeasures", R"({"HumanExposureAndEmergencyMeasures":{"FullText":"x"}})", Both, "{}"},
        {"AccidentalReleaseMeasures", R"({"HumanExposureAndEmergencyMeasuress":{"FullText":"x"}})", Both,
         R"({"HumanExposureAndEmergencyMeasuress":{"FullText":"x"}})"},
        {kFirefighters, R"({"SpecialProtectiveEquipmentForFirefighters":"x","fullText":"y"})", Both, "{}"},
        {kFirefighters, R"({"SpecialProtectiveEquipmentAndPreventiveMeasuresForFirefighters":"SCBA"})", Both,
         R"({"SpecialProtectiveEquipmentAndPreventiveMeasuresForFirefighters":"SCBA"})"},
        {kAcute, R"({"firstAidEye":["a"],"FirstAidSkinContact":["b"]})", Both, "{}"},
        {"HandlingAndStorage", R"({"AdditionalInfo":{"ItemName":"x"}})", Both, "{}"},
        {kSafeStorage, R"({"AdditionalInfo":{"ItemName":"x"}})", Both, "{}"},
        {"FireFightingMeasures", R"({"HazardCombustionProd":"CO"})", Both, "{}"},
    });
}

// With two bad fields the in-memory route reports the first key in byte order,
// the text route the first in the text.
TEST(FirstAidToStorage, FirstFailureByRoute) {
    run_read_cases({
        {"FireFightingMeasures", R"({"MediaToBeUsed":1,"FireFightingProcedures":2})", Memory,
         "!invalid type: integer `2`, expected struct FireFightingMeasuresFireFightingProcedures"},
        {"FireFightingMeasures", R"({"MediaToBeUsed":1,"FireFightingProcedures":2})", Text,
         "!invalid type: integer `1`, expected struct FireFightingMeasuresMediaToBeUsed"},
        {kInfo, R"({"FullText":1,"AcuteSymptomsAndEffects":2})", Memory,
         "!invalid type: integer `2`, expected struct FirstAidMeasuresInformationToHealthProfessionalsAcuteSymptomsAndEffects"},
        {kInfo, R"({"FullText":1,"AcuteSymptomsAndEffects":2})", Text,
         "!invalid type: integer `1`, expected a string, an array of strings, or null"},
        {"AccidentalReleaseMeasures", R"({"ContainmentAndCleaningUp":1,"AdditionalInfo":2})", Memory,
         "!invalid type: integer `2`, expected struct AdditionalInfo"},
        {"AccidentalReleaseMeasures", R"({"ContainmentAndCleaningUp":1,"AdditionalInfo":2})", Text,
         "!invalid type: integer `1`, expected struct AccidentalReleaseMeasuresContainmentAndCleaningUp"},
        {"FirstAidMeasuresDescriptionOfFirstAidMeasures", R"({"FullText":{},"AdditionalInfo":3})", Memory,
         "!invalid type: integer `3`, expected struct AdditionalInfo"},
        {"FirstAidMeasuresDescriptionOfFirstAidMeasures", R"({"FullText":{},"AdditionalInfo":3})", Text,
         "!invalid type: map, expected a string, an array of strings, or null"},
        // A repeated key: an error on the text route, the last value in memory.
        {"FirstAidMeasures", R"({"ExposureRoute":null,"ExposureRoute":{}})", Text,
         "!duplicate field `ExposureRoute` at line 1 column 37"},
        {kResponders, R"({"EmergencyProcedures":null,"EmergencyProcedures":"a"})", Memory, R"({"EmergencyProcedures":"a"})"},
        {kStorage, R"({"PackagingContainer":"a","PackagingContainer":"b"})", Text, "!duplicate field `PackagingContainer`"},
    });
}

// "ConditionsForSafeStorage" takes its record or a plain text, and is read whole:
// below it the in-memory rules hold on the text route too.
TEST(FirstAidToStorage, ConditionsForSafeStorage) {
    run_read_cases({
        {kStorage, R"({"ConditionsForSafeStorage":"冷暗所に保管"})", Both,
         R"({"ConditionsForSafeStorage":{"TechnicalMeasuresAndStorageConditions":"冷暗所に保管"}})"},
        {kStorage, R"({"ConditionsForSafeStorage":"   "})", Both,
         R"({"ConditionsForSafeStorage":{"TechnicalMeasuresAndStorageConditions":"   "}})"},
        {kStorage, R"({"ConditionsForSafeStorage":" a\n"})", Both,
         R"({"ConditionsForSafeStorage":{"TechnicalMeasuresAndStorageConditions":" a\n"}})"},
        {kStorage, R"({"ConditionsForSafeStorage":""})", Both, "{}"},
        {kStorage, R"({"ConditionsForSafeStorage":null})", Both, "{}"},
        {kStorage, R"({"ConditionsForSafeStorage":{}})", Both, R"({"ConditionsForSafeStorage":{}})"},
        {kStorage, R"({"ConditionsForSafeStorage":{"Conditions":{"StorageTemperature":"25 °C"},"ConditionsToAvoid":"熱"}})", Both,
         R"({"ConditionsForSafeStorage":{"Conditions":{"StorageTemperature":"25 °C"},"ConditionsToAvoid":"熱"}})"},
        {kStorage, R"({"ConditionsForSafeStorage":["a","b",null,"d"]})", Both,
         R"({"ConditionsForSafeStorage":{"ConditionsToAvoid":"b","StoragePrecautions":"d","TechnicalMeasuresAndStorageConditions":"a"}})"},
        {kStorage, R"({"ConditionsForSafeStorage":["a","b"]})", Both,
         "!invalid length 2, expected struct HandlingAndStorageStorageConditionsForSafeStorage with 4 elements"},
        {kStorage, R"({"ConditionsForSafeStorage":12})", Both,
         "!invalid type: integer `12`, expected struct HandlingAndStorageStorageConditionsForSafeStorage"},
        {kStorage, R"({"ConditionsForSafeStorage":true})", Both,
         "!invalid type: boolean `true`, expected struct HandlingAndStorageStorageConditionsForSafeStorage"},
        {kStorage, R"({"ConditionsForSafeStorage":{"Conditions":"25 °C"}})", Both,
         R"(!invalid type: string "25 °C", expected struct HandlingAndStorageStorageConditionsForSafeStorageConditions)"},
        {kStorage, R"({"ConditionsForSafeStorage":{"TechnicalMeasuresAndStorageConditions":{"ProtectiveMeasures":"x"}}})", Both,
         "!invalid type: map, expected a string"},
        {kStorage, R"({"ConditionsForSafeStorage":{"TechnicalMeasuresAndStorageConditions":["a"]}})", Both,
         "!invalid type: sequence, expected a string"},
        // In-memory rules below the field, also on the text route: the last of a
        // repeated key wins, surplus elements give "fewer elements in array".
        {kStorage, R"({"ConditionsForSafeStorage":{"ConditionsToAvoid":"a","ConditionsToAvoid":"b"}})", Both,
         R"({"ConditionsForSafeStorage":{"ConditionsToAvoid":"b"}})"},
        {kStorage, R"({"ConditionsForSafeStorage":[null,null,null,null,null]})", Both,
         "!invalid length 5, expected fewer elements in array"},
        {kStorage, "[null,null,null,null,null]", Text, "!trailing characters"},
        // Errors from below the field take the position of the value's last character...
        {kStorage, "{\"ConditionsForSafeStorage\": [\n  \"a\",\n  7, null, null]}", Text,
         "!invalid type: integer `7`, expected a string at line 3 column 16"},
        // ...syntax errors inside it keep their own.
        {kStorage, "{\"ConditionsForSafeStorage\": {\"a\" 1}}", Text, "!expected `:` at line 1 column 35"},
        // The field stands first, so in the array form it may be missing; a string there stands for the record.
        {kStorage, R"(["施錠","缶",null,null])", Both,
         R"({"ConditionsForSafeStorage":{"TechnicalMeasuresAndStorageConditions":"施錠"},"PackagingContainer":"缶"})"},
        {"HandlingAndStorage", R"({"Storage":{"ConditionsForSafeStorage":5}})", Memory,
         "!invalid type: integer `5`, expected struct HandlingAndStorageStorageConditionsForSafeStorage"},
    });
}

// The value form leaves out only absent fields; the printed document is pruned.
TEST(FirstAidToStorage, WritingAndPrinting) {
    // An empty string is a set value, so the writer emits it. Compare LenientFullText, where the
    // reader turns "" into absent for FullText.
    vm::FireFightingMeasuresFireFightingProcedures procedures;
    procedures.LargeScaleFireFightingMethod = "";
    EXPECT_EQ(veltrane::json::print_compact(vm::to_json_value(procedures)), R"({"LargeScaleFireFightingMethod":""})");

    // emplace() makes AdditionalInfo present with all its own fields unset, and the writer still
    // emits it as an empty object rather than dropping it.
    vm::FireFightingMeasures section;
    section.AdditionalInfo.emplace();
    EXPECT_EQ(veltrane::json::print_compact(vm::to_json_value(section)), R"({"AdditionalInfo":{}})");

    // emplace() returns a reference to the new record, so the chained assignment sets its field in
    // place. The output matches the record shape that a plain string for ConditionsForSafeStorage
    // produces when read.
    vm::HandlingAndStorageStorage storage;
    storage.ConditionsForSafeStorage.emplace().TechnicalMeasuresAndStorageConditions = "施錠";
    EXPECT_EQ(veltrane::json::print_compact(vm::to_json_value(storage)),
              R"({"ConditionsForSafeStorage":{"TechnicalMeasuresAndStorageConditions":"施錠"}})");

    // Present but empty sections vanish from the printed document; a null
    // section on the text route is absent.
    auto doc = vm::SdsRoot::from_json_text(
        R"({"FirstAidMeasures":{},"FireFightingMeasures":null,"AccidentalReleaseMeasures":{"ContainmentAndCleaningUp":{"CleaningUp":" "}},
            "HandlingAndStorage":{"Storage":{"PackagingContainer":"缶"}}})");
    // ASSERT stops the test on a failed read, so the dereferences below never touch a result
    // without a value; the streamed error text shows why the read failed.
    ASSERT_TRUE(doc.ok()) << doc.error();
    // An empty object still reads as a present section, yet it is missing from the printed output
    // below.
    EXPECT_TRUE(doc->FirstAidMeasures.has_value());
    // On this route a null section inside the document reads as absent rather than failing, unlike
    // the section read alone in StrictFieldsStayStrict.
    EXPECT_FALSE(doc->FireFightingMeasures.has_value());
    // Printing drops the empty FirstAidMeasures. It also drops the accidental-release section,
    // whose only content is a CleaningUp of one space, so only HandlingAndStorage remains,
    // indented by two spaces per level.
    EXPECT_EQ(vm::print_document(*doc),
              "{\n"
              "  \"HandlingAndStorage\": {\n"
              "    \"Storage\": {\n"
              "      \"PackagingContainer\": \"缶\"\n"
              "    }\n"
              "  }\n"
              "}");
}
