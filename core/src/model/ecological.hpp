// Section 12: ecological information.
#pragma once

#include "model/shared.hpp"

namespace veltrane::model {

// The section records are declared here with their part types; until then each
// section reads as a record without fields (its members are skipped).
struct EcologicalInformation {};
template <>
struct Declare<EcologicalInformation> {
    static constexpr FixedString name = "EcologicalInformation";
    using fields = Fields<>;
};

using EcologicalTypes = TypeList<>;

}  // namespace veltrane::model
