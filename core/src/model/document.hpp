// The MHLW document: the header record and the sixteen sections in SDS order.
#pragma once

#include <string_view>

#include "model/disposal_to_other.hpp"
#include "model/ecological.hpp"
#include "model/exposure_controls.hpp"
#include "model/first_aid_to_storage.hpp"
#include "model/hazard_identification.hpp"
#include "model/identification_composition.hpp"
#include "model/physical_stability.hpp"
#include "model/shared.hpp"
#include "model/toxicological.hpp"

namespace veltrane::model {

// The header record holds one issue date, lists of texts for revision dates and version numbers,
// and an optional AdditionalInfo. Every member is optional, so a missing key leaves it empty and
// the printer omits it.
struct Datasheet {
    std::optional<std::string> IssueDate;
    std::optional<std::vector<std::string>> RevisionDate;
    std::optional<std::vector<std::string>> VersionNo;
    std::optional<std::vector<std::string>> JISVersionNo;
    // A hyphen cannot appear in a C++ identifier, so the member uses an underscore and the
    // declaration below maps it back to the key "SDS-SchemaVersionNo".
    std::optional<std::string> SDS_SchemaVersionNo;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// The field order fixes the positions of the array form and the order of the compact writer. With
// six strict fields, an array of fewer than six items fails the read.
template <>
struct Declare<Datasheet> {
    using S = Datasheet;
    // The name feeds read errors, as in "struct Datasheet with 6 elements".
    static constexpr FixedString name = "Datasheet";
    using fields = Fields<F<"IssueDate", &S::IssueDate>, F<"RevisionDate", &S::RevisionDate>,
                          F<"VersionNo", &S::VersionNo>, F<"JISVersionNo", &S::JISVersionNo>,
                          F<"SDS-SchemaVersionNo", &S::SDS_SchemaVersionNo>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// Seventeen optional members, the header first and then the sections. Sections 11 and 12 are lists
// of entries and the rest are single records; a document that lacks any of them still reads.
struct SdsRoot {
    std::optional<model::Datasheet> Datasheet;
    std::optional<model::Identification> Identification;
    std::optional<model::HazardIdentification> HazardIdentification;
    std::optional<model::Composition> Composition;
    std::optional<model::FirstAidMeasures> FirstAidMeasures;
    std::optional<model::FireFightingMeasures> FireFightingMeasures;
    std::optional<model::AccidentalReleaseMeasures> AccidentalReleaseMeasures;
    std::optional<model::HandlingAndStorage> HandlingAndStorage;
    std::optional<model::ExposureControlPersonalProtection> ExposureControlPersonalProtection;
    std::optional<model::PhysicalChemicalProperties> PhysicalChemicalProperties;
    std::optional<model::StabilityReactivity> StabilityReactivity;
    // In the input this must be a JSON array. The field uses the strict reader, so a single object
    // here fails with a type error.
    std::optional<std::vector<model::ToxicologicalInformation>> ToxicologicalInformation;
    std::optional<std::vector<model::EcologicalInformation>> EcologicalInformation;
    std::optional<model::DisposalConsiderations> DisposalConsiderations;
    std::optional<model::TransportInformation> TransportInformation;
    std::optional<model::RegulatoryInformation> RegulatoryInformation;
    std::optional<model::OtherInformation> OtherInformation;

    // Reads a whole document from JSON text; errors end with " at line L column C".
    static Result<SdsRoot> from_json_text(std::string_view text);
    // The value form of the document, not yet pruned.
    static json::Value to_json_value(const SdsRoot& document);
};
// Seventeen fields stay below the 32 that the duplicate-key bitmask allows. A repeated section
// key, such as two "Composition" members in one object, is reported as a duplicate field on the
// text route.
template <>
struct Declare<SdsRoot> {
    using S = SdsRoot;
    static constexpr FixedString name = "SdsRoot";
    using fields = Fields<
        F<"Datasheet", &S::Datasheet>, F<"Identification", &S::Identification>,
        F<"HazardIdentification", &S::HazardIdentification>, F<"Composition", &S::Composition>,
        F<"FirstAidMeasures", &S::FirstAidMeasures>, F<"FireFightingMeasures", &S::FireFightingMeasures>,
        F<"AccidentalReleaseMeasures", &S::AccidentalReleaseMeasures>,
        F<"HandlingAndStorage", &S::HandlingAndStorage>,
        F<"ExposureControlPersonalProtection", &S::ExposureControlPersonalProtection>,
        F<"PhysicalChemicalProperties", &S::PhysicalChemicalProperties>,
        F<"StabilityReactivity", &S::StabilityReactivity>,
        F<"ToxicologicalInformation", &S::ToxicologicalInformation>,
        F<"EcologicalInformation", &S::EcologicalInformation>,
        F<"DisposalConsiderations", &S::DisposalConsiderations>,
        F<"TransportInformation", &S::TransportInformation>,
        F<"RegulatoryInformation", &S::RegulatoryInformation>, F<"OtherInformation", &S::OtherInformation>>;
};

// The printed MHLW document: value form, pruned, two-space pretty print.
std::string print_document(const SdsRoot& document);

}  // namespace veltrane::model
