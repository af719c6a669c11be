/*
 * Checks the JSON text reader. It covers the exact error messages with their line and column,
 * string and number decoding, repeated keys and the nesting limit. It also checks how
 * SdsRoot::from_json_text skips members it does not know, and runs every file of a shared
 * conformance suite through both readers. message_of strips the position from an error so the bare
 * message can be looked up in syntax_messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "json/printer.hpp"
#include "json/reader.hpp"
#include "model/document.hpp"

namespace vj = veltrane::json;
using veltrane::model::SdsRoot;

namespace {

std::string message_of(const std::string& error) {
    auto at = error.rfind(" at line ");
    return at == std::string::npos ? error : error.substr(0, at);
}

// The syntax messages these tests accept. The conformance test uses the set to tell a syntax error
// apart from an error raised by the document mapping.
const std::set<std::string>& syntax_messages() {
    static const std::set<std::string> all = {
        "EOF while parsing a list", "EOF while parsing an object", "EOF while parsing a string",
        "EOF while parsing a value", "expected `:`", "expected `,` or `]`", "expected `,` or `}`",
        "expected ident", "expected value", "key must be a string", "trailing comma", "trailing characters",
        "invalid escape", "invalid number", "number out of range", "invalid unicode code point",
        "lone leading surrogate in hex escape", "unexpected end of hex escape",
        "control character (\\u0000-\\u001F) found while parsing a string", "recursion limit exceeded"};
    return all;
}

// Reads the file in binary mode, so the conformance bytes reach the parser unchanged.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(TextReader, SyntaxMessagesWithPositions) {
    struct Case {
        std::string input;
        std::string error;
    };
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n ", "EOF while parsing a value at line 2 column 1"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"True", "expected value at line 1 column 1"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"[,1]", "expected value at line 1 column 2"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"{}\n\nx", "trailing characters at line 3 column 1"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\u12zz\"", "invalid escape at line 1 column 6"},
        {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
        {"01", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.e3", "invalid number at line 1 column 3"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e+x", "invalid number at line 1 column 4"},
        {"1e400", "number out of range at line 1 column 5"},
        {"-1e400", "number out of range at line 1 column 6"},
        {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
        {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
        {"\"\xe6\x97\"", "invalid unicode code point at line 1 column 4"},
        {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 3"},
    };
    for (const auto& c : cases) {
        auto v = vj::parse_value(c.input);
        ASSERT_FALSE(v.ok()) << c.input;
        EXPECT_EQ(v.error(), c.error) << c.input;
    }
}

TEST(TextReader, StringsDecodeEscapesAndKeepUtf8) {
    auto v = vj::parse_value(R"(["\"\\\/\b\f\n\r\t", "\u00e9\u65e5\ud83d\ude00", "日本語", "\u0000"])");
    ASSERT_TRUE(v.ok()) << v.error();
    EXPECT_EQ((*v)[0].get<std::string>(), "\"\\/\b\f\n\r\t");
    EXPECT_EQ((*v)[1].get<std::string>(), "\u00e9\u65e5\U0001F600");
    EXPECT_EQ((*v)[2].get<std::string>(), "日本語");
    EXPECT_EQ((*v)[3].get<std::string>(), std::string(1, '\0'));
}

// Unsigned integers stay unsigned and negative ones signed. A fraction, an exponent or -0 makes a
// float. Integers past the 64-bit ranges fall back to float. Exponents that underflow give zero
// with the sign kept, unlike 1e400, which is an error.
TEST(TextReader, NumbersKeepIntegerOrFloatKind) {
    struct Case {
        const char* input;
        vj::Value::value_t kind;
        const char* printed;
    };
    using K = vj::Value::value_t;
    const Case cases[] = {
        {"5", K::number_unsigned, "5"},
        {"-5", K::number_integer, "-5"},
        {"-0", K::number_float, "-0.0"},
        {"-0.0", K::number_float, "-0.0"},
        {"-0e3", K::number_float, "-0.0"},
        {"5.0", K::number_float, "5.0"},
        {"1E2", K::number_float, "100.0"},
        {"18446744073709551615", K::number_unsigned, "18446744073709551615"},
        {"18446744073709551616", K::number_float, "1.8446744073709552e+19"},
        {"-9223372036854775808", K::number_integer, "-9223372036854775808"},
        {"-9223372036854775809", K::number_float, "-9.223372036854776e+18"},
        {"1e-400", K::number_float, "0.0"},
        {"-1e-400", K::number_float, "-0.0"},
        {"0e999", K::number_float, "0.0"},
        {"0.1", K::number_float, "0.1"},
        {"123456789012345678901234567890", K::number_float, "1.2345678901234568e+29"},
    };
    for (const auto& c : cases) {
        auto v = vj::parse_value(c.input);
        ASSERT_TRUE(v.ok()) << c.input << ": " << v.error();
        EXPECT_EQ(v->type(), c.kind) << c.input;
        EXPECT_EQ(vj::print_compact(*v), c.printed) << c.input;
    }
}

// A later member replaces the earlier one, and the output is sorted rather than kept in the order
// of first appearance.
TEST(TextReader, RepeatedKeyKeepsLastValue) {
    auto v = vj::parse_value(R"({"b":1,"a":2,"b":3})");
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(vj::print_compact(*v), R"({"a":2,"b":3})");
}

// 127 nested arrays parse; the limit is hit at the 128th opening bracket, at column 128.
TEST(TextReader, NestingAllowanceIs127Levels) {
    std::string ok = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(vj::parse_value(ok).ok());
    std::string deep = std::string(128, '[') + std::string(128, ']');
    auto v = vj::parse_value(deep);
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error(), "recursion limit exceeded at line 1 column 128");
}

// A member SdsRoot does not know is skipped rather than built, so a million levels of arrays or of
// objects are accepted. That is far past the 127-level limit of parse_value, and the stack is not
// exhausted.
TEST(TextReader, SkippedValuesNeedNoAllowanceAndUseNoStack) {
    const std::size_t depth = 1000000;
    std::string doc = "{\"unknown\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    auto root = SdsRoot::from_json_text(doc);
    ASSERT_TRUE(root.ok()) << root.error();
    // Only an unknown member was present, so Datasheet stays empty.
    EXPECT_FALSE(root->Datasheet.has_value());

    std::string objects = "{\"unknown\":";
    for (std::size_t i = 0; i < depth; ++i) objects += "{\"k\":";
    objects += "1";
    objects += std::string(depth, '}');
    objects += "}";
    EXPECT_TRUE(SdsRoot::from_json_text(objects).ok());

    // A million lists open, but '}' comes where the innermost list needs ',' or ']', so the
    // skipper still catches the mismatch.
    std::string mismatched = "{\"unknown\":" + std::string(depth, '[') + "1}";
    auto bad = SdsRoot::from_json_text(mismatched);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(message_of(bad.error()), "expected `,` or `]`");

    // The input ends while the million lists are still open.
    std::string open = "{\"unknown\":" + std::string(depth, '[');
    auto eof = SdsRoot::from_json_text(open);
    ASSERT_FALSE(eof.ok());
    EXPECT_EQ(message_of(eof.error()), "EOF while parsing a list");
}

// Skipping still validates syntax: each malformed unknown member fails with the message
// parse_value would give for it.
TEST(TextReader, SkippedValuesMustBeWellFormed) {
    const char* cases[][2] = {
        {R"({"u":[1,]})", "trailing comma"},
        {R"({"u":{"a" 1}})", "expected `:`"},
        {R"({"u":{1:1}})", "key must be a string"},
        {R"({"u":"\q"})", "invalid escape"},
        {R"({"u":tru})", "expected ident"},
        {R"({"u":01})", "invalid number"},
        {R"({"u":[1 2]})", "expected `,` or `]`"},
        {R"({"u":{"a":1 "b":2}})", "expected `,` or `}`"},
        {R"({"u":})", "expected value"},
    };
    for (const auto& c : cases) {
        auto r = SdsRoot::from_json_text(c[0]);
        ASSERT_FALSE(r.ok()) << c[0];
        EXPECT_EQ(message_of(r.error()), c[1]) << c[0];
    }
}

// Files named n_ must be rejected by both readers, and parse_value must give a known syntax
// message. Files named y_ must parse; if SdsRoot refuses one, the reason must not be a syntax
// message. Files with other prefixes are read but not judged.
TEST(Conformance, EveryParsingTestFile) {
    std::filesystem::path dir = std::filesystem::path(VELTRANE_SOURCE_DIR) / ".." / "shared" / "conformance" /
                                "json" / "test_parsing";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    std::size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        std::string text = read_file(entry.path());
        auto value = vj::parse_value(text);
        auto root = SdsRoot::from_json_text(text);
        ++seen;
        if (name.rfind("n_", 0) == 0) {
            ASSERT_FALSE(value.ok()) << name;
            EXPECT_TRUE(syntax_messages().count(message_of(value.error()))) << name << ": " << value.error();
            EXPECT_FALSE(root.ok()) << name;
        } else if (name.rfind("y_", 0) == 0) {
            EXPECT_TRUE(value.ok()) << name << ": " << value.error();
            if (!root.ok()) {
                EXPECT_FALSE(syntax_messages().count(message_of(root.error()))) << name << ": " << root.error();
            }
        }
    }
    // Fails when the suite directory is empty or wrong instead of passing with nothing checked.
    EXPECT_GT(seen, 300u);
}
