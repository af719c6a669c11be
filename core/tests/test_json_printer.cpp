/*
 * Checks the JSON text writer: the float form, pretty and compact layout, string escaping, and the
 * pruning of empty values. Each test builds values in code or reads them with parse_value, then
 * compares the printed text byte for byte.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "json/format.hpp"
#include "json/printer.hpp"
#include "json/reader.hpp"

using veltrane::json::Value;
namespace vj = veltrane::json;

// Whole floats keep a trailing ".0". Plain notation covers 0.00001 up to 1e15. Below 1e-5, or from
// 1e16 up, the exponent form is used, and only positive exponents carry a sign ("1e-6" but
// "1e+16").
TEST(FloatForm, ShortestDigitsPlacedByExponent) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {25.0, "25.0"},
        {0.1, "0.1"},
        {0.5, "0.5"},
        {1234.5, "1234.5"},
        {0.00001, "0.00001"},
        {1e-6, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {1e-7, "1e-7"},
        {1000000000000000.0, "1000000000000000.0"},
        {1e16, "1e+16"},
        {6.02e23, "6.02e+23"},
        {1.8446744073709552e19, "1.8446744073709552e+19"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {-117.0, "-117.0"},
        {0.0015, "0.0015"},
        {99.5, "99.5"},
        {123456789012345.6, "123456789012345.6"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const auto& c : cases) EXPECT_EQ(vj::format_float(c.value), c.text) << c.text;
}

// Keys print in sorted order, not insertion order, since "b" was set first. Empty containers print
// as {} or [] even in the pretty form. Only the quote, the backslash and control characters are
// escaped; '/', DEL and non-ASCII text pass through unchanged.
TEST(Printer, PrettyLayoutSortedKeysAndEscapes) {
    Value v = Value::object();
    v["b"] = Value::array({1, -2, 2.5, true, nullptr, "x"});
    v["a"] = Value::object();
    v["c"] = Value::array();
    v["d"] = Value::object({{"k", "line\nbreak \"q\" \\ \x1b / \x7f 日本語 →"}});
    EXPECT_EQ(vj::print_pretty(v),
              "{\n"
              "  \"a\": {},\n"
              "  \"b\": [\n"
              "    1,\n"
              "    -2,\n"
              "    2.5,\n"
              "    true,\n"
              "    null,\n"
              "    \"x\"\n"
              "  ],\n"
              "  \"c\": [],\n"
              "  \"d\": {\n"
              "    \"k\": \"line\\nbreak \\\"q\\\" \\\\ \\u001b / \x7f 日本語 →\"\n"
              "  }\n"
              "}");
    EXPECT_EQ(vj::print_compact(v),
              "{\"a\":{},\"b\":[1,-2,2.5,true,null,\"x\"],\"c\":[],\"d\":{\"k\":\"line\\nbreak \\\"q\\\" \\\\ "
              "\\u001b / \x7f 日本語 →\"}}");
}

TEST(Printer, ControlCharactersUseShortOrLongEscapes) {
    std::string all;
    for (int c = 0; c < 0x20; ++c) all += static_cast<char>(c);
    std::string out;
    vj::append_quoted(out, all);
    EXPECT_EQ(out,
              "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f"
              "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c"
              "\\u001d\\u001e\\u001f\"");
}

TEST(Prune, RemovesEmptiesChildrenFirst) {
    struct Case {
        const char* input;
        const char* pruned;
    };
    const Case cases[] = {
        {R"({})", R"({})"},
        {R"({"a":{"b":{"c":""}}})", R"({})"},
        {R"(["", null, "x", [], {}])", R"(["x"])"},
        {R"({"k":["  ", "\t"]})", R"({})"},
        {R"({"f":false,"z":0,"s":" a "})", R"({"f":false,"s":" a ","z":0})"},
        {"{\"ideo\":\"\u3000\",\"zw\":\"\u200b\",\"bom\":\"\ufeff\",\"nbsp\":\"\u00a0\u2028\"}",
         "{\"bom\":\"\ufeff\",\"zw\":\"\u200b\"}"},
        {R"([[[]],[{"a":null}],1])", R"([1])"},
    };
    for (const auto& c : cases) {
        auto v = vj::parse_value(c.input);
        ASSERT_TRUE(v.ok()) << c.input;
        EXPECT_EQ(vj::print_compact(vj::prune_empty_values(*v)), c.pruned) << c.input;
    }
}

// The given value itself is never removed: an empty string stays, and an object whose members all
// go becomes {}.
TEST(Prune, KeepsTheGivenValueItself) {
    EXPECT_EQ(vj::print_pretty(vj::prune_empty_values(Value(""))), "\"\"");
    EXPECT_EQ(vj::print_pretty(vj::prune_empty_values(*vj::parse_value(R"({"a":[]})"))), "{}");
}
