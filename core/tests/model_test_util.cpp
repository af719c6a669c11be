// Helpers shared by the model tests, compiled once.
#include "model_test_util.hpp"

namespace model_test {

// Reads a document the way model answers are read: each top-level key through
// the in-memory reader of its section type.
veltrane::Result<veltrane::model::SdsRoot> read_document_by_sections(std::string_view text) {
    namespace vm = veltrane::model;
    auto value = veltrane::json::parse_value(text);
    if (!value) return veltrane::fail(value.error());
    vm::SdsRoot root;
    try {
        for (auto& [key, section] : value->get_ref<veltrane::json::Value::object_t&>()) {
            std::size_t idx = vm::match_field<vm::SdsRoot>(key);
            if (idx < vm::field_count<vm::SdsRoot>) vm::ValueReaders<vm::SdsRoot>::at[idx](std::move(section), root);
        }
    } catch (const veltrane::json::ReadError& e) {
        return veltrane::fail(e.message);
    }
    return root;
}

// A golden document (printed form: sorted, pruned, two-space indent) must read on
// both routes and print back byte for byte.
void expect_golden_round_trip(const std::string& relative) {
    std::string text = read_file(data_path(relative));
    ASSERT_FALSE(text.empty()) << relative;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    auto by_text = veltrane::model::SdsRoot::from_json_text(text);
    ASSERT_TRUE(by_text.ok()) << relative << ": " << by_text.error();
    EXPECT_EQ(veltrane::model::print_document(*by_text), text) << relative << " (text route)";
    auto by_value = read_document_by_sections(text);
    ASSERT_TRUE(by_value.ok()) << relative << ": " << by_value.error();
    EXPECT_EQ(veltrane::model::print_document(*by_value), text) << relative << " (in-memory route)";
}

}  // namespace model_test
