/*
 * These tests cover how the document model reads JSON through two routes: parsing text (Text) and
 * reading an already-parsed value (Memory). Each run_read_cases entry names a type, an input, the
 * routes to try and the expected compact output, or "!" followed by the error. The text route
 * reports line and column, while the in-memory route sees objects whose duplicates are already
 * folded. Later tests read whole SdsRoot documents, check the pruned and sorted printing against
 * the declaration-ordered compact form, and round-trip golden fixtures.
 */
#include <gtest/gtest.h>

#include "json/printer.hpp"
#include "model/document.hpp"
#include "model_test_util.hpp"

using namespace model_test;
namespace vm = veltrane::model;

TEST(Datasheet, ReadingRules) {
    run_read_cases({
        {"Datasheet", "{}", Both, "{}"},
        {"Datasheet", R"({"IssueDate":"","RevisionDate":["a",""],"VersionNo":[]})", Both,
         R"({"IssueDate":"","RevisionDate":["a",""],"VersionNo":[]})"},
        {"Datasheet", R"(["2020-01-01",["r1"],["v1"],["j1"],"1.0",{"ItemName":"x"}])", Both,
         R"({"AdditionalInfo":{"ItemName":"x"},"IssueDate":"2020-01-01","JISVersionNo":["j1"],"RevisionDate":["r1"],"SDS-SchemaVersionNo":"1.0","VersionNo":["v1"]})"},
        {"Datasheet", R"(["a",null,null,null,null])", Text,
         "!invalid length 5, expected struct Datasheet with 6 elements at line 1 column 24"},
        {"Datasheet", R"(["a",null,null,null,null])", Memory,
         "!invalid length 5, expected struct Datasheet with 6 elements"},
        {"Datasheet", "[]", Both, "!invalid length 0, expected struct Datasheet with 6 elements"},
        {"Datasheet", "[null,null,null,null,null,null]", Both, "{}"},
        {"Datasheet", "[null,null,null,null,null,null,null]", Text, "!trailing characters"},
        {"Datasheet", "[null,null,null,null,null,null,]", Text, "!trailing comma"},
        {"Datasheet", "[null,null,null,null,null,null,null]", Memory,
         "!invalid length 7, expected fewer elements in array"},
        {"Datasheet", R"({"RevisionDate":"2020"})", Both, R"(!invalid type: string "2020", expected a sequence)"},
        {"Datasheet", "{\n  \"IssueDate\":\n      5}", Text,
         "!invalid type: integer `5`, expected a string at line 3 column 7"},
        {"Datasheet", R"({"IssueDate":5})", Memory, "!invalid type: integer `5`, expected a string"},
        {"Datasheet", R"({"IssueDate":null, "VersionNo" : null})", Both, "{}"},
        {"Datasheet", R"({"issuedate":"x","IssueDate ":"y"})", Both, "{}"},
        {"Datasheet", R"({"Issue\u0044ate":"x"})", Both, R"({"IssueDate":"x"})"},
        {"Datasheet", R"({"IssueDate":"a","IssueDate":"a"})", Text,
         "!duplicate field `IssueDate` at line 1 column 28"},
        {"Datasheet", R"({"IssueDate":"a","IssueDate":"a"})", Memory, R"({"IssueDate":"a"})"},
        {"Datasheet", R"({"IssueDate":null,"IssueDate":"b"})", Text, "!duplicate field `IssueDate`"},
        {"Datasheet", R"({"IssueDate":null,"IssueDate":"b"})", Memory, R"({"IssueDate":"b"})"},
        {"Datasheet", R"({"VersionNo":["a",null]})", Both, "!invalid type: null, expected a string"},
        {"Datasheet", R"({"VersionNo":["a",1]})", Both, "!invalid type: integer `1`, expected a string"},
        {"Datasheet", R"({"SDS-SchemaVersionNo":"1","SDS_SchemaVersionNo":"2"})", Both,
         R"({"SDS-SchemaVersionNo":"1"})"},
        // Two bad fields: the text route reports the first in the text, the
        // in-memory route the first in byte order of the keys.
        {"Datasheet", R"({"VersionNo":1,"IssueDate":2})", Text,
         "!invalid type: integer `1`, expected a sequence"},
        {"Datasheet", R"({"VersionNo":1,"IssueDate":2})", Memory,
         "!invalid type: integer `2`, expected a string"},
        {"Datasheet", R"("x")", Text, R"(!invalid type: string "x", expected struct Datasheet at line 1 column 3)"},
        {"Datasheet", R"("x")", Memory, R"(!invalid type: string "x", expected struct Datasheet)"},
        {"Datasheet", R"({"AdditionalInfo":[]})", Both,
         "!invalid length 0, expected struct AdditionalInfo with 2 elements"},
        {"Datasheet", R"({"AdditionalInfo":0})", Both, "!invalid type: integer `0`, expected struct AdditionalInfo"},
        {"Datasheet", R"({"AdditionalInfo":true})", Both,
         "!invalid type: boolean `true`, expected struct AdditionalInfo"},
        {"Datasheet", R"({"AdditionalInfo":2.50})", Both,
         "!invalid type: floating point `2.5`, expected struct AdditionalInfo"},
        {"Datasheet", R"({"AdditionalInfo":1e3})", Both,
         "!invalid type: floating point `1000.0`, expected struct AdditionalInfo"},
        {"Datasheet", R"({"RevisionDate":"a\"b\\c\n\t\r\u0000\u200b\u0301\u3000é日"})", Both,
         R"(!invalid type: string "a\"b\\c\n\t\r\0\u{200b}\u{301}\u{3000}é日", expected a sequence)"},
    });
}

