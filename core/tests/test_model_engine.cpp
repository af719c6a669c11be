// The engine's field kinds on both routes, through a record declared only here:
// the integer kind, the lenient readers that read a value whole, and lenient
// fields in the middle of the array form.
#include <gtest/gtest.h>

#include "json/printer.hpp"
#include "model/shared.hpp"
#include "model_test_util.hpp"

namespace vm = veltrane::model;
namespace vj = veltrane::json;

namespace probe {

// The nested record is used as the element type of Entries and as the target of Holder. Its field
// order gives array-form positions: Name, Tags, AdditionalInfo.
struct Inner {
    std::optional<std::string> Name;
    std::optional<std::vector<std::string>> Tags;
    std::optional<vm::AdditionalInfo> AdditionalInfo;
};

// There are seven fields, and their order in the Declare list below fixes their array-form
// positions and their match_field indices.
struct Probe {
    std::optional<std::int64_t> Count;
    std::optional<std::string> Note;
    std::optional<std::vector<Inner>> Entries;
    std::optional<std::vector<std::string>> Items;
    std::optional<Inner> Holder;
    std::optional<double> Amount;
    std::optional<bool> Flag;
};

}  // namespace probe

namespace veltrane::model {
// The declared name is the text used in "expected struct ProbeInner" messages.
template <>
struct Declare<probe::Inner> {
    using S = probe::Inner;
    static constexpr FixedString name = "ProbeInner";
    using fields = Fields<F<"Name", &S::Name>, F<"Tags", &S::Tags>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};
// The optional third F argument picks a lenient reader, and fields without one are strict.
// TextOrObject is given Inner::Name as the member that receives a bare string. The list order
// makes Count index 0 and Flag index 6, and a failed match returns 7.
template <>
struct Declare<probe::Probe> {
    using S = probe::Probe;
    static constexpr FixedString name = "Probe";
    using fields = Fields<F<"Count", &S::Count>, F<"Note", &S::Note, TextOrList>, F<"Entries", &S::Entries, OneOrMany>,
                          F<"Items", &S::Items, TextOrItems>,
                          F<"Holder", &S::Holder, TextOrObject<&probe::Inner::Name>>, F<"Amount", &S::Amount>,
                          F<"Flag", &S::Flag>>;
};
}  // namespace veltrane::model

namespace {

using model_test::Both;
using model_test::Memory;
using model_test::Text;

// This is the text route. It reads straight from JSON text, and any error gets a "!" prefix. The
// position suffix is removed unless the expectation itself contains one. A successful read is
// turned back into a value and printed compactly, so the output shows what was kept.
std::string via_text(const std::string& input, bool keep_position) {
    auto r = vm::read_text<probe::Probe>(input);
    if (!r) return "!" + (keep_position ? r.error() : model_test::strip_position(r.error()));
    return vj::print_compact(vm::to_json_value(*r));
}

// This is the in-memory route. It parses first and then reads from the parsed value. A parse
// failure carries "!parse: ", so it never matches an engine error. For that reason, cases that
// fail only during parsing are marked Text only.
std::string via_value(const std::string& input) {
    auto v = vj::parse_value(input);
    if (!v) return "!parse: " + v.error();
    auto r = vm::read_value<probe::Probe>(std::move(*v));
    if (!r) return "!" + r.error();
    return vj::print_compact(vm::to_json_value(*r));
}

// routes is a bit mask of Text and Memory, and Both runs the case on both routes.
struct Case {
    std::string input;
    int routes;
    std::string expected;
};

void run(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        // The position is kept only when the expectation contains " at line ". This lets most
        // expected errors be written without a position.
        bool positioned = c.expected.find(" at line ") != std::string::npos;
        if (c.routes & Text) {
            EXPECT_EQ(via_text(c.input, positioned), c.expected) << "text route: " << c.input;
        }
        if (c.routes & Memory) {
            EXPECT_EQ(via_value(c.input), c.expected) << "in-memory route: " << c.input;
        }
    }
}

}  // namespace

