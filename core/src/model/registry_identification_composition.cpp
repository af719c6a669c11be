/*
 * Registers every type of IdentificationCompositionTypes, in list order, with both reading routes.
 */
#include "model/registry_hooks.hpp"

namespace veltrane::model::registry_detail {

void add_identification_composition_types(std::vector<TypeInfo>& out) {
    add(out, IdentificationCompositionTypes{});
}

}  // namespace veltrane::model::registry_detail
