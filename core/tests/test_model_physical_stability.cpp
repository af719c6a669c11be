// Sections 9 and 10: physical and chemical properties, stability and reactivity.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "model_test_util.hpp"

using namespace model_test;

namespace {

// Short aliases for the type names that the case tables below pass as the first member of each
// read case, so that each case fits on a line or two.
const char* PCP = "PhysicalChemicalProperties";
const char* FLASH = "PhysicalChemicalPropertiesFlashPoint";
const char* DENS = "PhysicalChemicalPropertiesDensities";
const char* BOIL = "PhysicalChemicalPropertiesBoilingPointRelated";
const char* BOILC = "PhysicalChemicalPropertiesBoilingPointRelatedCondition";
const char* VISCC = "PhysicalChemicalPropertiesDynamicViscosityCondition";
const char* PH = "PhysicalChemicalPropertiesPhValue";
const char* VAP = "PhysicalChemicalPropertiesVapourPressure";
const char* OTHERSOL = "PhysicalChemicalPropertiesSolubilitiesOtherSolubility";
const char* BASE = "PhysicalChemicalPropertiesBasePhysicalChemicalProperties";
const char* SOL = "PhysicalChemicalPropertiesSolubilities";
const char* PSIZE = "PhysicalChemicalPropertiesParticleSize";
const char* SR = "StabilityReactivity";
const char* HR = "StabilityReactivityHazardousReactions";
const char* HDP = "StabilityReactivityHazardousDecompositionProducts";

// One row of kLengths: a type name, the element count of its full array form, and the positions
// text that the test at the first TEST parses.
struct LengthRow {
    const char* type;
    // Element count of the full array form; the parsed positions list must have exactly this many
    // entries, which the ASSERT_EQ in ArrayFormLengths checks.
    std::size_t fields;
    // The position named by an array of 0, 1, ... fields-1 nulls; "strict" for 0, 1, 2, ...
    const char* positions;
};

// The array-form length of every type of both sections: which position a short
// array names. Lenient positions (the text conditions, the lenient texts of
// section 10 and Flammability) may be missing; every other position is needed.
const LengthRow kLengths[] = {
    {"PhysicalChemicalProperties", 21, "0 1 2 4 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"},
    {"PhysicalChemicalPropertiesFlashPoint", 4, "0 1 3 3"},
    {"PhysicalChemicalPropertiesAutoignitionTemperature", 4, "0 1 3 3"},
    {"PhysicalChemicalPropertiesDecompositionTemperature", 4, "0 1 3 3"},
    {"PhysicalChemicalPropertiesRelativeVapourDensity", 4, "0 1 3 3"},
    {"PhysicalChemicalPropertiesRadioactivity", 4, "0 1 3 3"},
    {"PhysicalChemicalPropertiesBulkDensity", 4, "0 1 3 3"},
    {"PhysicalChemicalPropertiesBurningPersistence", 4, "0 1 3 3"},
    {"PhysicalChemicalPropertiesDensities", 5, "0 1 2 4 4"},
    {"PhysicalChemicalPropertiesExplosionLimit", 5, "0 1 2 4 4"},
    {"PhysicalChemicalPropertiesOtherPhysicalChemicalProperty", 5, "0 1 2 4 4"},
    {"PhysicalChemicalPropertiesParticleSizeItemName", 5, "0 1 2 4 4"},
    {"PhysicalChemicalPropertiesBoilingPointRelatedCondition", 3, "strict"},
    {"PhysicalChemicalPropertiesMeltingPointRelatedCondition", 3, "strict"},
    {"PhysicalChemicalPropertiesDynamicViscosityCondition", 3, "strict"},
    {"PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition", 3, "strict"},
    {"PhysicalChemicalPropertiesSolubilitiesWaterSolubilityCondition", 3, "strict"},
    {"PhysicalChemicalPropertiesVapourPressureCondition", 3, "strict"},
    {"PhysicalChemicalPropertiesPartitionCoefficientCondition", 3, "strict"},
    {"PhysicalChemicalPropertiesPhValueCondition", 3, "strict"},
    {"PhysicalChemicalPropertiesPartitionCoefficient", 4, "strict"},
    {"PhysicalChemicalPropertiesPhValue", 4, "strict"},
    {"PhysicalChemicalPropertiesVapourPressure", 4, "strict"},
    {"PhysicalChemicalPropertiesSolubilitiesWaterSolubility", 4, "strict"},
    {"PhysicalChemicalPropertiesMeltingPointRelated", 5, "strict"},
    {"PhysicalChemicalPropertiesBoilingPointRelated", 5, "strict"},
    {"PhysicalChemicalPropertiesDynamicViscosity", 5, "strict"},
    {"PhysicalChemicalPropertiesSolubilitiesOtherSolubility", 5, "strict"},
    {"PhysicalChemicalPropertiesBasePhysicalChemicalProperties", 5, "strict"},
    {"PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold", 2, "strict"},
    {"PhysicalChemicalPropertiesSolubilities", 3, "strict"},
    {"PhysicalChemicalPropertiesParticleSize", 2, "strict"},
    {"StabilityReactivity", 7, "strict"},
    {"StabilityReactivityHazardousReactions", 6, "1 1 2 3 4 5"},
    {"StabilityReactivityHazardousDecompositionProducts", 3, "2 2 2"},
};

}  // namespace