// FullText accepts a string, an array of strings or null. A string becomes a one-element list with
// its line feeds kept, empty strings are dropped, and a list left empty leaves the field unset.
// ItemName keeps even "". The positional form takes ItemName then FullText, and one element is
// enough, but zero elements are rejected.
TEST(AdditionalInfo, ReadingRules) {
    run_read_cases({
        {"AdditionalInfo", R"({"FullText":"a"})", Both, R"({"FullText":["a"]})"},
        {"AdditionalInfo", R"({"FullText":""})", Both, "{}"},
        {"AdditionalInfo", R"({"FullText":[]})", Both, "{}"},
        {"AdditionalInfo", R"({"FullText":["","a",""]})", Both, R"({"FullText":["a"]})"},
        {"AdditionalInfo", R"({"FullText":"l1\nl2"})", Both, R"({"FullText":["l1\nl2"]})"},
        {"AdditionalInfo", R"({"FullText":5})", Both,
         "!invalid type: integer `5`, expected a string, an array of strings, or null"},
        {"AdditionalInfo", R"({"FullText":{}})", Both,
         "!invalid type: map, expected a string, an array of strings, or null"},
        {"AdditionalInfo", R"({"FullText":true})", Both,
         "!invalid type: boolean `true`, expected a string, an array of strings, or null"},
        {"AdditionalInfo", R"({"FullText":["a",5]})", Both, "!invalid type: integer `5`, expected a string"},
        {"AdditionalInfo", R"({"FullText":["a",null]})", Both, "!invalid type: null, expected a string"},
        {"AdditionalInfo", R"({"ItemName":5})", Both, "!invalid type: integer `5`, expected a string"},
        {"AdditionalInfo", R"({"ItemName":""})", Both, R"({"ItemName":""})"},
        {"AdditionalInfo", R"(["x"])", Both, R"({"ItemName":"x"})"},
        {"AdditionalInfo", R"(["x","y"])", Both, R"({"FullText":["y"],"ItemName":"x"})"},
        {"AdditionalInfo", "[]", Both, "!invalid length 0, expected struct AdditionalInfo with 2 elements"},
        {"AdditionalInfo", R"(["a","b","c"])", Text, "!trailing characters"},
        {"AdditionalInfo", R"(["a","b","c"])", Memory, "!invalid length 3, expected fewer elements in array"},
        {"AdditionalInfo", R"({"fulltext":"a","ITEMNAME":"b"})", Both, "{}"},
        {"AdditionalInfo", R"({"ItemName":"a","ItemName":"b"})", Text, "!duplicate field `ItemName`"},
        {"AdditionalInfo", R"({"ItemName":"a","ItemName":"b"})", Memory, R"({"ItemName":"b"})"},
        {"AdditionalInfo", R"({"FullText":null,"FullText":"b"})", Text, "!duplicate field `FullText`"},
    });
}

