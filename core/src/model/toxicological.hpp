// Section 11: toxicological information.
#pragma once

#include "model/shared.hpp"

namespace veltrane::model {

// The section records are declared here with their part types; until then each
// section reads as a record without fields (its members are skipped).
struct ToxicologicalInformation {};
template <>
struct Declare<ToxicologicalInformation> {
    static constexpr FixedString name = "ToxicologicalInformation";
    using fields = Fields<>;
};

using ToxicologicalTypes = TypeList<>;

}  // namespace veltrane::model