// For each row, every array shorter than the full form must fail and name positions[given]. Take
// FlashPoint, with fields 4 and positions "0 1 3 3". Zero nulls name 0 and one null names 1. Two
// nulls name 3, because the lenient Condition at position 2 may be missing and the next needed
// position is 3. Three nulls also name 3. Four nulls read as "{}".
TEST(PhysicalStability, ArrayFormLengths) {
    // Collects every type name with a row, so the registry loop at the end can spot a type that
    // has none.
    std::set<std::string> listed;
    for (const auto& row : kLengths) {
        listed.insert(row.type);
        std::vector<std::size_t> positions;
        // "strict" means every position is needed, so an array of n elements names position n; the
        // list is simply 0 up to fields-1.
        if (std::string(row.positions) == "strict") {
            for (std::size_t i = 0; i < row.fields; ++i) positions.push_back(i);
        } else {
            // Otherwise the string holds whitespace-separated positions, read until extraction
            // fails at the end of the text.
            std::istringstream in(row.positions);
            for (std::size_t p; in >> p;) positions.push_back(p);
        }
        // Stops this test at a row whose positions text has the wrong count; otherwise
        // positions[given] below could index past the list.
        ASSERT_EQ(positions.size(), row.fields) << row.type;
        // The tail shared by every expected length error of this type, e.g. "struct
        // PhysicalChemicalPropertiesDensities with 5 elements".
        std::string with = std::string("struct ") + row.type + " with " + std::to_string(row.fields) + " elements";
        std::vector<ReadCase> cases;
        // A leading "!" marks the expected error text. Any other expectation is the expected JSON
        // the value reads to.
        for (std::size_t given = 0; given < row.fields; ++given)
            cases.push_back({row.type, nulls(given), Both,
                             "!invalid length " + std::to_string(positions[given]) + ", expected " + with});
        // A full-length array of nulls must read to an empty object, since null fields are left
        // out of the output.
        cases.push_back({row.type, nulls(row.fields), Both, "{}"});
        run_read_cases(cases);
    }
    // Every registered type of both sections has its row.
    for (const auto& t : veltrane::model::registry()) {
        if (t.name.starts_with("PhysicalChemicalProperties") || t.name.starts_with("StabilityReactivity")) {
            // count is 1 when the name was inserted from a row and 0 when it was not.
            EXPECT_TRUE(listed.count(std::string(t.name))) << "no length row for " << t.name;
        }
    }
}

