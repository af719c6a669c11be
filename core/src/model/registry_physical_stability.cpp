/*
 * Registers every type of PhysicalStabilityTypes, in list order, with both reading routes.
 */
#include "model/registry_hooks.hpp"

namespace veltrane::model::registry_detail {

void add_physical_stability_types(std::vector<TypeInfo>& out) {
    add(out, PhysicalStabilityTypes{});
}

}  // namespace veltrane::model::registry_detail
