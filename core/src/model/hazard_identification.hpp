// Section 2: hazard identification.
#pragma once

#include "model/shared.hpp"

namespace veltrane::model {

// The section records are declared here with their part types; until then each
// section reads as a record without fields (its members are skipped).
struct HazardIdentification {};
template <>
struct Declare<HazardIdentification> {
    static constexpr FixedString name = "HazardIdentification";
    using fields = Fields<>;
};

using HazardIdentificationTypes = TypeList<>;

}  // namespace veltrane::model