// The positional order is ExactValue, UpperValue, LowerValue, Unit, AdditionalInfo, and inside
// each bound it is ValueSymbol then Value. Value must be a JSON number held as f64: a whole number
// prints with ".0", -0 keeps its sign, 1e-400 underflows to 0.0, 1e400 is refused, an integer past
// 64 bits becomes a float, and 1e16 prints as 1e+16 while 1e-7 keeps its exponent.
TEST(NumericRange, ReadingRules) {
    const char* R = "NumericRangeWithUnitAndQualifier";
    const char* E = "NumericRangeWithUnitAndQualifierExactValue";
    run_read_cases({
        {R, R"({"ExactValue":{"Value":99.5},"Unit":"%"})", Both, R"({"ExactValue":{"Value":99.5},"Unit":"%"})"},
        {R, R"({"ExactValue":{"Value":25},"LowerValue":{"Value":-117},"UpperValue":{"Value":0.0015}})", Both,
         R"({"ExactValue":{"Value":25.0},"LowerValue":{"Value":-117.0},"UpperValue":{"Value":0.0015}})"},
        {R, R"({"ExactValue":{"Value":"12"}})", Both, R"(!invalid type: string "12", expected f64)"},
        {R, R"({"ExactValue":{"Value":true}})", Both, "!invalid type: boolean `true`, expected f64"},
        {R, R"({"ExactValue":{"Value":[]}})", Both, "!invalid type: sequence, expected f64"},
        {R, R"({"ExactValue":{"Value":null},"UpperValue":{}})", Both, R"({"ExactValue":{},"UpperValue":{}})"},
        {R, R"([{"Value":1},null,null,"mg",null])", Both, R"({"ExactValue":{"Value":1.0},"Unit":"mg"})"},
        {R, R"([{"Value":1},null,null,"mg"])", Both,
         "!invalid length 4, expected struct NumericRangeWithUnitAndQualifier with 5 elements"},
        {R, "[]", Both, "!invalid length 0, expected struct NumericRangeWithUnitAndQualifier with 5 elements"},
        {R, R"([null,["<",5],[">",1],null,null])", Both,
         R"({"LowerValue":{"Value":1.0,"ValueSymbol":">"},"UpperValue":{"Value":5.0,"ValueSymbol":"<"}})"},
        {R, R"({"ExactValue":["<"]})", Both,
         "!invalid length 1, expected struct NumericRangeWithUnitAndQualifierExactValue with 2 elements"},
        {R, R"({"UpperValue":[]})", Both,
         "!invalid length 0, expected struct NumericRangeWithUnitAndQualifierUpperValue with 2 elements"},
        {R, R"({"ExactValue":99.5})", Both,
         "!invalid type: floating point `99.5`, expected struct NumericRangeWithUnitAndQualifierExactValue"},
        {R, R"({"LowerValue":false})", Both,
         "!invalid type: boolean `false`, expected struct NumericRangeWithUnitAndQualifierLowerValue"},
        {R, R"("99.5 %")", Both, R"(!invalid type: string "99.5 %", expected struct NumericRangeWithUnitAndQualifier)"},
        {R, R"({"unit":"x","UNIT":"y"})", Both, "{}"},
        {R, R"({"Unit":"x","Unit":"y"})", Text, "!duplicate field `Unit`"},
        {E, R"({"ValueSymbol":""})", Both, R"({"ValueSymbol":""})"},
        {E, R"({"Value":-0})", Both, R"({"Value":-0.0})"},
        {E, R"({"Value":1e-400})", Both, R"({"Value":0.0})"},
        {E, R"({"Value":1e400})", Both, "!number out of range"},
        {E, R"({"Value":18446744073709551616})", Both, R"({"Value":1.8446744073709552e+19})"},
        {E, R"({"Value":1e16})", Both, R"({"Value":1e+16})"},
        {E, R"({"Value":0.10})", Both, R"({"Value":0.1})"},
        {E, R"({"Value":1e-7})", Both, R"({"Value":1e-7})"},
    });
}

