/*
 * Registers every type of FirstAidToStorageTypes, in list order, with both reading routes.
 */
#include "model/registry_hooks.hpp"

namespace veltrane::model::registry_detail {

void add_first_aid_to_storage_types(std::vector<TypeInfo>& out) {
    add(out, FirstAidToStorageTypes{});
}

}  // namespace veltrane::model::registry_detail
