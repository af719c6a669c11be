// Invariants that every registered model type must keep, checked over the whole
// registry so that each new type is covered by its declaration alone.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

#include "model_test_util.hpp"

namespace vm = veltrane::model;
using model_test::nulls;
using model_test::outcome;

namespace {

// Reads whitespace-separated name and count pairs until the first pair that fails to parse. A name
// listed twice keeps its last count, so the map's size counts distinct names, not lines.
std::map<std::string, std::size_t> schema_field_counts() {
    std::map<std::string, std::size_t> counts;
    std::istringstream in(model_test::read_file(model_test::data_path("model_types.txt")));
    std::string name;
    std::size_t n;
    while (in >> name >> n) counts[name] = n;
    return counts;
}

// Builds the tail of an invalid-length message, with "element" in the singular only for a count of
// one: 1 gives "struct X with 1 element", 3 gives "struct X with 3 elements".
std::string length_description(const vm::TypeInfo& t) {
    return "struct " + std::string(t.name) + " with " + std::to_string(t.field_count) +
           (t.field_count == 1 ? " element" : " elements");
}

// Both routes where the type has both; the text route's position is left out.
void expect_both(const vm::TypeInfo& t, const std::string& input, const std::string& expected) {
    // The text route is always checked. The in-memory route is checked only when the type has one,
    // which the first test requires of every type except SdsRoot.
    EXPECT_EQ(outcome(t.read_text(input), false), expected) << t.name << " text route: " << input;
    if (t.read_value) {
        EXPECT_EQ(outcome(t.read_value(input), false), expected) << t.name << " in memory: " << input;
    }
}

}  // namespace

// Checks every registered type against the schema list: each name appears once and is listed, its
// field count matches, and it has one distinct key per field.
TEST(Registry, NamesAndFieldCountsFollowTheSchemaList) {
    auto counts = schema_field_counts();
    // The list must hold 204 distinct names before any type is compared, so a short or unreadable
    // file stops the test here.
    ASSERT_EQ(counts.size(), 204u);
    std::set<std::string_view> names;
    for (const auto& t : vm::registry()) {
        // A second insert of the same name returns false, which flags a type registered twice.
        EXPECT_TRUE(names.insert(t.name).second) << "registered twice: " << t.name;
        auto it = counts.find(std::string(t.name));
        // ASSERT ends the whole test at the first unknown type, since dereferencing `it` past that
        // would be invalid.
        ASSERT_NE(it, counts.end()) << "not a schema type: " << t.name;
        EXPECT_EQ(t.field_count, it->second) << t.name;
        EXPECT_EQ(t.keys.size(), t.field_count) << t.name;
        std::set<std::string_view> keys(t.keys.begin(), t.keys.end());
        EXPECT_EQ(keys.size(), t.keys.size()) << "repeated key in " << t.name;
        EXPECT_EQ(t.read_value == nullptr, t.name == "SdsRoot") << t.name;
    }
}

// Fixes the rules that every type shares. Any object with no known key reads as empty, scalars are
// refused naming the struct, and the all-null array form reads as empty.
TEST(Registry, EveryTypeFollowsTheCommonReadingRules) {
    for (const auto& t : vm::registry()) {
        SCOPED_TRACE(std::string(t.name));
        const std::string desc = "struct " + std::string(t.name);
        expect_both(t, "{}", "{}");
        // Unknown keys, including the empty key, are skipped together with their nested values.
        expect_both(t, R"({"no such key":[1,{"a":[true,null]}],"":0})", "{}");
        expect_both(t, "\"s\"", "!invalid type: string \"s\", expected " + desc);
        expect_both(t, "-4", "!invalid type: integer `-4`, expected " + desc);
        expect_both(t, "false", "!invalid type: boolean `false`, expected " + desc);
        expect_both(t, nulls(t.field_count), "{}");
        // One element too many: the text route stops with trailing characters, while the in-memory
        // route reports length field_count+1.
        EXPECT_EQ(outcome(t.read_text(nulls(t.field_count + 1)), false), "!trailing characters");
        if (t.read_value) {
            EXPECT_EQ(outcome(t.read_value(nulls(t.field_count + 1)), false),
                      "!invalid length " + std::to_string(t.field_count + 1) + ", expected fewer elements in array");
        }

        // A short array names the first missing field that is not lenient.
        for (std::size_t given = 0; given < t.field_count; ++given) {
            // Skips lenient positions to find the first required one. With 5 fields and position 3
            // lenient, given 3 gives missing 4, so the message says "invalid length 4". If every
            // position from `given` onward is lenient, the short array reads as empty.
            std::size_t missing = given;
            while (missing < t.field_count && t.lenient[missing]) ++missing;
            std::string expected = missing == t.field_count
                                       ? "{}"
                                       : "!invalid length " + std::to_string(missing) + ", expected " +
                                             length_description(t);
            expect_both(t, nulls(given), expected);
        }

        for (std::string_view key : t.keys) {
            std::string k(key);
            expect_both(t, "{\"" + k + "\":null}", "{}");
            EXPECT_EQ(outcome(t.read_text("{\"" + k + "\":null,\"" + k + "\":null}"), false),
                      "!duplicate field `" + k + "`");
            if (t.read_value) {
                // The in-memory route accepts a repeated key; both values are null, so the result
                // is empty.
                EXPECT_EQ(outcome(t.read_value("{\"" + k + "\":null,\"" + k + "\":null}"), false), "{}");
            }
            // Other letter case, or a blank around the key: not a field.
            std::string other = k;
            // Swaps the case of each ASCII letter, so "Unit" becomes "uNIT". The cast keeps
            // negative bytes of non-ASCII text away from isupper.
            for (char& c : other) c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
            expect_both(t, "{\"" + other + "\":5,\" " + k + "\":5,\"" + k + " \":5}", "{}");
        }
        EXPECT_EQ(t.write_compact("{}").value(), "{}");
    }
}