// CASno's FullText is a list: a single string is wrapped whole, without splitting on the comma.
// OtherNo's FullText is one string: a list is joined with line feeds without its empty entries, an
// all-empty list leaves it unset, and a whitespace-only string is kept. OtherName keeps empty
// entries. CBI must be a real JSON boolean, and the text route rejects tru and True as malformed
// JSON.
TEST(SubstanceIdentifiers, ReadingRules) {
    const char* S = "SubstanceIdentifiers";
    const char* CAS = "SubstanceIdentifiersSubstanceIdentityCASno";
    const char* OTHER = "SubstanceIdentifiersSubstanceIdentityOtherNo";
    const char* COMMON = "SubstanceIdentifiersCommonName";
    run_read_cases({
        {CAS, R"({"FullText":"64-17-5"})", Both, R"({"FullText":["64-17-5"]})"},
        {CAS, R"({"FullText":["64-17-5","","7732-18-5"]})", Both, R"({"FullText":["64-17-5","7732-18-5"]})"},
        {CAS, R"({"FullText":"64-17-5, 7732-18-5"})", Both, R"({"FullText":["64-17-5, 7732-18-5"]})"},
        {CAS, R"({"FullText":""})", Both, "{}"},
        {CAS, "[]", Both, "!invalid length 1, expected struct SubstanceIdentifiersSubstanceIdentityCASno with 2 elements"},
        {CAS, R"(["x"])", Both,
         "!invalid length 1, expected struct SubstanceIdentifiersSubstanceIdentityCASno with 2 elements"},
        {CAS, R"(["x",null])", Both, R"({"FullText":["x"]})"},
        {OTHER, "[]", Both, "!invalid length 0, expected struct SubstanceIdentifiersSubstanceIdentityOtherNo with 3 elements"},
        {OTHER, R"(["n"])", Both,
         "!invalid length 2, expected struct SubstanceIdentifiersSubstanceIdentityOtherNo with 3 elements"},
        {OTHER, R"(["n","t"])", Both,
         "!invalid length 2, expected struct SubstanceIdentifiersSubstanceIdentityOtherNo with 3 elements"},
        {OTHER, R"(["n","t",null])", Both, R"({"FullText":"t","IdentityName":"n"})"},
        {OTHER, R"({"FullText":["a","b"]})", Both, R"({"FullText":"a\nb"})"},
        {OTHER, R"({"FullText":["a","","b"]})", Both, R"({"FullText":"a\nb"})"},
        {OTHER, R"({"FullText":["",""]})", Both, "{}"},
        {OTHER, R"({"FullText":"   "})", Both, R"({"FullText":"   "})"},
        {COMMON, "[]", Both, "!invalid length 0, expected struct SubstanceIdentifiersCommonName with 1 element"},
        {COMMON, R"([["a"],1])", Text, "!trailing characters"},
        {COMMON, R"([["a"],1])", Memory, "!invalid length 2, expected fewer elements in array"},
        {COMMON, R"({"OtherName":[]})", Both, R"({"OtherName":[]})"},
        {COMMON, R"({"OtherName":[""]})", Both, R"({"OtherName":[""]})"},
        {COMMON, R"({"OtherName":"x"})", Both, R"(!invalid type: string "x", expected a sequence)"},
        {S, "[null,null,null,null,null]", Both, "{}"},
        {S, R"({"CBI":"true"})", Both, R"(!invalid type: string "true", expected a boolean)"},
        {S, R"({"CBI":1})", Both, "!invalid type: integer `1`, expected a boolean"},
        {S, R"({"CBI":false})", Both, R"({"CBI":false})"},
        {S, R"({"CBI":tru})", Text, "!expected ident"},
        {S, R"({"CBI":True})", Text, "!expected value"},
        {S, R"({"CBI":true,"CBI":true})", Text, "!duplicate field `CBI`"},
        {S, R"({"SubstanceIdentity":{"OtherNo":{}}})", Both, "!invalid type: map, expected a sequence"},
        {S, R"({"SubstanceIdentity":{"OtherNo":[null]}})", Both,
         "!invalid type: null, expected struct SubstanceIdentifiersSubstanceIdentityOtherNo"},
        {S, R"({"SubstanceIdentity":{"OtherNo":[5]}})", Both,
         "!invalid type: integer `5`, expected struct SubstanceIdentifiersSubstanceIdentityOtherNo"},
        {S, R"({"SubstanceIdentity":{"OtherNo":null,"CASno":null}})", Both, R"({"SubstanceIdentity":{}})"},
        {S, R"({"SubstanceNames":{"iupacName":"x"}})", Both, R"({"SubstanceNames":{}})"},
    });
}

