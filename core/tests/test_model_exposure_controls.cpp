// Section 8: exposure controls and personal protection.
#include <gtest/gtest.h>

#include "model/document.hpp"
#include "model_test_util.hpp"

using namespace model_test;
namespace vm = veltrane::model;

namespace {

// Tests the exposure-control section of the model. Each case names a record type by its registry
// string, feeds it JSON and compares either the printed result or the error message. Errors carry
// a "!" prefix, so success and failure compare as one string. compact() drives the text-to-compact
// path. run_read_cases and the golden round trip come from the shared helpers, and the Both, Text
// and Memory tags pick which reading routes a case expects its result on. The tests cover output
// field order, the array form of records, strict field kinds, exact key spelling, which error wins
// among several, and the section inside the whole document.
const char* const kSection = "ExposureControlPersonalProtection";
// Each nested type name is its parent's name with the field name appended. So kLimits is kSection
// followed by "OccupationalExposureLimits", and kLimitEntry adds "OccupationalExposureLimit" to
// kLimits. The error messages below quote these names in full after "expected struct".
const char* const kLimits = "ExposureControlPersonalProtectionOccupationalExposureLimits";
// One entry of the OccupationalExposureLimit list, with three fields that print as
// LimitValueTypeWithCountryOrOrganisation, LimitValue, AdditionalInfo.
const char* const kLimitEntry = "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit";
// Its record has one field, so its array form is one element long, and a null for that field
// prints as {}.
const char* const kControl = "ExposureControlPersonalProtectionOccupationalExposureLimitsControlConcentration";
// This record spells its "substance" key in lower case, unlike its other keys.
const char* const kBiological = "ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue";
const char* const kEnvironment = "ExposureControlPersonalProtectionOccupationalExposureLimitsEnvironmentalExposurePrevention";
// The limit value inside one exposure limit entry; its four fields print in the order Limit8H,
// LimitShortTerm, PeakLimitation, OtherLimitation.
const char* const kLimitValue = "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue";
const char* const kShortTerm =
    "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimitShortTerm";
// The peak limitation's array form starts with ItemName, as the three-element ArrayLengths case
// shows.
const char* const kPeak = "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValuePeakLimitation";
// Seven fields; its hand, eye, skin and respiratory lists reject null elements.
const char* const kEquipment = "ExposureControlPersonalProtectionPersonalProtectionEquipment";
// Two fields, with ThermalHazardsProtection first in its array form.
const char* const kSpecial = "ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded";
const char* const kRespiratory = "ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection";
const char* const kDevice =
    "ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment";
const char* const kHand = "ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection";
const char* const kGlove = "ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticles";
// The hand breakthrough time reads either a map or a two-element array whose first position is the
// numeric range and whose second is the integer PermeationChart.
const char* const kGloveTime =
    "ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticlesGloveBreakthroughTime";
const char* const kEye = "ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection";
const char* const kSuitableEye = "ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection";
const char* const kSkin = "ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection";
const char* const kClothing = "ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothing";
// Two adjacent literals join at compile time into one name; the split falls inside a word, so a
// text search for the whole word will not find it here.
const char* const kArticle =
    "ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtecti"
    "veClothingArticles";
// The clothing article reuses the field name GloveBreakthroughTime, so this name ends with that
// word under the clothing path and names a type separate from kGloveTime, which the tests run side
// by side with it.
const char* const kClothingTime =
    "ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtecti"
    "veClothingArticlesGloveBreakthroughTime";

// Looks the type up by name and writes the input in compact form; on failure it returns "!" plus
// the error text, so an expected value starting with "!" means the write must fail with exactly
// that message.
std::string compact(const char* type, const std::string& input) {
    auto r = vm::find_type(type)->write_compact(input);
    return r.ok() ? *r : "!" + r.error();
}

}  // namespace

// Hands the whole check for this section's golden file to the shared helper.
TEST(ExposureControls, GoldenDocumentRoundTrips) { expect_golden_round_trip("golden/exposure_controls.json"); }

