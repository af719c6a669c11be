// Sections 13 to 16: disposal, transport, regulatory and other information.
#pragma once

#include "model/shared.hpp"

namespace veltrane::model {

// The section records are declared here with their part types; until then each
// section reads as a record without fields (its members are skipped).
struct DisposalConsiderations {};
template <>
struct Declare<DisposalConsiderations> {
    static constexpr FixedString name = "DisposalConsiderations";
    using fields = Fields<>;
};

struct TransportInformation {};
template <>
struct Declare<TransportInformation> {
    static constexpr FixedString name = "TransportInformation";
    using fields = Fields<>;
};

struct RegulatoryInformation {};
template <>
struct Declare<RegulatoryInformation> {
    static constexpr FixedString name = "RegulatoryInformation";
    using fields = Fields<>;
};

struct OtherInformation {};
template <>
struct Declare<OtherInformation> {
    static constexpr FixedString name = "OtherInformation";
    using fields = Fields<>;
};

using DisposalToOtherTypes = TypeList<>;

}  // namespace veltrane::model
