/*
 * Registers Datasheet by itself, as a one-type list, with both reading routes.
 */
#include "model/registry_hooks.hpp"

namespace veltrane::model::registry_detail {

void add_datasheet_types(std::vector<TypeInfo>& out) {
    add(out, TypeList<Datasheet>{});
}

}  // namespace veltrane::model::registry_detail
