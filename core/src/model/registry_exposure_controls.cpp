/*
 * Registers every type of ExposureControlsTypes, in list order, with both reading routes.
 */
#include "model/registry_hooks.hpp"

namespace veltrane::model::registry_detail {

void add_exposure_controls_types(std::vector<TypeInfo>& out) {
    add(out, ExposureControlsTypes{});
}

}  // namespace veltrane::model::registry_detail