// Array forms bind elements by position. The first case shows that a text Condition list is joined
// with "\n" after its empty strings are dropped.
TEST(PhysicalStability, ArrayFormsReadByPosition) {
    // A Densities array of 3 elements names position 4, not 3, because position 3 is its lenient
    // Condition; this matches the row "0 1 2 4 4". Over-long arrays fail differently by route: the
    // text route reports trailing characters or a trailing comma, while the in-memory route
    // reports the length.
    run_read_cases({
        {FLASH, R"([{"Unit":"℃"},"ASTM D56",["closed","","cup"],{"ItemName":"n"}])", Both,
         R"({"AdditionalInfo":{"ItemName":"n"},"Condition":"closed\ncup","Method":"ASTM D56","NumericRangeWithUnitAndQualifier":{"Unit":"℃"}})"},
        {DENS, R"(["密度",null,"m"])", Both,
         "!invalid length 4, expected struct PhysicalChemicalPropertiesDensities with 5 elements"},
        {DENS, R"(["密度",null,"m",null,null,null])", Text, "!trailing characters"},
        {DENS, R"(["密度",null,"m",null,null,])", Text, "!trailing comma"},
        {DENS, R"(["密度",null,"m",null,null,null])", Memory, "!invalid length 6, expected fewer elements in array"},
        // An element is read before the next one is looked for.
        {PH, R"([5])", Both, "!invalid type: integer `5`, expected struct NumericRangeWithUnitAndQualifier"},
        {BOILC, R"([101.325,"kPa",null])", Both, R"({"PressureValue":101.325,"Unit":"kPa"})"},
        {BOILC, R"([101.325,"kPa"])", Both,
         "!invalid length 2, expected struct PhysicalChemicalPropertiesBoilingPointRelatedCondition with 3 elements"},
        {VISCC, R"(["25",null,null,null])", Both, R"(!invalid type: string "25", expected f64)"},
        {VISCC, R"([25,null,null,null])", Memory, "!invalid length 4, expected fewer elements in array"},
        {BOIL, R"(["沸点",null,null,null,null])", Both, R"({"ItemName":"沸点"})"},
        {BOIL, R"(["沸点"])", Both,
         "!invalid length 1, expected struct PhysicalChemicalPropertiesBoilingPointRelated with 5 elements"},
        {BASE, R"(["液体","無色","無臭",null,null])", Both, R"({"Colour":"無色","Odour":"無臭","PhysicalState":"液体"})"},
        {BASE, R"({"OdourThreshold":[null]})", Both,
         "!invalid length 1, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold with 2 elements"},
        {SOL, R"([[],[],null])", Both, R"({"OtherSolubility":[],"WaterSolubility":[]})"},
        {SOL, R"([[],[]])", Both, "!invalid length 2, expected struct PhysicalChemicalPropertiesSolubilities with 3 elements"},
        {PSIZE, R"([[{"ItemName":"D50"}]])", Both,
         "!invalid length 1, expected struct PhysicalChemicalPropertiesParticleSize with 2 elements"},
        {PSIZE, R"([[{"ItemName":"D50"}],null])", Both, R"({"ItemName":[{"ItemName":"D50"}]})"},
        // Flammability at position 3 may be missing; position 4 may not.
        {PCP, nulls(3), Both, "!invalid length 4, expected struct PhysicalChemicalProperties with 21 elements"},
        {HDP, R"(["CO","燃焼時"])", Both,
         "!invalid length 2, expected struct StabilityReactivityHazardousDecompositionProducts with 3 elements"},
        {HDP, R"([{"Substance":"CO"},null,null])", Both,
         "!invalid type: map, expected a string, an array of strings, or null"},
        {HR, R"(["a","b"])", Both, "!invalid length 2, expected struct StabilityReactivityHazardousReactions with 6 elements"},
        {SR, nulls(8), Text, "!trailing characters"},
        {SR, nulls(8), Memory, "!invalid length 8, expected fewer elements in array"},
    });
}

