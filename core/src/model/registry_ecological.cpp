/*
 * Registers every type of EcologicalTypes, in list order, with both reading routes.
 */
#include "model/registry_hooks.hpp"

namespace veltrane::model::registry_detail {

void add_ecological_types(std::vector<TypeInfo>& out) {
    add(out, EcologicalTypes{});
}

}  // namespace veltrane::model::registry_detail
