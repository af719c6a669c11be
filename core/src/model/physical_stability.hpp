// Sections 9 and 10: physical and chemical properties, stability and reactivity.
#pragma once

#include "model/shared.hpp"

namespace veltrane::model {

// The section records are declared here with their part types; until then each
// section reads as a record without fields (its members are skipped).
struct PhysicalChemicalProperties {};
template <>
struct Declare<PhysicalChemicalProperties> {
    static constexpr FixedString name = "PhysicalChemicalProperties";
    using fields = Fields<>;
};

struct StabilityReactivity {};
template <>
struct Declare<StabilityReactivity> {
    static constexpr FixedString name = "StabilityReactivity";
    using fields = Fields<>;
};

using PhysicalStabilityTypes = TypeList<>;

}  // namespace veltrane::model