// The compact text: present fields in declaration order whatever the input
// order, no white space, non-ASCII as it is, empty values kept.
TEST(ExposureControls, CompactTextOfAWholeSection) {
    // The input lists every field out of declaration order; the five top-level keys come in
    // reverse. It mixes CJK text, embeds an escaped quote, tab, backslash and newline, and holds
    // empty strings, empty lists and an empty AdditionalInfo. One comparison thus covers ordering,
    // escaping and the keeping of empty values. The adjacent raw-string pieces join into one JSON
    // text, and each piece ends mid-object, so only the joined text is valid.
    const std::string input =
        R"json({"AdditionalInfo":{"FullText":["a"],"ItemName":"注"},"SpecialInstructions":["职业卫生"],"PersonalProtectionEquipment":{"SafetySigns":["火気厳禁"],)json"
        R"json("GeneralSafetyAndHealthMeasures":"手を洗う \"よく\"\t\\","SpecialTreatmentNeeded":{"AdditionalInfo":{"ItemName":"高温"},)json"
        R"json("ThermalHazardsProtection":"耐熱手袋"},"SkinProtection":[{"AdditionalInfo":{"ItemName":"作業衣"},"AdditionalSkinProtectionMeasures":"クリーム",)json"
        R"json("UnsuitableProtectiveClothing":"綿","SuitableProtectiveClothing":{"RecommendedProtectiveClothingArticles":[{"ProductInfomation":"QC127T",)json"
        R"json("Manufacturer":"デュポン","Standard":"JIS T 8115","MaxWearDurationPermanentContact":{"Unit":"h"},"GloveBreakthroughTime":{"PermeationChart":-5,)json"
        R"json("NumericRangeWithUnitAndQualifier":{"Unit":"min"}},"ThicknessOfGloveMaterial":{"Unit":"mm","ExactValue":{"Value":0.5}},)json"
        R"json("Material":"Tychem"}]},"FullText":"保護衣"}],"EyeProtection":[{"AdditionalInfo":{"ItemName":"飛沫"},"UnSuitableEyeProtection":"",)json"
        R"json("SuitableEyeProtection":{"AdditionalInfo":{"ItemName":"側板"},"ProductInfomation":"YG-5000","Manufacturer":"山本",)json"
        R"json("Standard":"JIS T 8147","Type":"ゴーグル"},"FullText":"眼鏡"}],"HandProtection":[{"AdditionalInfo":{"ItemName":"交換"},)json"
        R"json("UnsuitableMaterials":["天然ゴム",""],"RecommendedProtectiveGloveArticles":[{"ProductInfomation":"No.890","Manufacturer":"ショーワ",)json"
        R"json("Standard":"JIS T 8116","MaxWearDurationPermanentContact":{"Unit":"min","ExactValue":{"Value":480.0}},"GloveBreakthroughTime":{"PermeationChart":6,)json"
        R"json("NumericRangeWithUnitAndQualifier":{"Unit":"min","LowerValue":{"Value":480.0,"ValueSymbol":">"}}},"ThicknessOfGloveMaterial":{"Unit":"mm",)json"
        R"json("ExactValue":{"Value":0.7}},"Material":"FKM"}],"Type":"耐溶剤","FullText":"手袋"}],"RespiratoryProtection":[{"AdditionalInfo":{"ItemName":"酸欠"},)json"
        R"json("SuitableRespiratoryProtectionEquipment":[{"AdditionalInfo":{"ItemName":"缶"},"ProductInfomation":"GM185","Manufacturer":"重松",)json"
        R"json("Description":"防毒","Standard":"JIS T 8152","FilterApparatusType":"有機ガス","MaskType":"全面形"}],"TasksNeedingRespiratoryProtection":"タンク内",)json"
        R"json("FullText":"着用\n必要"}]},"AppropriateEngineeringControls":["局所排気",""],"OccupationalExposureLimits":[{"AdditionalInfo":{"FullText":["出典"]},)json"
        R"json("AppropriateTechnicalManagement":"","RecommendedMonitoringProcedure":"GC","GuidelineValuesForIndoorAirConcentration":"260 μg/m3",)json"
        R"json("ExposureGuidelines":"超えないこと","EnvironmentalExposurePrevention":{"AdditionalInfo":{"ItemName":"淡水"},"PNEC":[{"Unit":"mg/L",)json"
        R"json("ExactValue":{"Value":25.0}}]},"BiologicalLimitValue":[{"AdditionalInfo":{"ItemName":"BEI"},"NumericRangeWithUnitAndQualifier":[{"Unit":"g/g",)json"
        R"json("ExactValue":{"Value":1.6}}],"substance":"Hippuric acid","Sample":"尿","SamplingTime":"終了時","ItemName":"馬尿酸"}],)json"
        R"json("OccupationalExposureLimit":[{"AdditionalInfo":{"ItemName":"皮"},"LimitValue":{"OtherLimitation":[{"AdditionalInfo":{"ItemName":"DFG"},)json"
        R"json("NumericRangeWithUnitAndQualifier":[{"LowerValue":{"Value":1e-06}}],"ItemName":"MAK"}],"PeakLimitation":{"AdditionalInfo":{"FullText":["c"]},)json"
        R"json("NumericRangeWithUnitAndQualifier":[{"UpperValue":{"Value":0.5,"ValueSymbol":"<"}}],"ItemName":""},"LimitShortTerm":{"AdditionalInfo":{},)json"
        R"json("NumericRangeWithUnitAndQualifier":[],"ItemName":"PC-STEL"},"Limit8H":{"AdditionalInfo":{"ItemName":"8h"},"NumericRangeWithUnitAndQualifier":[{"Unit":"mg/m3",)json"
        R"json("ExactValue":{"Value":50.0,"ValueSymbol":"="}}],"ItemName":"PC-TWA"}},"LimitValueTypeWithCountryOrOrganisation":"GBZ 2.1 职业接触限值"}],)json"
        R"json("ControlConcentration":{"NumericRangeWithUnitAndQualifier":[{"Unit":"ppm","ExactValue":{"Value":20.0,"ValueSymbol":"="}}]},)json"
        R"json("DecompositionProduct":false,"SubstanceIdentifiers":{"CBI":false,"SubstanceNames":{"IupacName":"toluene"}}}]})json";
    const std::string expected =
        R"json({"OccupationalExposureLimits":[{"SubstanceIdentifiers":{"SubstanceNames":{"IupacName":"toluene"},"CBI":false},)json"
        R"json("DecompositionProduct":false,"ControlConcentration":{"NumericRangeWithUnitAndQualifier":[{"ExactValue":{"ValueSymbol":"=",)json"
        R"json("Value":20.0},"Unit":"ppm"}]},"OccupationalExposureLimit":[{"LimitValueTypeWithCountryOrOrganisation":"GBZ 2.1 职业接触限值",)json"
        R"json("LimitValue":{"Limit8H":{"ItemName":"PC-TWA","NumericRangeWithUnitAndQualifier":[{"ExactValue":{"ValueSymbol":"=",)json"
        R"json("Value":50.0},"Unit":"mg/m3"}],"AdditionalInfo":{"ItemName":"8h"}},"LimitShortTerm":{"ItemName":"PC-STEL","NumericRangeWithUnitAndQualifier":[],)json"
        R"json("AdditionalInfo":{}},"PeakLimitation":{"ItemName":"","NumericRangeWithUnitAndQualifier":[{"UpperValue":{"ValueSymbol":"<",)json"
        R"json("Value":0.5}}],"AdditionalInfo":{"FullText":["c"]}},"OtherLimitation":[{"ItemName":"MAK","NumericRangeWithUnitAndQualifier":[{"LowerValue":{"Value":1e-6}}],)json"
        R"json("AdditionalInfo":{"ItemName":"DFG"}}]},"AdditionalInfo":{"ItemName":"皮"}}],"BiologicalLimitValue":[{"ItemName":"馬尿酸",)json"
        R"json("SamplingTime":"終了時","Sample":"尿","substance":"Hippuric acid","NumericRangeWithUnitAndQualifier":[{"ExactValue":{"Value":1.6},)json"
        R"json("Unit":"g/g"}],"AdditionalInfo":{"ItemName":"BEI"}}],"EnvironmentalExposurePrevention":{"PNEC":[{"ExactValue":{"Value":25.0},)json"
        R"json("Unit":"mg/L"}],"AdditionalInfo":{"ItemName":"淡水"}},"ExposureGuidelines":"超えないこと","GuidelineValuesForIndoorAirConcentration":"260 μg/m3",)json"
        R"json("RecommendedMonitoringProcedure":"GC","AppropriateTechnicalManagement":"","AdditionalInfo":{"FullText":["出典"]}}],)json"
        R"json("AppropriateEngineeringControls":["局所排気",""],"PersonalProtectionEquipment":{"RespiratoryProtection":[{"FullText":"着用\n必要",)json"
        R"json("TasksNeedingRespiratoryProtection":"タンク内","SuitableRespiratoryProtectionEquipment":[{"MaskType":"全面形","FilterApparatusType":"有機ガス",)json"
        R"json("Standard":"JIS T 8152","Description":"防毒","Manufacturer":"重松","ProductInfomation":"GM185","AdditionalInfo":{"ItemName":"缶"}}],)json"
        R"json("AdditionalInfo":{"ItemName":"酸欠"}}],"HandProtection":[{"FullText":"手袋","Type":"耐溶剤","RecommendedProtectiveGloveArticles":[{"Material":"FKM",)json"
        R"json("ThicknessOfGloveMaterial":{"ExactValue":{"Value":0.7},"Unit":"mm"},"GloveBreakthroughTime":{"NumericRangeWithUnitAndQualifier":{"LowerValue":{"ValueSymbol":">",)json"
        R"json("Value":480.0},"Unit":"min"},"PermeationChart":6},"MaxWearDurationPermanentContact":{"ExactValue":{"Value":480.0},)json"
        R"json("Unit":"min"},"Standard":"JIS T 8116","Manufacturer":"ショーワ","ProductInfomation":"No.890"}],"UnsuitableMaterials":["天然ゴム",)json"
        R"json(""],"AdditionalInfo":{"ItemName":"交換"}}],"EyeProtection":[{"FullText":"眼鏡","SuitableEyeProtection":{"Type":"ゴーグル",)json"
        R"json("Standard":"JIS T 8147","Manufacturer":"山本","ProductInfomation":"YG-5000","AdditionalInfo":{"ItemName":"側板"}},)json"
        R"json("UnSuitableEyeProtection":"","AdditionalInfo":{"ItemName":"飛沫"}}],"SkinProtection":[{"FullText":"保護衣","SuitableProtectiveClothing":{"RecommendedProtectiveClothingArticles":[{"Material":"Tychem",)json"
        R"json("ThicknessOfGloveMaterial":{"ExactValue":{"Value":0.5},"Unit":"mm"},"GloveBreakthroughTime":{"NumericRangeWithUnitAndQualifier":{"Unit":"min"},)json"
        R"json("PermeationChart":-5},"MaxWearDurationPermanentContact":{"Unit":"h"},"Standard":"JIS T 8115","Manufacturer":"デュポン",)json"
        R"json("ProductInfomation":"QC127T"}]},"UnsuitableProtectiveClothing":"綿","AdditionalSkinProtectionMeasures":"クリーム","AdditionalInfo":{"ItemName":"作業衣"}}],)json"
        R"json("SpecialTreatmentNeeded":{"ThermalHazardsProtection":"耐熱手袋","AdditionalInfo":{"ItemName":"高温"}},"GeneralSafetyAndHealthMeasures":"手を洗う \"よく\"\t\\",)json"
        R"json("SafetySigns":["火気厳禁"]},"SpecialInstructions":["职业卫生"],"AdditionalInfo":{"ItemName":"注","FullText":["a"]}})json";
    // First route: the registered type reads the raw text and writes compact output from it.
    EXPECT_EQ(compact(kSection, input), expected);
    // The in-memory route gives the same record.
    auto by_value = vm::read_value<vm::ExposureControlPersonalProtection>(*veltrane::json::parse_value(input));
    // Ends the test on failure because the lines below dereference by_value; the error text goes
    // into the failure message.
    ASSERT_TRUE(by_value.ok()) << by_value.error();
    std::string text;
    // text starts empty, so the comparison below holds whether write_json appends to its contents
    // or replaces them.
    vm::write_json(*by_value, text);
    EXPECT_EQ(text, expected);
    // These finds give a pointed failure if the Chinese text were escaped or changed, beyond what
    // the full comparison already reports.
    EXPECT_NE(text.find("职业卫生"), std::string::npos);
    EXPECT_NE(text.find("职业接触限值"), std::string::npos);
}