// CSCL and ISHA classification arrays need all three elements. CsclGazetteNo keeps its empty
// strings, and a null Classification leaves the field unset. With two bad fields, the text route
// reports ISHA, which comes first in the text, while the in-memory route reports CSCL, which comes
// first in the byte order of the keys.
TEST(GazetteNo, ReadingRules) {
    const char* G = "GazetteNo";
    const char* C = "GazetteNoCSCL";
    run_read_cases({
        {G, R"({"CSCL":[["1-1"],[{"ClassificationName":"a","isApplicable":true}],null]})", Both,
         R"({"CSCL":{"Classification":[{"ClassificationName":"a","isApplicable":true}],"CsclGazetteNo":["1-1"]}})"},
        {C, R"([["1-1"],[]])", Both, "!invalid length 2, expected struct GazetteNoCSCL with 3 elements"},
        {"GazetteNoISHAClassification", R"(["a",true])", Both,
         "!invalid length 2, expected struct GazetteNoISHAClassification with 3 elements"},
        {G, R"({"CSCL":{"CsclGazetteNo":"x"}})", Both, R"(!invalid type: string "x", expected a sequence)"},
        {G, R"({"CSCL":{"CsclGazetteNo":[1]}})", Both, "!invalid type: integer `1`, expected a string"},
        {G, R"({"CSCL":{"CsclGazetteNo":["",""]}})", Both, R"({"CSCL":{"CsclGazetteNo":["",""]}})"},
        {G, R"({"CSCL":{"Classification":[null]}})", Both,
         "!invalid type: null, expected struct GazetteNoCSCLClassification"},
        {G, R"({"ISHA":{"Classification":{}}})", Both, "!invalid type: map, expected a sequence"},
        {G, R"({"CSCL":{"Classification":null}})", Both, R"({"CSCL":{}})"},
        {G, R"({"ISHA":{"Classification":[{"isApplicable":"yes"}]}})", Both,
         R"(!invalid type: string "yes", expected a boolean)"},
        {G, R"({"GazetteNo":1,"cscl":2})", Both, "{}"},
        {G, R"({"ISHA":2,"CSCL":1})", Text, "!invalid type: integer `2`, expected struct GazetteNoISHA"},
        {G, R"({"ISHA":2,"CSCL":1})", Memory, "!invalid type: integer `1`, expected struct GazetteNoCSCL"},
        {G, R"({"CSCL":null,"CSCL":{}})", Text, "!duplicate field `CSCL`"},
        {G, R"("x")", Both, R"(!invalid type: string "x", expected struct GazetteNo)"},
        {"GazetteNoCSCLClassification", "3", Both, "!invalid type: integer `3`, expected struct GazetteNoCSCLClassification"},
    });
}

