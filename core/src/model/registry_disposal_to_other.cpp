/*
 * Registers every type of DisposalToOtherTypes, in list order, with both reading routes.
 */
#include "model/registry_hooks.hpp"

namespace veltrane::model::registry_detail {

void add_disposal_to_other_types(std::vector<TypeInfo>& out) {
    add(out, DisposalToOtherTypes{});
}

}  // namespace veltrane::model::registry_detail