TEST(ExposureControls, CompactTextOfParts) {
    // One table row: a registry type name, the JSON given to compact(), and the exact compact
    // output or "!"-prefixed error.
    struct Case {
        const char* type;
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {kGloveTime, R"({"PermeationChart":6})", R"({"PermeationChart":6})"},
        {kGloveTime, R"([{"Unit":"min"},-5])", R"({"NumericRangeWithUnitAndQualifier":{"Unit":"min"},"PermeationChart":-5})"},
        {kClothingTime, R"([{"Unit":"min"},-5])", R"({"NumericRangeWithUnitAndQualifier":{"Unit":"min"},"PermeationChart":-5})"},
        {kHand, R"({"RecommendedProtectiveGloveArticles":[],"Type":"ニトリル"})",
         R"({"Type":"ニトリル","RecommendedProtectiveGloveArticles":[]})"},
        {kGlove, R"({"Standard":"EN 374","GloveBreakthroughTime":{},"Material":"NBR"})",
         R"({"Material":"NBR","GloveBreakthroughTime":{},"Standard":"EN 374"})"},
        {kLimitValue, R"({"OtherLimitation":[],"PeakLimitation":{},"LimitShortTerm":{},"Limit8H":{}})",
         R"({"Limit8H":{},"LimitShortTerm":{},"PeakLimitation":{},"OtherLimitation":[]})"},
        {kLimitValue, "[null,null,null,null]", "{}"},
        {kControl, R"({"NumericRangeWithUnitAndQualifier":null})", "{}"},
        {kDevice, R"({"AdditionalInfo":{}})", R"({"AdditionalInfo":{}})"},
        {kEquipment, R"({"SpecialTreatmentNeeded":{},"SafetySigns":[""]})", R"({"SpecialTreatmentNeeded":{},"SafetySigns":[""]})"},
        {kLimits, R"({"DecompositionProduct":false,"ExposureGuidelines":""})",
         R"({"DecompositionProduct":false,"ExposureGuidelines":""})"},
        {kEnvironment, R"({"PNEC":[]})", R"({"PNEC":[]})"},
        {kEye, R"({"FullText":["a","b"],"UnSuitableEyeProtection":""})", R"({"FullText":"a\nb","UnSuitableEyeProtection":""})"},
        {kBiological, R"({"substance":"a\u0001\u001f\b\f\r\"/é"})", R"({"substance":"a\u0001\u001f\b\f\r\"/é"})"},
    };
    // Streams the type and input into each failure message, since otherwise the rows cannot be
    // told apart in the output.
    for (const auto& c : cases) EXPECT_EQ(compact(c.type, c.input), c.expected) << c.type << ": " << c.input;
}

