/*
 * Parses a whole document through the generic text reader, builds its value form, prints it pruned
 * and pretty, and gives each precautionary group its display name.
 */
#include "model/document.hpp"

namespace veltrane::model {

Result<SdsRoot> SdsRoot::from_json_text(std::string_view text) { return read_text<SdsRoot>(text); }

json::Value SdsRoot::to_json_value(const SdsRoot& document) { return model::to_json_value<SdsRoot>(document); }

std::string print_document(const SdsRoot& document) {
    return json::print_pretty(json::prune_empty_values(SdsRoot::to_json_value(document)));
}

std::string_view display(PrecautionaryGroup group) {
    switch (group) {
        case PrecautionaryGroup::Prevention: return "Prevention";
        case PrecautionaryGroup::Response: return "Response";
        case PrecautionaryGroup::Storage: return "Storage";
        case PrecautionaryGroup::Disposal: return "Disposal";
    }
    // Reached only for a value outside the four enumerators, which then shows as "Prevention".
    return "Prevention";
}

}  // namespace veltrane::model