// Whitespace around the document is allowed, but a byte-order mark is not, and it fails at column
// 1. Empty text fails at column 0. Error positions point just past the offending token, and a
// positional root of 17 nulls reads as an empty document.
TEST(SdsRoot, ReadingWholeDocuments) {
    struct Case {
        std::string input;
        std::string expected;  // compact value form, or "!" and the full error
    };
    // This builds "[null" followed by sixteen ",null", which is 85 characters and deliberately
    // unclosed, so that cases can close it with "]" or add an 18th element.
    std::string nulls17 = "[null";
    for (int i = 1; i < 17; ++i) nulls17 += ",null";
    const Case cases[] = {
        {"{}", "{}"},
        {"  \r\n\t{}\n ", "{}"},
        {"[]", "!invalid length 0, expected struct SdsRoot with 17 elements at line 1 column 1"},
        {nulls17 + "]", "{}"},
        {nulls17 + ",null]", "!trailing characters at line 1 column 87"},
        {"{} x", "!trailing characters at line 1 column 4"},
        {"", "!EOF while parsing a value at line 1 column 0"},
        {" \n ", "!EOF while parsing a value at line 2 column 1"},
        {"\xEF\xBB\xBF{}", "!expected value at line 1 column 1"},
        {R"("doc")", R"(!invalid type: string "doc", expected struct SdsRoot at line 1 column 5)"},
        {"12", "!invalid type: integer `12`, expected struct SdsRoot at line 1 column 2"},
        {"true", "!invalid type: boolean `true`, expected struct SdsRoot at line 1 column 4"},
        {"null", "!invalid type: null, expected struct SdsRoot at line 1 column 4"},
        {R"({"Identification":{},"Identification":{}})",
         "!duplicate field `Identification` at line 1 column 37"},
        {R"({"identification":{"x":1}})", "{}"},
        {R"({"ToxicologicalInformation":{}})", "!invalid type: map, expected a sequence at line 1 column 28"},
        {R"({"ToxicologicalInformation":[null]})",
         "!invalid type: null, expected struct ToxicologicalInformation at line 1 column 33"},
        {R"({"ToxicologicalInformation":[5]})",
         "!invalid type: integer `5`, expected struct ToxicologicalInformation at line 1 column 30"},
        {R"({"ToxicologicalInformation":[],"EcologicalInformation":null})", R"({"ToxicologicalInformation":[]})"},
        {R"({"Datasheet":{"RevisionDate":"2020"}})",
         "!invalid type: string \"2020\", expected a sequence at line 1 column 35"},
        {R"({"Datasheet":{"IssueDate":""}})", R"({"Datasheet":{"IssueDate":""}})"},
        {R"({"Datasheet":["d",["r"],["v"],["j"],"s",null]})",
         R"({"Datasheet":{"IssueDate":"d","JISVersionNo":["j"],"RevisionDate":["r"],"SDS-SchemaVersionNo":"s","VersionNo":["v"]}})"},
        {R"({"Datasheet":["d",["r"],["v"],["j"],"s"]})",
         "!invalid length 5, expected struct Datasheet with 6 elements at line 1 column 39"},
    };
    for (const auto& c : cases) {
        auto r = vm::SdsRoot::from_json_text(c.input);
        // A failure is given a "!" prefix so that it can be compared against the same expected
        // string as a successful compact result.
        std::string got = r.ok() ? veltrane::json::print_compact(vm::SdsRoot::to_json_value(*r)) : "!" + r.error();
        EXPECT_EQ(got, c.expected) << c.input;
    }
}