// "PermeationChart" is a signed 64-bit integer, on both routes and in both
// breakthrough time records.
TEST(ExposureControls, PermeationChartIsAnInteger) {
    // The same table runs for the hand and clothing breakthrough times, whose PermeationChart
    // fields read alike.
    for (const char* type : {kGloveTime, kClothingTime}) {
        // Wraps a number token in a one-field object so it reaches the reader exactly as written;
        // in("1e2") gives {"PermeationChart":1e2}.
        auto in = [](const std::string& v) { return R"({"PermeationChart":)" + v + "}"; };
        // 9223372036854775807 and -9223372036854775808 are the i64 limits and pass. Values from
        // 9223372036854775808 to 18446744073709551615 are still reported as integers but rejected
        // for i64. One past either range is read and reported as floating point, so
        // 18446744073709551616 shows as 1.8446744073709552e+19. A fraction, an exponent or -0
        // makes a float even when whole. 1e400 fails before typing. Text errors add line and
        // column. A null range position drops out.
        run_read_cases({
            {type, in("6"), Both, R"({"PermeationChart":6})"},
            {type, in("9223372036854775807"), Both, R"({"PermeationChart":9223372036854775807})"},
            {type, in("-9223372036854775808"), Both, R"({"PermeationChart":-9223372036854775808})"},
            {type, in("null"), Both, "{}"},
            {type, in("9223372036854775808"), Both, "!invalid value: integer `9223372036854775808`, expected i64"},
            {type, in("18446744073709551615"), Both, "!invalid value: integer `18446744073709551615`, expected i64"},
            {type, in("18446744073709551616"), Both,
             "!invalid type: floating point `1.8446744073709552e+19`, expected i64"},
            {type, in("-9223372036854775809"), Both,
             "!invalid type: floating point `-9.223372036854776e+18`, expected i64"},
            {type, in("6.0"), Both, "!invalid type: floating point `6.0`, expected i64"},
            {type, in("480.0"), Both, "!invalid type: floating point `480.0`, expected i64"},
            {type, in("1e2"), Both, "!invalid type: floating point `100.0`, expected i64"},
            {type, in("-0"), Both, "!invalid type: floating point `-0.0`, expected i64"},
            {type, in(R"("480")"), Both, R"(!invalid type: string "480", expected i64)"},
            {type, in("true"), Both, "!invalid type: boolean `true`, expected i64"},
            {type, in("[6]"), Both, "!invalid type: sequence, expected i64"},
            {type, in("1e400"), Both, "!number out of range"},
            {type, "{\"PermeationChart\":\n 6.5}", Text, "!invalid type: floating point `6.5`, expected i64 at line 2 column 4"},
            {type, "[null, 3]", Both, R"({"PermeationChart":3})"},
        });
    }
}