// The i64 bounds are exact. 2^63 and 2^64−1 still parse as integers, so they are reported as
// "invalid value". Numbers beyond those bounds parse as floats and are reported as "invalid type:
// floating point". 6.0, 1e2 and -0 are all floats and are rejected. Among the lexing cases, form
// feed is not whitespace, and keywords are case-sensitive.
TEST(EngineKinds, Integer) {
    // In "{\"Flag\":tru}", column 12 is the closing brace, where the final 'e' of true was
    // expected.
    run({
        {R"({"Count":6})", Both, R"({"Count":6})"},
        {R"({"Count":9223372036854775807})", Both, R"({"Count":9223372036854775807})"},
        {R"({"Count":-9223372036854775808})", Both, R"({"Count":-9223372036854775808})"},
        {R"({"Count":9223372036854775808})", Both,
         "!invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"Count":18446744073709551615})", Both,
         "!invalid value: integer `18446744073709551615`, expected i64"},
        {R"({"Count":18446744073709551616})", Both,
         "!invalid type: floating point `1.8446744073709552e+19`, expected i64"},
        {R"({"Count":-9223372036854775809})", Both,
         "!invalid type: floating point `-9.223372036854776e+18`, expected i64"},
        {R"({"Count":6.0})", Both, "!invalid type: floating point `6.0`, expected i64"},
        {R"({"Count":1e2})", Both, "!invalid type: floating point `100.0`, expected i64"},
        {R"({"Count":-0})", Both, "!invalid type: floating point `-0.0`, expected i64"},
        {R"({"Count":"6"})", Both, R"(!invalid type: string "6", expected i64)"},
        {R"({"Count":1e400})", Text, "!number out of range"},
        {R"({"Count":[6]})", Both, "!invalid type: sequence, expected i64"},
        {R"({"Amount":"12"})", Both, R"(!invalid type: string "12", expected f64)"},
        {R"({"Amount":{}})", Both, "!invalid type: map, expected f64"},
        {R"({"Flag":1})", Both, "!invalid type: integer `1`, expected a boolean"},
        {R"({"Flag":"true"})", Both, R"(!invalid type: string "true", expected a boolean)"},
        {"{\"Flag\":tru}", Text, "!expected ident at line 1 column 12"},
        {"{\"Flag\":\x0c null}", Text, "!expected value"},
        {"{\"Flag\": \t\r\n null}", Both, "{}"},
        {"{\"Flag\":nul}", Text, "!expected ident"},
        {"{\"Flag\":nu", Text, "!EOF while parsing a value"},
        {"{\"Flag\":nullx}", Text, "!expected `,` or `}`"},
        {"{\"Flag\":Null}", Text, "!expected value"},
    });
}

// Array elements are joined with "\n" and empty strings are skipped, so ["a","","b"] becomes
// "a\nb". A join or string that ends up empty drops the field, but whitespace-only text is kept. A
// bad top-level type gets the combined message, while a bad element gets the plain string message.
TEST(EngineKinds, TextOrList) {
    run({
        {R"({"Note":["a","","b"]})", Both, R"({"Note":"a\nb"})"},
        {R"({"Note":[]})", Both, "{}"},
        {R"({"Note":["",""]})", Both, "{}"},
        {R"({"Note":""})", Both, "{}"},
        {R"({"Note":"   "})", Both, R"({"Note":"   "})"},
        {R"({"Note":5})", Both, "!invalid type: integer `5`, expected a string, an array of strings, or null"},
        {R"({"Note":{}})", Both, "!invalid type: map, expected a string, an array of strings, or null"},
        {R"({"Note":["a",5]})", Both, "!invalid type: integer `5`, expected a string"},
        {R"({"Note":[null]})", Both, "!invalid type: null, expected a string"},
    });
}

