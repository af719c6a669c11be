// Sections 1 and 3: identification and composition.
#pragma once

#include "model/shared.hpp"

namespace veltrane::model {

// The section records are declared here with their part types; until then each
// section reads as a record without fields (its members are skipped).
struct Identification {};
template <>
struct Declare<Identification> {
    static constexpr FixedString name = "Identification";
    using fields = Fields<>;
};

struct Composition {};
template <>
struct Declare<Composition> {
    static constexpr FixedString name = "Composition";
    using fields = Fields<>;
};

using IdentificationCompositionTypes = TypeList<>;

}  // namespace veltrane::model