// Which position a short array names, and surplus elements.
TEST(ExposureControls, ArrayLengths) {
    // A short array names the record's full element count, with "element" singular for a count of
    // one. Surplus elements show as trailing characters on the text route, but as invalid length
    // on the in-memory route. For kRespiratory, kHand and kSkin the reported length counts the
    // leading FullText position even when absent, so [] reports 1 and ["a",null] reports 2. An
    // array may stand for a nested record wherever a map may, as PeakLimitation and the clothing
    // GloveBreakthroughTime show.
    run_read_cases({
        {kSection, "[]", Both, "!invalid length 0, expected struct ExposureControlPersonalProtection with 5 elements"},
        {kSection, "[null,null,null,null,null,null]", Text, "!trailing characters"},
        {kSection, "[null,null,null,null,null,]", Text, "!trailing comma"},
        {kSection, "[null,null,null,null,null,null]", Memory, "!invalid length 6, expected fewer elements in array"},
        // Positions are read before surplus elements are looked at.
        {kSection, "[null,null,3,null,null,null]", Both,
         "!invalid type: integer `3`, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipment"},
        {kLimits, "[]", Both, "!invalid length 0, expected struct ExposureControlPersonalProtectionOccupationalExposureLimits with 11 elements"},
        {kLimits, "[null,null,null,null,null,null,null,null,null,null]", Both,
         "!invalid length 10, expected struct ExposureControlPersonalProtectionOccupationalExposureLimits with 11 elements"},
        {kLimits, "[null,null,null,null,null,null,null,null,null,null,null,null]", Memory,
         "!invalid length 12, expected fewer elements in array"},
        {kLimitEntry, "[null,null]", Both,
         "!invalid length 2, expected struct ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit with 3 elements"},
        {kLimitEntry, "[null,null,null,]", Text, "!trailing comma"},
        {kControl, "[]", Both,
         "!invalid length 0, expected struct ExposureControlPersonalProtectionOccupationalExposureLimitsControlConcentration with 1 element"},
        {kBiological, "[null,null,null,null,null]", Both,
         "!invalid length 5, expected struct ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue with 6 elements"},
        {kEnvironment, "[null]", Both,
         "!invalid length 1, expected struct ExposureControlPersonalProtectionOccupationalExposureLimitsEnvironmentalExposurePrevention with 2 elements"},
        {kLimitValue, "[null,null,null]", Both,
         "!invalid length 3, expected struct ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue with 4 elements"},
        {kLimitValue, "[null,null,null,null,null]", Memory, "!invalid length 5, expected fewer elements in array"},
        {kShortTerm, R"(["a"])", Both,
         "!invalid length 1, expected struct ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimitShortTerm with 3 elements"},
        {kPeak, R"(["8時間",null,null])", Both, R"({"ItemName":"8時間"})"},
        {kLimitValue, R"({"PeakLimitation":["a"]})", Both,
         "!invalid length 1, expected struct ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValuePeakLimitation with 3 elements"},
        {kEquipment, "[null,null,null,null,null,null]", Both,
         "!invalid length 6, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipment with 7 elements"},
        {kEquipment, "[null,null,null,null,null,null,null,null]", Memory, "!invalid length 8, expected fewer elements in array"},
        {kSpecial, R"(["耐熱"])", Both,
         "!invalid length 1, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded with 2 elements"},
        {kSpecial, R"(["耐熱",null])", Both, R"({"ThermalHazardsProtection":"耐熱"})"},
        // A leading lenient "FullText" may be missing; the next position is named.
        {kRespiratory, "[]", Both,
         "!invalid length 1, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection with 4 elements"},
        {kRespiratory, R"(["a"])", Both,
         "!invalid length 1, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection with 4 elements"},
        {kRespiratory, R"(["a",null])", Both,
         "!invalid length 2, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection with 4 elements"},
        {kRespiratory, "[null,null,null,null,null]", Memory, "!invalid length 5, expected fewer elements in array"},
        {kDevice, "[]", Both,
         "!invalid length 0, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment with 7 elements"},
        {kHand, "[]", Both,
         "!invalid length 1, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection with 5 elements"},
        {kHand, R"(["a",null])", Both,
         "!invalid length 2, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection with 5 elements"},
        {kGlove, "[null,null,null,null,null,null]", Both,
         "!invalid length 6, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticles with 7 elements"},
        {kGloveTime, "[null]", Both,
         "!invalid length 1, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticlesGloveBreakthroughTime with 2 elements"},
        {kGloveTime, "[null,3,4]", Text, "!trailing characters"},
        {kGloveTime, "[null,3,4]", Memory, "!invalid length 3, expected fewer elements in array"},
        {kEye, R"(["a"])", Both,
         "!invalid length 1, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection with 4 elements"},
        {kEye, R"(["a",null,null])", Both,
         "!invalid length 3, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection with 4 elements"},
        {kSuitableEye, "[]", Both,
         "!invalid length 0, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection with 5 elements"},
        {kSkin, "[]", Both,
         "!invalid length 1, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection with 5 elements"},
        {kSkin, "[null,null,null,null]", Both,
         "!invalid length 4, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection with 5 elements"},
        {kClothing, "[]", Both,
         "!invalid length 0, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothing with 1 element"},
        {kClothing, "[[]]", Both, R"({"RecommendedProtectiveClothingArticles":[]})"},
        {kArticle, "[]", Both,
         "!invalid length 0, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticles with 7 elements"},
        {kArticle, R"({"GloveBreakthroughTime":[{"Unit":"min"}]})", Both,
         "!invalid length 1, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticlesGloveBreakthroughTime with 2 elements"},
        {kArticle, R"({"GloveBreakthroughTime":[{"Unit":"min"},30]})", Both,
         R"({"GloveBreakthroughTime":{"NumericRangeWithUnitAndQualifier":{"Unit":"min"},"PermeationChart":30}})"},
    });
}