// Lenient text fields take a string, an array of strings, or null. An array is joined with "\n"
// after its empty strings are dropped. A result that ends up empty leaves the field out, so
// ["",""] gives "{}", but " " is kept because it is not empty. A null or non-string element is an
// error, not a skipped entry.
TEST(PhysicalStability, LenientTexts) {
    // The later cases contrast strict texts such as Method, Colour and MaterialsToAvoid: they
    // reject lists and keep "" as a present value. Condition records such as
    // VapourPressureCondition accept no string at all.
    run_read_cases({
        // Condition of the measured properties with a text condition.
        {FLASH, R"({"Condition":["a","","b"]})", Both, R"({"Condition":"a\nb"})"},
        {FLASH, R"({"Condition":""})", Both, "{}"},
        {FLASH, R"({"Condition":[]})", Both, "{}"},
        {FLASH, R"({"Condition":["",""]})", Both, "{}"},
        {FLASH, R"({"Condition":" "})", Both, R"({"Condition":" "})"},
        {FLASH, R"({"Condition":[null]})", Both, "!invalid type: null, expected a string"},
        {FLASH, R"({"Condition":["a",5]})", Both, "!invalid type: integer `5`, expected a string"},
        {FLASH, R"({"Condition":5})", Both, "!invalid type: integer `5`, expected a string, an array of strings, or null"},
        {FLASH, R"({"Condition":true})", Both,
         "!invalid type: boolean `true`, expected a string, an array of strings, or null"},
        {DENS, R"({"Condition":{"Temperature":20}})", Both,
         "!invalid type: map, expected a string, an array of strings, or null"},
        {"PhysicalChemicalPropertiesParticleSizeItemName", R"({"Condition":["乾式","分散"]})", Both,
         R"({"Condition":"乾式\n分散"})"},
        // Lenient texts of section 10.
        {HDP, R"({"Substance":["CO","","CO2"]})", Both, R"({"Substance":"CO\nCO2"})"},
        {HDP, R"({"Substance":[""]})", Both, "{}"},
        {HDP, R"({"Condition":{}})", Both, "!invalid type: map, expected a string, an array of strings, or null"},
        {HDP, R"({"Condition":["fire",1]})", Both, "!invalid type: integer `1`, expected a string"},
        {HR, R"({"FullText":""})", Both, "{}"},
        {HR, R"({"FullText":["強酸化剤と反応","Reacts with oxidisers"]})", Both,
         R"({"FullText":"強酸化剤と反応\nReacts with oxidisers"})"},
        // Strict texts beside them take no list and keep the empty string.
        {HR, R"({"Flammability":["a"]})", Both, "!invalid type: sequence, expected a string"},
        {SR, R"({"MaterialsToAvoid":["酸化剤","酸"]})", Both, "!invalid type: sequence, expected a string"},
        {SR, R"({"MaterialsToAvoid":5})", Both, "!invalid type: integer `5`, expected a string"},
        {SR, R"({"ConditionsToAvoid":""})", Both, R"({"ConditionsToAvoid":""})"},
        {FLASH, R"({"Method":""})", Both, R"({"Method":""})"},
        {FLASH, R"({"Method":["a"]})", Both, "!invalid type: sequence, expected a string"},
        {BASE, R"({"Colour":["無色","透明"]})", Both, "!invalid type: sequence, expected a string"},
        {BASE, R"({"Odour":{"FullText":"無臭"}})", Both, "!invalid type: map, expected a string"},
        {BASE, R"({"PhysicalState":3})", Both, "!invalid type: integer `3`, expected a string"},
        // Condition records have no text form.
        {VAP, R"({"Condition":"20 ℃"})", Both,
         R"(!invalid type: string "20 ℃", expected struct PhysicalChemicalPropertiesVapourPressureCondition)"},
        {BOIL, R"({"Condition":"101.3 kPa"})", Both,
         R"(!invalid type: string "101.3 kPa", expected struct PhysicalChemicalPropertiesBoilingPointRelatedCondition)"},
        {OTHERSOL, R"({"Condition":false})", Both,
         "!invalid type: boolean `false`, expected struct PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition"},
        {BOILC, R"({"Unit":["kPa"]})", Both, "!invalid type: sequence, expected a string"},
        {BOILC, R"({"OtherCondition":""})", Both, R"({"OtherCondition":""})"},
    });
}