// A lone object is wrapped into a one-element list, and elements may use the array form. An empty
// list is kept and null drops the field. Strings are rejected whether they appear alone or in a
// list.
TEST(EngineKinds, OneOrMany) {
    // Because the value is read whole, duplicates keep the last key without an error, the first
    // bad field is the first in byte order (Name before Tags), and an overlong array gets the
    // in-memory message. The text route still reports column 21, the inner object's closing brace.
    run({
        {R"({"Entries":{"Name":"x"}})", Both, R"({"Entries":[{"Name":"x"}]})"},
        {R"({"Entries":[{"Name":"x"},{"Name":"y"}]})", Both, R"({"Entries":[{"Name":"x"},{"Name":"y"}]})"},
        {R"({"Entries":[]})", Both, R"({"Entries":[]})"},
        {R"({"Entries":null})", Both, "{}"},
        {R"({"Entries":[["x",["t"],null]]})", Both, R"({"Entries":[{"Name":"x","Tags":["t"]}]})"},
        {R"({"Entries":["x"]})", Both, R"(!invalid type: string "x", expected struct ProbeInner)"},
        {R"({"Entries":"x"})", Both, R"(!invalid type: string "x", expected struct ProbeInner)"},
        {R"({"Entries":[null]})", Both, "!invalid type: null, expected struct ProbeInner"},
        {R"({"Entries":{"Tags":"t"}})", Both, R"(!invalid type: string "t", expected a sequence)"},
        // Read whole: in-memory rules inside, even on the text route.
        {R"({"Entries":{"Name":"a","Name":"b"}})", Both, R"({"Entries":[{"Name":"b"}]})"},
        {R"({"Entries":{"Tags":1,"Name":2}})", Both, "!invalid type: integer `2`, expected a string"},
        {R"({"Entries":[["a",null,null,null]]})", Both, "!invalid length 4, expected fewer elements in array"},
        {"{\"Entries\":{\"Name\":1}}", Text, "!invalid type: integer `1`, expected a string at line 1 column 21"},
    });
}

// This reader never fails on a wrong type. A bare string becomes one item, and other non-list
// values drop the field. Inside a list, strings and ItemName values become items, and a FullText
// list is joined with " / ", keeping empty parts: ["","e"] gives " / e". Numbers, null, "", and
// nested lists are dropped. Any other object becomes compact JSON with its keys sorted.
TEST(EngineKinds, TextOrItems) {
    run({
        {R"({"Items":"Flammable"})", Both, R"({"Items":["Flammable"]})"},
        {R"({"Items":""})", Both, "{}"},
        {R"({"Items":{"ItemName":"b"}})", Both, "{}"},
        {R"({"Items":true})", Both, "{}"},
        {R"({"Items":3})", Both, "{}"},
        {R"({"Items":null})", Both, "{}"},
        {R"({"Items":[]})", Both, "{}"},
        {R"({"Items":["a",{"ItemName":"b"},{"AdditionalInfo":{"FullText":["c","d"]}},3,null,"",[["x"]]]})", Both,
         R"({"Items":["a","b","c / d"]})"},
        {R"({"Items":[{"Class":"Flam. Liq. 2"}]})", Both, R"({"Items":["{\"Class\":\"Flam. Liq. 2\"}"]})"},
        {R"({"Items":[{"b":1,"a":[0.5,"x"]}]})", Both, R"({"Items":["{\"a\":[0.5,\"x\"],\"b\":1}"]})"},
        {R"({"Items":[{"AdditionalInfo":{"FullText":""},"ItemName":"n"}]})", Both, "{}"},
        {R"({"Items":[{"AdditionalInfo":{"FullText":[1,2]},"ItemName":"n"}]})", Both, R"({"Items":["n"]})"},
        {R"({"Items":[{"AdditionalInfo":{"FullText":["", "e"]}}]})", Both, R"({"Items":[" / e"]})"},
        {R"({"Items":[{"AdditionalInfo":{"FullText":{}},"ItemName":""}]})", Both,
         R"({"Items":["{\"AdditionalInfo\":{\"FullText\":{}},\"ItemName\":\"\"}"]})"},
        {R"({"Items":[1,}})", Text, "!expected value"},
    });
    // Two hundred nested arrays read into Items hit the recursion limit. The same depth under an
    // unknown key is skipped without error, so the limit applies only to values that are actually
    // read.
    std::string deep = "{\"Items\":" + std::string(200, '[') + std::string(200, ']') + "}";
    EXPECT_EQ(via_text(deep, false), "!recursion limit exceeded");
    std::string skipped = "{\"Other\":" + std::string(200, '[') + std::string(200, ']') + "}";
    EXPECT_EQ(via_text(skipped, false), "{}");
}