// Strict kinds: no joining, no one-element lists, no record from a string.
TEST(ExposureControls, FieldKinds) {
    // Each field takes only its declared JSON kind: a string never becomes a boolean or a record,
    // and a map never passes as a list. Null at field level means absent, but null inside a list
    // fails for strings and records alike. An integer such as 25 is accepted for a float and
    // printed as 25.0. Only FullText is lenient: a list joins with newlines, skipping empty
    // entries, and an empty or all-empty FullText is dropped. A list given for
    // SuitableEyeProtection or SuitableProtectiveClothing is read as that record's array form.
    run_read_cases({
        {kLimits, R"({"DecompositionProduct":"true"})", Both, R"(!invalid type: string "true", expected a boolean)"},
        {kLimits, R"({"DecompositionProduct":false})", Both, R"({"DecompositionProduct":false})"},
        {kLimits, R"({"ExposureGuidelines":["a","b"]})", Both, "!invalid type: sequence, expected a string"},
        {kLimits, R"({"OccupationalExposureLimit":{}})", Both, "!invalid type: map, expected a sequence"},
        {kLimits, R"({"OccupationalExposureLimit":[]})", Both, R"({"OccupationalExposureLimit":[]})"},
        {kLimits, R"({"BiologicalLimitValue":[null]})", Both,
         "!invalid type: null, expected struct ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue"},
        {kLimits, R"({"ControlConcentration":"20 ppm"})", Both,
         R"(!invalid type: string "20 ppm", expected struct ExposureControlPersonalProtectionOccupationalExposureLimitsControlConcentration)"},
        {kLimits, R"({"SubstanceIdentifiers":1})", Both, "!invalid type: integer `1`, expected struct SubstanceIdentifiers"},
        {kEnvironment, R"({"PNEC":"0.5 mg/L"})", Both, R"(!invalid type: string "0.5 mg/L", expected a sequence)"},
        {kEnvironment, R"({"PNEC":{}})", Both, "!invalid type: map, expected a sequence"},
        {kEnvironment, R"({"PNEC":[null]})", Both, "!invalid type: null, expected struct NumericRangeWithUnitAndQualifier"},
        {kControl, R"({"NumericRangeWithUnitAndQualifier":[{"ExactValue":{"Value":25}}]})", Both,
         R"({"NumericRangeWithUnitAndQualifier":[{"ExactValue":{"Value":25.0}}]})"},
        {kLimitEntry, R"({"LimitValue":"50 ppm"})", Both,
         R"(!invalid type: string "50 ppm", expected struct ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue)"},
        {kLimitEntry, R"({"LimitValueTypeWithCountryOrOrganisation":""})", Both, R"({"LimitValueTypeWithCountryOrOrganisation":""})"},
        {kLimitValue, R"({"Limit8H":"20 ppm"})", Both,
         R"(!invalid type: string "20 ppm", expected struct ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimit8H)"},
        {kLimitValue, R"({"OtherLimitation":{}})", Both, "!invalid type: map, expected a sequence"},
        {kLimitValue, R"({"OtherLimitation":[null]})", Both,
         "!invalid type: null, expected struct ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueOtherLimitation"},
        {kShortTerm, R"({"ItemName":8})", Both, "!invalid type: integer `8`, expected a string"},
        {kShortTerm, R"({"NumericRangeWithUnitAndQualifier":{}})", Both, "!invalid type: map, expected a sequence"},
        {kEquipment, R"({"SafetySigns":"火気厳禁"})", Both, R"(!invalid type: string "火気厳禁", expected a sequence)"},
        {kEquipment, R"({"GeneralSafetyAndHealthMeasures":["a"]})", Both, "!invalid type: sequence, expected a string"},
        {kEquipment, R"({"HandProtection":[null]})", Both,
         "!invalid type: null, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection"},
        {kEquipment, R"({"EyeProtection":{}})", Both, "!invalid type: map, expected a sequence"},
        {kEquipment, R"({"RespiratoryProtection":[]})", Both, R"({"RespiratoryProtection":[]})"},
        {kEquipment, R"({"SpecialTreatmentNeeded":"耐熱"})", Both,
         R"(!invalid type: string "耐熱", expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded)"},
        {kRespiratory, R"({"SuitableRespiratoryProtectionEquipment":"防毒マスク"})", Both,
         R"(!invalid type: string "防毒マスク", expected a sequence)"},
        {kRespiratory, R"({"SuitableRespiratoryProtectionEquipment":[null]})", Both,
         "!invalid type: null, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment"},
        {kRespiratory, R"({"FullText":"","TasksNeedingRespiratoryProtection":""})", Both,
         R"({"TasksNeedingRespiratoryProtection":""})"},
        {kDevice, R"({"Manufacturer":true})", Both, "!invalid type: boolean `true`, expected a string"},
        {kHand, R"({"UnsuitableMaterials":["天然ゴム",""]})", Both, R"({"UnsuitableMaterials":["天然ゴム",""]})"},
        {kHand, R"({"UnsuitableMaterials":["天然ゴム",null]})", Both, "!invalid type: null, expected a string"},
        {kHand, R"({"UnsuitableMaterials":"天然ゴム"})", Both, R"(!invalid type: string "天然ゴム", expected a sequence)"},
        {kHand, R"({"RecommendedProtectiveGloveArticles":[null]})", Both,
         "!invalid type: null, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticles"},
        {kHand, R"({"FullText":["a","","b"]})", Both, R"({"FullText":"a\nb"})"},
        {kGlove, R"({"GloveBreakthroughTime":"8時間"})", Both,
         R"(!invalid type: string "8時間", expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticlesGloveBreakthroughTime)"},
        {kGlove, R"({"ThicknessOfGloveMaterial":0.4})", Both,
         "!invalid type: floating point `0.4`, expected struct NumericRangeWithUnitAndQualifier"},
        {kEye, R"({"UnSuitableEyeProtection":["a"]})", Both, "!invalid type: sequence, expected a string"},
        {kEye, R"({"SuitableEyeProtection":[{"Type":"ゴーグル"}]})", Both, "!invalid type: map, expected a string"},
        {kEye, R"({"SuitableEyeProtection":"ゴーグル"})", Both,
         R"(!invalid type: string "ゴーグル", expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection)"},
        {kEye, R"({"FullText":["",""]})", Both, "{}"},
        {kSkin, R"({"SuitableProtectiveClothing":[{"Material":"Tychem"}]})", Both, "!invalid type: map, expected a sequence"},
        {kSkin, R"({"AdditionalSkinProtectionMeasures":["a"]})", Both, "!invalid type: sequence, expected a string"},
        {kClothing, R"({"RecommendedProtectiveClothingArticles":{}})", Both, "!invalid type: map, expected a sequence"},
        {kClothing, R"({"RecommendedProtectiveClothingArticles":[null]})", Both,
         "!invalid type: null, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticles"},
        {kSection, R"({"SpecialInstructions":"换气"})", Both, R"(!invalid type: string "换气", expected a sequence)"},
        {kSection, R"({"AppropriateEngineeringControls":["",""]})", Both, R"({"AppropriateEngineeringControls":["",""]})"},
        {kSection, R"({"AppropriateEngineeringControls":["a",null]})", Both, "!invalid type: null, expected a string"},
        {kSection, R"({"OccupationalExposureLimits":[null]})", Both,
         "!invalid type: null, expected struct ExposureControlPersonalProtectionOccupationalExposureLimits"},
        {kSection, "null", Memory, "!invalid type: null, expected struct ExposureControlPersonalProtection"},
        // A failure deep inside travels up unchanged.
        {kSection,
         R"({"PersonalProtectionEquipment":{"HandProtection":[{"RecommendedProtectiveGloveArticles":[{"GloveBreakthroughTime":{"PermeationChart":1.5}}]}]}})",
         Both, "!invalid type: floating point `1.5`, expected i64"},
    });
}

