/*
 * Registers every type of HazardIdentificationTypes, in list order, with both reading routes.
 */
#include "model/registry_hooks.hpp"

namespace veltrane::model::registry_detail {

void add_hazard_identification_types(std::vector<TypeInfo>& out) {
    add(out, HazardIdentificationTypes{});
}

}  // namespace veltrane::model::registry_detail