// print_document drops empty parts. An empty list, a Datasheet whose only field is blank, an empty
// ItemName and an empty RevisionDate list all disappear. The remaining keys print in byte order
// with two-space indentation.
TEST(SdsRoot, PrintedDocumentIsPrunedAndSorted) {
    vm::SdsRoot empty;
    EXPECT_EQ(vm::print_document(empty), "{}");

    vm::SdsRoot blank;
    blank.ToxicologicalInformation.emplace();
    blank.Datasheet.emplace().IssueDate = "  ";
    EXPECT_EQ(vm::print_document(blank), "{}");

    auto doc = vm::SdsRoot::from_json_text(
        R"({"Datasheet":{"VersionNo":["1"],"SDS-SchemaVersionNo":"2","AdditionalInfo":{"ItemName":"", "FullText":["x"]},
            "IssueDate":"2024-01-01","RevisionDate":[],"JISVersionNo":["JIS Z 7253:2019"]}})");
    ASSERT_TRUE(doc.ok()) << doc.error();
    EXPECT_EQ(vm::print_document(*doc),
              "{\n"
              "  \"Datasheet\": {\n"
              "    \"AdditionalInfo\": {\n"
              "      \"FullText\": [\n"
              "        \"x\"\n"
              "      ]\n"
              "    },\n"
              "    \"IssueDate\": \"2024-01-01\",\n"
              "    \"JISVersionNo\": [\n"
              "      \"JIS Z 7253:2019\"\n"
              "    ],\n"
              "    \"SDS-SchemaVersionNo\": \"2\",\n"
              "    \"VersionNo\": [\n"
              "      \"1\"\n"
              "    ]\n"
              "  }\n"
              "}");
}

// write_compact keeps the declaration order, so SubstanceNames comes before CBI and ItemName
// before FullText, and it prunes nothing, so empty objects and strings remain. Reading still
// normalises values, so CASno's single string becomes a list and 25 becomes 25.0.
TEST(CompactForm, DeclarationOrderNothingPruned) {
    struct Case {
        const char* type;
        const char* input;
        const char* compact;
    };
    const Case cases[] = {
        {"SubstanceIdentifiers", R"({"CBI":true,"SubstanceNames":{"IupacName":"x"}})",
         R"({"SubstanceNames":{"IupacName":"x"},"CBI":true})"},
        {"AdditionalInfo", R"({"ItemName":""})", R"({"ItemName":""})"},
        {"AdditionalInfo", "{}", "{}"},
        {"AdditionalInfo", R"({"FullText":["b"],"ItemName":"a"})", R"({"ItemName":"a","FullText":["b"]})"},
        {"NumericRangeWithUnitAndQualifier",
         R"({"AdditionalInfo":{},"Unit":"℃","LowerValue":{"Value":25},"UpperValue":{},"ExactValue":{"ValueSymbol":"","Value":1e-6}})",
         R"({"ExactValue":{"ValueSymbol":"","Value":1e-6},"UpperValue":{},"LowerValue":{"Value":25.0},"Unit":"℃","AdditionalInfo":{}})"},
        {"SubstanceIdentifiers",
         R"({"SubstanceIdentity":{"OtherNo":[{"FullText":"a\"b","IdentityName":"EC"}],"CASno":{"FullText":"50-00-0"}},"CommonName":{"OtherName":[]}})",
         R"({"CommonName":{"OtherName":[]},"SubstanceIdentity":{"CASno":{"FullText":["50-00-0"]},"OtherNo":[{"IdentityName":"EC","FullText":"a\"b"}]}})"},
    };
    for (const auto& c : cases) {
        auto r = vm::find_type(c.type)->write_compact(c.input);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, c.compact) << c.input;
    }
}

// display gives each precautionary group's name as text.
TEST(PrecautionaryGroup, DisplayTexts) {
    EXPECT_EQ(vm::display(vm::PrecautionaryGroup::Prevention), "Prevention");
    EXPECT_EQ(vm::display(vm::PrecautionaryGroup::Response), "Response");
    EXPECT_EQ(vm::display(vm::PrecautionaryGroup::Storage), "Storage");
    EXPECT_EQ(vm::display(vm::PrecautionaryGroup::Disposal), "Disposal");
}

// Only the Datasheet section is round-tripped here; the next test fills every section.
TEST(Golden, DatasheetRoundTrip) { expect_golden_round_trip("golden/datasheet.json"); }

// Every section filled at once: both routes give the document back byte for byte.
TEST(Golden, CompleteDocumentRoundTrip) { expect_golden_round_trip("golden/complete.json"); }