// Keys match only as the schema spells them.
TEST(ExposureControls, KeysMatchOnlyAsSpelt) {
    // Unknown keys are ignored without error, so a misspelt or wrongly cased key yields an empty
    // record rather than a failure. These spellings must be kept as they are: ProductInfomation,
    // lower-case substance, UnSuitableEyeProtection on eye protection but
    // UnsuitableProtectiveClothing on skin, and ThicknessOfGloveMaterial on clothing articles.
    // kLimits has no key named after the list that holds it, so that key is ignored too.
    run_read_cases({
        {kGlove, R"({"ProductInformation":"x","material":"y"})", Both, "{}"},
        {kGlove, R"({"ProductInfomation":"x"})", Both, R"({"ProductInfomation":"x"})"},
        {kBiological, R"({"Substance":"a"})", Both, "{}"},
        {kBiological, R"({"substance":"a"})", Both, R"({"substance":"a"})"},
        {kLimits, R"({"OccupationalExposureLimits":[]})", Both, "{}"},
        {kEye, R"({"UnsuitableEyeProtection":"a"})", Both, "{}"},
        {kSkin, R"({"UnSuitableProtectiveClothing":"a"})", Both, "{}"},
        {kArticle, R"({"ThicknessOfClothingMaterial":{},"ClothingBreakthroughTime":{},"ThicknessOfGloveMaterial":{}})", Both,
         R"({"ThicknessOfGloveMaterial":{}})"},
        {kLimitValue, R"({"limit8H":{}})", Both, "{}"},
    });
}

