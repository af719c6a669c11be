// Section 12: ecological information, a list of entries.
#pragma once

#include "model/physical_stability.hpp"
#include "model/shared.hpp"
#include "model/toxicological.hpp"

namespace veltrane::model {

// The description of one ecotoxicity test. Ten of the keys of the section 11
// test record, in an order of its own; "TestGuidline" and "Dose/Concentration"
// as the schema spells them.
struct EcotoxicityTestInfo {
    // Every field declared in this file uses the strict reader. Each key takes exactly its
    // declared kind or null, and a wrong kind fails the whole read.
    std::optional<std::string> Method;
    std::optional<std::string> TestGuidline;
    std::optional<std::string> GLP;
    std::optional<std::string> Species;
    std::optional<std::string> TestDuration;
    std::optional<std::string> Result;
    // A number only: an input string such as "10" fails with a type error, while an integer is
    // read as a double.
    std::optional<double> Dose_Concentration;
    std::optional<std::string> Unit;
    std::optional<std::string> TestReference;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// Keys match exact bytes, so an input key spelled "TestGuideline" fills nothing and is skipped as
// unknown.
template <>
struct Declare<EcotoxicityTestInfo> {
    using S = EcotoxicityTestInfo;
    // With ten fields, an array form shorter than ten items fails naming "struct
    // EcotoxicityTestInfo with 10 elements".
    static constexpr FixedString name = "EcotoxicityTestInfo";
    using fields = Fields<F<"Method", &S::Method>, F<"TestGuidline", &S::TestGuidline>, F<"GLP", &S::GLP>,
                          F<"Species", &S::Species>, F<"TestDuration", &S::TestDuration>, F<"Result", &S::Result>,
                          F<"Dose/Concentration", &S::Dose_Concentration>, F<"Unit", &S::Unit>,
                          F<"TestReference", &S::TestReference>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// One aquatic toxicity result; the acute and chronic results differ only by name.
template <FixedString Name>
struct AquaticToxicityResult {
    // The key starts in lower case and matching is case-sensitive, so "EcotoxicityTestInfo" in the
    // input is ignored rather than read.
    std::optional<model::EcotoxicityTestInfo> ecotoxicityTestInfo;
    std::optional<std::string> ValueType;
    std::optional<model::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// Name becomes the declared name, so the two aliases below are distinct types with their own error
// descriptions while sharing one layout and one set of four keys.
template <FixedString Name>
struct Declare<AquaticToxicityResult<Name>> {
    using S = AquaticToxicityResult<Name>;
    static constexpr FixedString name = Name;
    using fields = Fields<F<"ecotoxicityTestInfo", &S::ecotoxicityTestInfo>, F<"ValueType", &S::ValueType>,
                          F<"NumericRangeWithUnitAndQualifier", &S::NumericRangeWithUnitAndQualifier>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};
using EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicityResult =
    AquaticToxicityResult<"EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicityResult">;
using EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicityResult =
    AquaticToxicityResult<"EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicityResult">;

// Acute and chronic aquatic toxicity have the shape of a section 11 hazard class.
using EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicity =
    HazardClassAssessment<"EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicity",
                          EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicityResult>;
using EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicity =
    HazardClassAssessment<"EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicity",
                          EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicityResult>;

// Acute and chronic results each sit in their own hazard-class record, so either may be absent
// without affecting the other.
struct EcologicalInformationEcotoxicologicalInformation {
    std::optional<EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicity> AquaticAcuteToxicity;
    std::optional<EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicity> AquaticChronicToxicity;
};
template <>
struct Declare<EcologicalInformationEcotoxicologicalInformation> {
    using S = EcologicalInformationEcotoxicologicalInformation;
    static constexpr FixedString name = "EcologicalInformationEcotoxicologicalInformation";
    using fields = Fields<F<"AquaticAcuteToxicity", &S::AquaticAcuteToxicity>,
                          F<"AquaticChronicToxicity", &S::AquaticChronicToxicity>>;
};

struct EcologicalInformationPersistenceDegradability {
    std::optional<std::string> BiologicalDegradability;
    std::optional<std::string> AbioticDegradation;
    // Only JSON true or false is accepted; a text such as "yes" fails the read.
    std::optional<bool> RapidDegradability;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<EcologicalInformationPersistenceDegradability> {
    using S = EcologicalInformationPersistenceDegradability;
    // The boolean and the two texts are read independently, so a document may state rapid
    // degradability without any degradation text.
    static constexpr FixedString name = "EcologicalInformationPersistenceDegradability";
    using fields = Fields<F<"BiologicalDegradability", &S::BiologicalDegradability>,
                          F<"AbioticDegradation", &S::AbioticDegradation>,
                          F<"RapidDegradability", &S::RapidDegradability>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// The bioconcentration factor has the shape of the odour threshold of section 9.
using EcologicalInformationBioaccumulationBioconcentrationFactor =
    MeasuredValue<"EcologicalInformationBioaccumulationBioconcentrationFactor">;

// "Bioaccumulation" names this record in the entry and a text inside it;
// "LogKoW" is a number.
struct EcologicalInformationBioaccumulation {
    std::optional<EcologicalInformationBioaccumulationBioconcentrationFactor> BioconcentrationFactor;
    // A JSON number only; a string form of the logarithm fails the read.
    std::optional<double> LogKoW;
    std::optional<std::string> Bioaccumulation;
    std::optional<std::string> TestReference;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<EcologicalInformationBioaccumulation> {
    using S = EcologicalInformationBioaccumulation;
    // The record key and the member key "Bioaccumulation" never clash, because keys are matched
    // only within one record's own field list.
    static constexpr FixedString name = "EcologicalInformationBioaccumulation";
    using fields = Fields<F<"BioconcentrationFactor", &S::BioconcentrationFactor>, F<"LogKoW", &S::LogKoW>,
                          F<"Bioaccumulation", &S::Bioaccumulation>, F<"TestReference", &S::TestReference>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// The two adsorption coefficients, each a measured value.
struct EcologicalInformationMobilityAdsorptionCoefficient {
    std::optional<NumericRangeWithUnitAndQualifier> KoC;
    std::optional<NumericRangeWithUnitAndQualifier> Kd;
};
template <>
struct Declare<EcologicalInformationMobilityAdsorptionCoefficient> {
    using S = EcologicalInformationMobilityAdsorptionCoefficient;
    // Both keys are matched case-sensitively, so "Koc" or "KD" in the input are ignored.
    static constexpr FixedString name = "EcologicalInformationMobilityAdsorptionCoefficient";
    using fields = Fields<F<"KoC", &S::KoC>, F<"Kd", &S::Kd>>;
};

// "Mobility" names this record in the entry and a text inside it.
struct EcologicalInformationMobility {
    std::optional<EcologicalInformationMobilityAdsorptionCoefficient> AdsorptionCoefficient;
    std::optional<std::string> Mobility;
    std::optional<std::string> TestReference;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<EcologicalInformationMobility> {
    using S = EcologicalInformationMobility;
    static constexpr FixedString name = "EcologicalInformationMobility";
    using fields = Fields<F<"AdsorptionCoefficient", &S::AdsorptionCoefficient>, F<"Mobility", &S::Mobility>,
                          F<"TestReference", &S::TestReference>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

struct EcologicalInformationHazardousOzoneLayer {
    std::optional<std::string> Category;
    std::optional<std::string> Rationale;
    // JSON true or false only; null leaves it absent.
    std::optional<bool> AnnexMontrealProtocol;
    // A single number, not a range record like the adsorption coefficients.
    std::optional<double> OzoneDepletionPotential;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<EcologicalInformationHazardousOzoneLayer> {
    using S = EcologicalInformationHazardousOzoneLayer;
    // Object form accepts these five keys in any order, but on the text route a key repeated
    // within one object fails as a duplicate field.
    static constexpr FixedString name = "EcologicalInformationHazardousOzoneLayer";
    using fields = Fields<F<"Category", &S::Category>, F<"Rationale", &S::Rationale>,
                          F<"AnnexMontrealProtocol", &S::AnnexMontrealProtocol>,
                          F<"OzoneDepletionPotential", &S::OzoneDepletionPotential>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// One entry of section 12, naming its own composition and substance.
struct EcologicalInformation {
    // A single text read strictly, so a list of texts here fails instead of being joined.
    std::optional<std::string> CompositionType;
    // Each entry carries its own identifiers, so two entries in the section list can describe
    // different substances.
    std::optional<model::SubstanceIdentifiers> SubstanceIdentifiers;
    std::optional<EcologicalInformationEcotoxicologicalInformation> EcotoxicologicalInformation;
    std::optional<EcologicalInformationPersistenceDegradability> PersistenceDegradability;
    std::optional<EcologicalInformationBioaccumulation> Bioaccumulation;
    std::optional<EcologicalInformationMobility> Mobility;
    std::optional<EcologicalInformationHazardousOzoneLayer> HazardousOzoneLayer;
    // One free text; a JSON array of texts here is a type error.
    std::optional<std::string> AdditionalEcotoxInformation;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// Nine fields, all strict. An array form of five items fails at index 5, reported against "struct
// EcologicalInformation with 9 elements", and the compact writer emits these keys in this order.
template <>
struct Declare<EcologicalInformation> {
    using S = EcologicalInformation;
    // A type error reports this name when an element of the section list is neither an object nor
    // an array, as in "struct EcologicalInformation".
    static constexpr FixedString name = "EcologicalInformation";
    using fields = Fields<F<"CompositionType", &S::CompositionType>, F<"SubstanceIdentifiers", &S::SubstanceIdentifiers>,
                          F<"EcotoxicologicalInformation", &S::EcotoxicologicalInformation>,
                          F<"PersistenceDegradability", &S::PersistenceDegradability>,
                          F<"Bioaccumulation", &S::Bioaccumulation>, F<"Mobility", &S::Mobility>,
                          F<"HazardousOzoneLayer", &S::HazardousOzoneLayer>,
                          F<"AdditionalEcotoxInformation", &S::AdditionalEcotoxInformation>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

using EcologicalTypes =
    TypeList<EcologicalInformation, EcologicalInformationBioaccumulation,
             EcologicalInformationBioaccumulationBioconcentrationFactor,
             EcologicalInformationEcotoxicologicalInformation,
             EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicity,
             EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicityResult,
             EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicity,
             EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicityResult,
             EcologicalInformationHazardousOzoneLayer, EcologicalInformationMobility,
             EcologicalInformationMobilityAdsorptionCoefficient, EcologicalInformationPersistenceDegradability,
             EcotoxicityTestInfo>;

}  // namespace veltrane::model
