/*
 * Registers every type of ToxicologicalTypes, in list order, with both reading routes.
 */
#include "model/registry_hooks.hpp"

namespace veltrane::model::registry_detail {

void add_toxicological_types(std::vector<TypeInfo>& out) {
    add(out, ToxicologicalTypes{});
}

}  // namespace veltrane::model::registry_detail