// With two bad fields the in-memory route reports the first key in byte order,
// the text route the first in the text.
TEST(ExposureControls, FirstFailureByRoute) {
    // Upper-case bytes sort before lower-case, so in memory ItemName fails before substance
    // because 'I' is below 's'. Likewise AppropriateTechnicalManagement comes before
    // ExposureGuidelines, EyeProtection before GeneralSafetyAndHealthMeasures, OtherLimitation
    // before PeakLimitation, AdditionalInfo before SpecialInstructions, and FullText before
    // UnsuitableProtectiveClothing. The FullText error lists its three accepted kinds. A repeated
    // key fails with its position on the text route, while the in-memory route ends with the later
    // value.
    run_read_cases({
        {kLimits, R"({"ExposureGuidelines":1,"AppropriateTechnicalManagement":2})", Memory,
         "!invalid type: integer `2`, expected a string"},
        {kLimits, R"({"ExposureGuidelines":1,"AppropriateTechnicalManagement":2})", Text,
         "!invalid type: integer `1`, expected a string"},
        {kEquipment, R"({"GeneralSafetyAndHealthMeasures":1,"EyeProtection":"x"})", Text,
         "!invalid type: integer `1`, expected a string"},
        {kEquipment, R"({"GeneralSafetyAndHealthMeasures":1,"EyeProtection":"x"})", Memory,
         R"(!invalid type: string "x", expected a sequence)"},
        {kLimitValue, R"({"PeakLimitation":1,"OtherLimitation":2})", Memory, "!invalid type: integer `2`, expected a sequence"},
        {kLimitValue, R"({"PeakLimitation":1,"OtherLimitation":2})", Text,
         "!invalid type: integer `1`, expected struct ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValuePeakLimitation"},
        {kBiological, R"({"substance":1,"ItemName":{}})", Memory, "!invalid type: map, expected a string"},
        {kBiological, R"({"substance":1,"ItemName":{}})", Text, "!invalid type: integer `1`, expected a string"},
        {kSection, R"({"SpecialInstructions":1,"AdditionalInfo":"x"})", Memory,
         R"(!invalid type: string "x", expected struct AdditionalInfo)"},
        {kSection, R"({"SpecialInstructions":1,"AdditionalInfo":"x"})", Text, "!invalid type: integer `1`, expected a sequence"},
        {kSkin, R"({"UnsuitableProtectiveClothing":1,"FullText":{}})", Memory,
         "!invalid type: map, expected a string, an array of strings, or null"},
        {kSection, R"({"SpecialInstructions":null,"SpecialInstructions":[]})", Text,
         "!duplicate field `SpecialInstructions` at line 1 column 49"},
        {kSection, R"({"SpecialInstructions":null,"SpecialInstructions":[]})", Memory, R"({"SpecialInstructions":[]})"},
    });
}

// The document: a null section is absent on the text route; a present empty
// section is pruned from the print, a false flag is not.
TEST(ExposureControls, InTheDocument) {
    // A null section read from text leaves the optional member empty rather than holding an empty
    // record.
    auto absent = vm::SdsRoot::from_json_text(R"({"ExposureControlPersonalProtection":null})");
    // Stops before the optional is inspected if the read failed.
    ASSERT_TRUE(absent.ok()) << absent.error();
    EXPECT_FALSE(absent->ExposureControlPersonalProtection.has_value());

    // A section whose only content is a false flag, a single-space string and a list holding one
    // empty string.
    auto doc = vm::SdsRoot::from_json_text(
        R"({"ExposureControlPersonalProtection":{"OccupationalExposureLimits":[{"DecompositionProduct":false,"ExposureGuidelines":" "}],
            "PersonalProtectionEquipment":{"SafetySigns":[""]}}})");
    ASSERT_TRUE(doc.ok()) << doc.error();
    // Unlike the compact writer, the document printer drops the blank ExposureGuidelines and the
    // SafetySigns list of one empty string. It also drops the equipment record those leave empty,
    // but keeps the false flag. Output uses two-space indentation and ends without a newline.
    EXPECT_EQ(vm::print_document(*doc),
              "{\n"
              "  \"ExposureControlPersonalProtection\": {\n"
              "    \"OccupationalExposureLimits\": [\n"
              "      {\n"
              "        \"DecompositionProduct\": false\n"
              "      }\n"
              "    ]\n"
              "  }\n"
              "}");

    // The array form is checked at document level too; the text route adds line and column to the
    // same length message that ArrayLengths expects.
    auto bad = vm::SdsRoot::from_json_text("{\"ExposureControlPersonalProtection\": []}");
    // Stops here if the read succeeded, because the next line reads error() from the result.
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "invalid length 0, expected struct ExposureControlPersonalProtection with 5 elements at line 1 column 39");
}