// Flammability never fails on value type. A plain string becomes a one-element list, and a
// non-array, non-string value is dropped. Within a list, empty strings, numbers, null, booleans
// and nested arrays are dropped. An object gives its AdditionalInfo FullText strings joined with "
// / " (["x",1,"y"] gives "x / y"), or its ItemName when that text yields nothing. Failing both, it
// gives compact JSON with sorted keys, so {"b":1,"a":…} prints "a" first and {} prints "{}".
TEST(PhysicalStability, Flammability) {
    // 200 nested opening and 200 closing brackets, deeper than the text reader's nesting
    // allowance.
    std::string deep(200, '[');
    deep += std::string(200, ']');
    // The last text-route cases expect the deep value to fail under Flammability, which is read
    // whole, but to read as "{}" under the unknown key Flammable.
    run_read_cases({
        {PCP, R"({"Flammability":"引火性の高い液体"})", Both, R"({"Flammability":["引火性の高い液体"]})"},
        {PCP, R"({"Flammability":""})", Both, "{}"},
        {PCP, R"({"Flammability":{"ItemName":"x"}})", Both, "{}"},
        {PCP, R"({"Flammability":true})", Both, "{}"},
        {PCP, R"({"Flammability":3.5})", Both, "{}"},
        {PCP, R"({"Flammability":null})", Both, "{}"},
        {PCP, R"({"Flammability":["a",{"ItemName":"b"},{"AdditionalInfo":{"FullText":["c","d"]}},3,null,""]})", Both,
         R"({"Flammability":["a","b","c / d"]})"},
        {PCP, R"({"Flammability":[{"Class":"Flam. Liq. 2"}]})", Both,
         R"({"Flammability":["{\"Class\":\"Flam. Liq. 2\"}"]})"},
        {PCP, R"({"Flammability":["",  "a", null, 5, {"ItemName":"b"}, {}, [["x"]], false]})", Both,
         R"({"Flammability":["a","b","{}"]})"},
        {PCP, R"({"Flammability":[{"ItemName":"z","AdditionalInfo":{"FullText":["x",1,"y"]}}]})", Both,
         R"({"Flammability":["x / y"]})"},
        {PCP, R"({"Flammability":[{"AdditionalInfo":{"FullText":""}}]})", Both, "{}"},
        {PCP, R"({"Flammability":[{"AdditionalInfo":{"FullText":[1]},"ItemName":"n"}]})", Both,
         R"({"Flammability":["n"]})"},
        {PCP, R"({"Flammability":[{"b":1,"a":[true,null,0.5]}]})", Both,
         R"({"Flammability":["{\"a\":[true,null,0.5],\"b\":1}"]})"},
        {PCP, R"({"Flammability":[]})", Both, "{}"},
        // Read whole on the text route: a syntax error inside still fails, and
        // the value counts against the nesting allowance.
        {PCP, R"({"Flammability":[1,]})", Text, "!trailing comma"},
        {PCP, "{\"Flammability\":" + deep + "}", Text, "!recursion limit exceeded"},
        {PCP, "{\"Flammable\":" + deep + "}", Text, "{}"},
        // In the array form it keeps its lenient reading.
        {PCP, R"([null,null,null,[{"ItemName":"F"}],null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
         Both, R"({"Flammability":["F"]})"},
    });
}