// A bare string fills Inner::Name, while "" and null drop the field. Objects and the array form
// are read normally. Numbers and booleans are rejected with the struct message.
TEST(EngineKinds, TextOrObject) {
    run({
        {R"({"Holder":"Keep cool."})", Both, R"({"Holder":{"Name":"Keep cool."}})"},
        {R"({"Holder":""})", Both, "{}"},
        {R"({"Holder":null})", Both, "{}"},
        {R"({"Holder":{"Tags":["a"]}})", Both, R"({"Holder":{"Tags":["a"]}})"},
        {R"({"Holder":["n",[],{"ItemName":"i"}]})", Both, R"({"Holder":{"AdditionalInfo":{"ItemName":"i"},"Name":"n","Tags":[]}})"},
        {R"({"Holder":5})", Both, "!invalid type: integer `5`, expected struct ProbeInner"},
        {R"({"Holder":false})", Both, "!invalid type: boolean `false`, expected struct ProbeInner"},
    });
}

// The length a short array reports is the position of the first strict field it leaves without an
// element, so [1] and a four-element array both report 5. The six-element array reports 6, the
// position of Flag.
TEST(EngineKinds, LenientFieldsInTheArrayForm) {
    // Count (strict), Note (lenient), Entries, Items, Holder (lenient), Amount, Flag (strict).
    run({
        {"[]", Both, "!invalid length 0, expected struct Probe with 7 elements"},
        {"[1]", Both, "!invalid length 5, expected struct Probe with 7 elements"},
        {"[1,\"n\",null,null]", Both, "!invalid length 5, expected struct Probe with 7 elements"},
        {"[1,null,null,null,null,2.5]", Both, "!invalid length 6, expected struct Probe with 7 elements"},
        {"[1,[\"a\",\"b\"],{\"Name\":\"e\"},\"i\",\"h\",2.5,true]", Both,
         R"({"Amount":2.5,"Count":1,"Entries":[{"Name":"e"}],"Flag":true,"Holder":{"Name":"h"},"Items":["i"],"Note":"a\nb"})"},
        {"[1,null,null,null,null,2.5,true,null]", Text, "!trailing characters"},
        {"[1,null,null,null,null,2.5,true,]", Text, "!trailing comma"},
        {"[1,null,null,null,null,2.5,true,null]", Memory, "!invalid length 8, expected fewer elements in array"},
    });
}

// Byte order here is Count, Flag, Note, so the in-memory route reports Count's "c" first.
TEST(EngineKinds, FirstBadFieldByRoute) {
    // Keys in descending byte order: the text route fails on the first in the
    // text, the in-memory route on the first in byte order.
    run({
        {R"({"Note":1,"Flag":2,"Count":"c"})", Text,
         "!invalid type: integer `1`, expected a string, an array of strings, or null"},
        {R"({"Note":1,"Flag":2,"Count":"c"})", Memory, R"(!invalid type: string "c", expected i64)"},
    });
}

// match_field returns the declared index of an exact key match. Anything else returns the field
// count: empty, a different case, a prefix, or a trailing space.
TEST(EngineKinds, MatcherIsExact) {
    using vm::match_field;
    EXPECT_EQ(match_field<probe::Probe>("Count"), 0u);
    EXPECT_EQ(match_field<probe::Probe>("Flag"), 6u);
    EXPECT_EQ(match_field<probe::Probe>(""), 7u);
    EXPECT_EQ(match_field<probe::Probe>("count"), 7u);
    EXPECT_EQ(match_field<probe::Probe>("Coun"), 7u);
    EXPECT_EQ(match_field<probe::Probe>("Count "), 7u);
    // The common-name record has one field, OtherName, at index 0, which is why its length
    // description uses the singular "element".
    EXPECT_EQ(match_field<vm::SubstanceIdentifiersCommonName>("OtherName"), 0u);
    EXPECT_EQ(vm::description<probe::Probe>(), "struct Probe");
    EXPECT_EQ(vm::length_description<vm::SubstanceIdentifiersCommonName>(),
              "struct SubstanceIdentifiersCommonName with 1 element");
}
