/*
 * Registers SdsRoot alone, with its read_value entry left null.
 */
#include "model/registry_hooks.hpp"

namespace veltrane::model::registry_detail {

void add_document_types(std::vector<TypeInfo>& out) {
    out.push_back(info<SdsRoot>(false));
}

}  // namespace veltrane::model::registry_detail