// List fields accept only an array. Each element must be a record, in object or array form, and a
// null element fails rather than being dropped.
TEST(PhysicalStability, ListsTakeOnlyArrays) {
    // The final case expects HazardousReactions given [] to fail naming length 1, not 0: position
    // 0 of that type is lenient, per the row "1 1 2 3 4 5". [null,null,null,null] in a FlashPoint
    // list reads as an empty record, the same as {}.
    run_read_cases({
        {PCP, R"({"FlashPoint":{}})", Both, "!invalid type: map, expected a sequence"},
        {PCP, R"({"FlashPoint":[null]})", Both, "!invalid type: null, expected struct PhysicalChemicalPropertiesFlashPoint"},
        {PCP, R"({"DynamicViscosity":["1.2 mPa·s"]})", Both,
         R"(!invalid type: string "1.2 mPa·s", expected struct PhysicalChemicalPropertiesDynamicViscosity)"},
        {PCP, R"({"FlashPoint":[]})", Both, R"({"FlashPoint":[]})"},
        {PCP, R"({"FlashPoint":[{},[null,null,null,null]]})", Both, R"({"FlashPoint":[{},{}]})"},
        {SOL, R"({"OtherSolubility":[{"Solvent":"a"},null,{"Solvent":"c"}]})", Both,
         "!invalid type: null, expected struct PhysicalChemicalPropertiesSolubilitiesOtherSolubility"},
        {SOL, R"({"OtherSolubility":[{"Solvent":"a"},{"Solvent":"b"},{"Solvent":"c"}]})", Both,
         R"({"OtherSolubility":[{"Solvent":"a"},{"Solvent":"b"},{"Solvent":"c"}]})"},
        {SOL, R"({"WaterSolubility":{}})", Both, "!invalid type: map, expected a sequence"},
        {PSIZE, R"({"ItemName":"D50"})", Both, R"(!invalid type: string "D50", expected a sequence)"},
        {PSIZE, R"({"ItemName":[5]})", Both,
         "!invalid type: integer `5`, expected struct PhysicalChemicalPropertiesParticleSizeItemName"},
        {PCP, R"("section 9")", Both, R"(!invalid type: string "section 9", expected struct PhysicalChemicalProperties)"},
        {PCP, "null", Memory, "!invalid type: null, expected struct PhysicalChemicalProperties"},
        {SR, "null", Memory, "!invalid type: null, expected struct StabilityReactivity"},
        {SR, R"({"HazardousReactions":"なし"})", Both,
         R"(!invalid type: string "なし", expected struct StabilityReactivityHazardousReactions)"},
        {SR, R"({"HazardousReactions":[]})", Both,
         "!invalid length 1, expected struct StabilityReactivityHazardousReactions with 6 elements"},
    });
}

// Keys match exactly and by case. Unknown keys, including keys that belong to another record's
// shape, are ignored rather than rejected.
TEST(PhysicalStability, KeysAsSpelt) {
    // A repeated key is an error on the text route. On the in-memory route the later value wins,
    // so Unit null then "kPa" reads as {"Unit":"kPa"}.
    run_read_cases({
        // The number key of the other shape is an unknown key.
        {BOILC, R"({"Temperature":25})", Both, "{}"},
        {VISCC, R"({"PressureValue":101.3})", Both, "{}"},
        // Solvent and ItemName belong to different shapes.
        {OTHERSOL, R"({"ItemName":"x","Solvent":"エタノール"})", Both, R"({"Solvent":"エタノール"})"},
        {BOIL, R"({"Solvent":"x"})", Both, "{}"},
        // "Odour" is exactly five characters; a longer key is another key.
        {BASE, R"({"OdourThresholdValue":5,"Odours":5,"odour":5})", Both, "{}"},
        {PSIZE, R"({"itemName":[1]})", Both, "{}"},
        {SR, R"({"stabilityDescription":"x","ReactivityDescription":"安定"})", Both, R"({"ReactivityDescription":"安定"})"},
        {SR, R"({"ConditionsToAvoid":null,"ConditionsToAvoid":"熱"})", Text, "!duplicate field `ConditionsToAvoid`"},
        {PCP, R"({"PhValue":null,"PhValue":[]})", Text, "!duplicate field `PhValue`"},
        {BOILC, R"({"Unit":null,"Unit":"kPa"})", Text, "!duplicate field `Unit`"},
        {BOILC, R"({"Unit":null,"Unit":"kPa"})", Memory, R"({"Unit":"kPa"})"},
    });
}

