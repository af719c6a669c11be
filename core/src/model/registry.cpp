/*
 * Collects every declared model type into one list and looks types up by name. build calls each
 * group's adder in a fixed order into one vector, so SdsRoot's entry comes first, then Datasheet,
 * the shared types and the section groups. registry keeps the result in a function-local const
 * static that is built on the first call. find_type scans that vector from the start and returns
 * the first entry whose name equals the query exactly, or null if none does. The pointers it
 * returns stay valid because the const vector is never changed after it is built.
 */
#include "model/registry.hpp"

namespace veltrane::model {

namespace registry_detail {
void add_document_types(std::vector<TypeInfo>& out);
void add_datasheet_types(std::vector<TypeInfo>& out);
void add_shared_types(std::vector<TypeInfo>& out);
void add_identification_composition_types(std::vector<TypeInfo>& out);
void add_hazard_identification_types(std::vector<TypeInfo>& out);
void add_first_aid_to_storage_types(std::vector<TypeInfo>& out);
void add_exposure_controls_types(std::vector<TypeInfo>& out);
void add_physical_stability_types(std::vector<TypeInfo>& out);
void add_toxicological_types(std::vector<TypeInfo>& out);
void add_ecological_types(std::vector<TypeInfo>& out);
void add_disposal_to_other_types(std::vector<TypeInfo>& out);
}  // namespace registry_detail

namespace {

std::vector<TypeInfo> build() {
    std::vector<TypeInfo> out;
    registry_detail::add_document_types(out);
    registry_detail::add_datasheet_types(out);
    registry_detail::add_shared_types(out);
    registry_detail::add_identification_composition_types(out);
    registry_detail::add_hazard_identification_types(out);
    registry_detail::add_first_aid_to_storage_types(out);
    registry_detail::add_exposure_controls_types(out);
    registry_detail::add_physical_stability_types(out);
    registry_detail::add_toxicological_types(out);
    registry_detail::add_ecological_types(out);
    registry_detail::add_disposal_to_other_types(out);
    return out;
}

}  // namespace

const std::vector<TypeInfo>& registry() {
    static const std::vector<TypeInfo> types = build();
    return types;
}

const TypeInfo* find_type(std::string_view name) {
    for (const auto& t : registry())
        if (t.name == name) return &t;
    return nullptr;
}

}  // namespace veltrane::model
