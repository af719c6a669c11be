// Sections 4 to 7: first aid, fire fighting, accidental release, handling and storage.
#pragma once

#include "model/shared.hpp"

namespace veltrane::model {

// The section records are declared here with their part types; until then each
// section reads as a record without fields (its members are skipped).
struct FirstAidMeasures {};
template <>
struct Declare<FirstAidMeasures> {
    static constexpr FixedString name = "FirstAidMeasures";
    using fields = Fields<>;
};

struct FireFightingMeasures {};
template <>
struct Declare<FireFightingMeasures> {
    static constexpr FixedString name = "FireFightingMeasures";
    using fields = Fields<>;
};

struct AccidentalReleaseMeasures {};
template <>
struct Declare<AccidentalReleaseMeasures> {
    static constexpr FixedString name = "AccidentalReleaseMeasures";
    using fields = Fields<>;
};

struct HandlingAndStorage {};
template <>
struct Declare<HandlingAndStorage> {
    static constexpr FixedString name = "HandlingAndStorage";
    using fields = Fields<>;
};

using FirstAidToStorageTypes = TypeList<>;

}  // namespace veltrane::model