// Two bad fields: the text route names the first in the text, the in-memory
// route the one whose key sorts first.
TEST(PhysicalStability, FirstBadFieldByRoute) {
    run_read_cases({
        {FLASH, R"({"NumericRangeWithUnitAndQualifier":1,"AdditionalInfo":2})", Text,
         "!invalid type: integer `1`, expected struct NumericRangeWithUnitAndQualifier"},
        {FLASH, R"({"NumericRangeWithUnitAndQualifier":1,"AdditionalInfo":2})", Memory,
         "!invalid type: integer `2`, expected struct AdditionalInfo"},
        {DENS, R"({"Method":1,"AdditionalInfo":2})", Memory, "!invalid type: integer `2`, expected struct AdditionalInfo"},
        {DENS, R"({"Method":1,"AdditionalInfo":2})", Text, "!invalid type: integer `1`, expected a string"},
        {VAP, R"({"Method":1,"Condition":"x"})", Memory,
         R"(!invalid type: string "x", expected struct PhysicalChemicalPropertiesVapourPressureCondition)"},
        {VAP, R"({"Method":1,"Condition":"x"})", Text, "!invalid type: integer `1`, expected a string"},
        {BASE, R"({"PhysicalState":1,"OdourThreshold":2})", Memory,
         "!invalid type: integer `2`, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold"},
        {BASE, R"({"PhysicalState":1,"OdourThreshold":2})", Text, "!invalid type: integer `1`, expected a string"},
        {SOL, R"({"WaterSolubility":1,"AdditionalInfo":2})", Memory, "!invalid type: integer `2`, expected struct AdditionalInfo"},
        {SOL, R"({"WaterSolubility":1,"AdditionalInfo":2})", Text, "!invalid type: integer `1`, expected a sequence"},
        {PCP, R"({"FlashPoint":1,"Densities":2})", Memory, "!invalid type: integer `2`, expected a sequence"},
        {PCP, R"({"FlashPoint":1,"Densities":2})", Text, "!invalid type: integer `1`, expected a sequence"},
        {SR, R"({"StabilityDescription":1,"AdditionalInfo":"x"})", Memory,
         R"(!invalid type: string "x", expected struct AdditionalInfo)"},
        {SR, R"({"StabilityDescription":1,"AdditionalInfo":"x"})", Text, "!invalid type: integer `1`, expected a string"},
        // A fault deep inside a section fails the section, with its position on the text route.
        {PCP, "{\"MeltingPointRelated\":[{\"Condition\":\n  {\"PressureValue\":\"1 atm\"}}]}", Text,
         "!invalid type: string \"1 atm\", expected f64 at line 2 column 26"},
    });
}

// Numeric fields take only JSON numbers and read them as f64. 25 prints as 25.0, -0 keeps its sign
// as -0.0, and 1e-400 underflows to 0.0 while 1e400 fails as out of range. The 21-digit integer
// rounds to the nearest double, 1.2345678901234568e+20, and 0.00001 prints without an exponent.
TEST(PhysicalStability, Numbers) {
    // Strings, even digits-only ones like "25", booleans and one-element arrays are all type
    // errors here; no text is parsed into a number.
    run_read_cases({
        {VISCC, R"({"Temperature":25})", Both, R"({"Temperature":25.0})"},
        {VISCC, R"({"Temperature":-0})", Both, R"({"Temperature":-0.0})"},
        {VISCC, R"({"Temperature":1e-400})", Both, R"({"Temperature":0.0})"},
        {VISCC, R"({"Temperature":1e400})", Both, "!number out of range"},
        {VISCC, R"({"Temperature":123456789012345678901})", Both, R"({"Temperature":1.2345678901234568e+20})"},
        {VISCC, R"({"Temperature":0.00001})", Both, R"({"Temperature":0.00001})"},
        {VISCC, R"({"Temperature":"25"})", Both, R"(!invalid type: string "25", expected f64)"},
        {VISCC, R"({"Temperature":"25 ℃"})", Both, R"(!invalid type: string "25 ℃", expected f64)"},
        {VISCC, R"({"Temperature":true})", Both, "!invalid type: boolean `true`, expected f64"},
        {BOILC, R"({"PressureValue":101.325,"Unit":"kPa"})", Both, R"({"PressureValue":101.325,"Unit":"kPa"})"},
        {BOILC, R"({"PressureValue":[101.3]})", Both, "!invalid type: sequence, expected f64"},
    });
}

// Each section's golden JSON file is checked through expect_golden_round_trip, one test per
// section.
TEST(Golden, PhysicalChemicalPropertiesRoundTrip) { expect_golden_round_trip("golden/physical_chemical.json"); }
TEST(Golden, StabilityReactivityRoundTrip) { expect_golden_round_trip("golden/stability_reactivity.json"); }
