/*
 * Registers every type of SharedTypes, in list order, with both reading routes.
 */
#include "model/registry_hooks.hpp"

namespace veltrane::model::registry_detail {

void add_shared_types(std::vector<TypeInfo>& out) {
    add(out, SharedTypes{});
}

}  // namespace veltrane::model::registry_detail
