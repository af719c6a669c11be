// Section 8: exposure controls and personal protection.
#pragma once

#include "model/shared.hpp"

namespace veltrane::model {

// The section records are declared here with their part types; until then each
// section reads as a record without fields (its members are skipped).
struct ExposureControlPersonalProtection {};
template <>
struct Declare<ExposureControlPersonalProtection> {
    static constexpr FixedString name = "ExposureControlPersonalProtection";
    using fields = Fields<>;
};

using ExposureControlsTypes = TypeList<>;

}  // namespace veltrane::model
