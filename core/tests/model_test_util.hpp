// Helpers for table-driven reading tests over the registered model types.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "model/registry.hpp"

namespace model_test {

enum Route { Text = 1, Memory = 2, Both = 3 };

// `expected` is the compact print of the value form, or "!" and the error message.
// A text-route message is compared without its position unless the case gives one.
struct ReadCase {
    const char* type;
    std::string input;
    int routes;
    std::string expected;
};

// A JSON array of n nulls: "[null,null]" for 2.
inline std::string nulls(std::size_t n) {
    std::string s = "[";
    for (std::size_t i = 0; i < n; ++i) s += i ? ",null" : "null";
    return s + "]";
}

inline std::string strip_position(const std::string& error) {
    auto at = error.rfind(" at line ");
    return at == std::string::npos ? error : error.substr(0, at);
}

inline std::string outcome(const veltrane::Result<std::string>& r, bool keep_position) {
    if (r.ok()) return r.value();
    return "!" + (keep_position ? r.error() : strip_position(r.error()));
}

inline void run_read_cases(const std::vector<ReadCase>& cases) {
    for (const auto& c : cases) {
        const auto* info = veltrane::model::find_type(c.type);
        ASSERT_NE(info, nullptr) << c.type;
        bool positioned = c.expected.find(" at line ") != std::string::npos;
        if (c.routes & Text) {
            EXPECT_EQ(outcome(info->read_text(c.input), positioned), c.expected)
                << "text route, " << c.type << ": " << c.input;
        }
        if (c.routes & Memory) {
            EXPECT_EQ(outcome(info->read_value(c.input), false), c.expected)
                << "in-memory route, " << c.type << ": " << c.input;
        }
    }
}

}  // namespace model_test

#include <filesystem>
#include <fstream>
#include <sstream>

#include "json/printer.hpp"
#include "json/reader.hpp"
#include "model/document.hpp"

namespace model_test {

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::filesystem::path data_path(const std::string& relative) {
    return std::filesystem::path(VELTRANE_TESTDATA_DIR) / relative;
}

// A file under the test data directory; a missing one fails the test.
inline std::string read_fixture(const std::string& relative) {
    std::ifstream in(data_path(relative), std::ios::binary);
    EXPECT_TRUE(in.good()) << relative;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads a document the way model answers are read: each top-level key through
// the in-memory reader of its section type.
veltrane::Result<veltrane::model::SdsRoot> read_document_by_sections(std::string_view text);

// A golden document (printed form: sorted, pruned, two-space indent) must read on
// both routes and print back byte for byte.
void expect_golden_round_trip(const std::string& relative);

}  // namespace model_test
