// Section 2: hazard identification (GHS classification, labelling, hazard and
// precautionary statements).
#pragma once

#include "model/shared.hpp"

namespace veltrane::model {

// ---------------------------------------------------------------------------
// Classification. Every hazard class is a text as the sheet words it ("区分2",
// "該当区分なし"); only the validator judges it.

struct HazardIdentificationClassificationPhysicochemicalEffect {
    // Each physicochemical hazard class is its own optional text, so a class the sheet leaves out
    // stays std::nullopt, which is a different state from a class that is present with an empty
    // text.
    std::optional<std::string> Explosives;
    std::optional<std::string> FlammableGases;
    std::optional<std::string> FlammableAerosols;
    std::optional<std::string> OxidisingGases;
    std::optional<std::string> GasesUnderPressure;
    std::optional<std::string> FlammableLiquids;
    std::optional<std::string> FlammableSolids;
    std::optional<std::string> SelfreactiveSubstancesAndMixtures;
    std::optional<std::string> PyrophoricLiquids;
    std::optional<std::string> PyrophoricSolids;
    std::optional<std::string> SelfheatingSubstancesAndMixtures;
    std::optional<std::string> SubstancesWhichInContactWithWaterEmitFlammableGases;
    std::optional<std::string> OxidisingLiquids;
    std::optional<std::string> OxidisingSolids;
    std::optional<std::string> OrganicPeroxides;
    std::optional<std::string> CorrosiveToMetals;
    std::optional<std::string> DesensitizedExplosives;
    // The type is written as model::AdditionalInfo because the member shares the type's name; an
    // unqualified use inside the struct would refer to a name whose meaning changes once the
    // member is declared, which makes the class ill-formed.
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// Each Declare specialisation pairs the record with a name text and a Fields list in which every F
// binds a key text to a pointer to one member; here the entries follow the member order above.
template <>
struct Declare<HazardIdentificationClassificationPhysicochemicalEffect> {
    using S = HazardIdentificationClassificationPhysicochemicalEffect;
    // The name is a plain text copy of the struct name, so renaming the struct does not change it;
    // the two must be kept in step by hand.
    static constexpr FixedString name = "HazardIdentificationClassificationPhysicochemicalEffect";
    using fields = Fields<
        F<"Explosives", &S::Explosives>, F<"FlammableGases", &S::FlammableGases>,
        F<"FlammableAerosols", &S::FlammableAerosols>, F<"OxidisingGases", &S::OxidisingGases>,
        F<"GasesUnderPressure", &S::GasesUnderPressure>, F<"FlammableLiquids", &S::FlammableLiquids>,
        F<"FlammableSolids", &S::FlammableSolids>,
        F<"SelfreactiveSubstancesAndMixtures", &S::SelfreactiveSubstancesAndMixtures>,
        F<"PyrophoricLiquids", &S::PyrophoricLiquids>, F<"PyrophoricSolids", &S::PyrophoricSolids>,
        F<"SelfheatingSubstancesAndMixtures", &S::SelfheatingSubstancesAndMixtures>,
        F<"SubstancesWhichInContactWithWaterEmitFlammableGases", &S::SubstancesWhichInContactWithWaterEmitFlammableGases>,
        F<"OxidisingLiquids", &S::OxidisingLiquids>, F<"OxidisingSolids", &S::OxidisingSolids>,
        F<"OrganicPeroxides", &S::OrganicPeroxides>, F<"CorrosiveToMetals", &S::CorrosiveToMetals>,
        F<"DesensitizedExplosives", &S::DesensitizedExplosives>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// Reproductive toxicity is a small record rather than one text because its category and the
// separate lactation note are kept apart.
struct HazardIdentificationClassificationHealthEffectReproductiveToxicity {
    std::optional<std::string> Category;
    // Lactation is optional on its own, so a category without a lactation note and a lactation
    // note without a category can both be held.
    std::optional<std::string> Lactation;
};
template <>
struct Declare<HazardIdentificationClassificationHealthEffectReproductiveToxicity> {
    using S = HazardIdentificationClassificationHealthEffectReproductiveToxicity;
    // Only two keys are bound, so any other key under reproductive toxicity has no member to land
    // in.
    static constexpr FixedString name = "HazardIdentificationClassificationHealthEffectReproductiveToxicity";
    using fields = Fields<F<"Category", &S::Category>, F<"Lactation", &S::Lactation>>;
};

// One specific target organ toxicity entry; the single-exposure and the
// repeated-exposure entries differ only by name.
template <FixedString Name>
struct TargetOrganEntry {
    // The category is one text, while the organs are a list, so one entry holds a single category
    // with any number of target organs.
    std::optional<std::string> Category;
    std::optional<std::vector<std::string>> TargetOrgan;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// This partial specialisation covers every TargetOrganEntry instantiation at once and takes the
// declared name from the template argument. As a result, the two aliases below declare names that
// equal their alias names.
template <FixedString Name>
struct Declare<TargetOrganEntry<Name>> {
    using S = TargetOrganEntry<Name>;
    // Each distinct Name text makes a distinct type, so single-exposure and repeated-exposure
    // entries cannot be stored in each other's vectors, even though their fields match.
    static constexpr FixedString name = Name;
    using fields = Fields<F<"Category", &S::Category>, F<"TargetOrgan", &S::TargetOrgan>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};
using HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE =
    TargetOrganEntry<"HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE">;
using HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE =
    TargetOrganEntry<"HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE">;

// The two target organ lists take one entry or a list of entries; their
// elements may be missing from a short array form.
struct HazardIdentificationClassificationHealthEffect {
    // Acute toxicity is split by route into five separate texts, so a sheet that gives only the
    // oral route leaves the other four as std::nullopt.
    std::optional<std::string> AcuteToxicityOral;
    std::optional<std::string> AcuteToxicityDermal;
    std::optional<std::string> AcuteToxicityInhalationGas;
    std::optional<std::string> AcuteToxicityInhalationVapour;
    std::optional<std::string> AcuteToxicityInhalationDustOrMist;
    std::optional<std::string> SkinCorrosionIrritation;
    std::optional<std::string> EyeDamageOrIrritation;
    std::optional<std::string> RespiratorySensitisation;
    std::optional<std::string> SkinSensitisation;
    std::optional<std::string> GermCellMutagenicity;
    std::optional<std::string> Carcinogenicity;
    // This is the only nested record among the health classes; every other class here is a plain
    // text.
    std::optional<HazardIdentificationClassificationHealthEffectReproductiveToxicity> ReproductiveToxicity;
    // These are vectors of the name-tagged entry types. An absent list (std::nullopt) is a
    // different state from a present but empty vector.
    std::optional<std::vector<HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE>> SpecificTargetOrganSE;
    std::optional<std::vector<HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE>> SpecificTargetOrganRE;
    // After the two target organ lists, the remaining class goes back to a plain text.
    std::optional<std::string> AspirationHazard;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// This is the only Declare in the file that flags fields with OneOrMany, and it flags just the two
// target organ lists.
template <>
struct Declare<HazardIdentificationClassificationHealthEffect> {
    using S = HazardIdentificationClassificationHealthEffect;
    static constexpr FixedString name = "HazardIdentificationClassificationHealthEffect";
    using fields = Fields<
        F<"AcuteToxicityOral", &S::AcuteToxicityOral>, F<"AcuteToxicityDermal", &S::AcuteToxicityDermal>,
        F<"AcuteToxicityInhalationGas", &S::AcuteToxicityInhalationGas>,
        F<"AcuteToxicityInhalationVapour", &S::AcuteToxicityInhalationVapour>,
        F<"AcuteToxicityInhalationDustOrMist", &S::AcuteToxicityInhalationDustOrMist>,
        F<"SkinCorrosionIrritation", &S::SkinCorrosionIrritation>,
        F<"EyeDamageOrIrritation", &S::EyeDamageOrIrritation>,
        F<"RespiratorySensitisation", &S::RespiratorySensitisation>, F<"SkinSensitisation", &S::SkinSensitisation>,
        F<"GermCellMutagenicity", &S::GermCellMutagenicity>, F<"Carcinogenicity", &S::Carcinogenicity>,
        F<"ReproductiveToxicity", &S::ReproductiveToxicity>,
        F<"SpecificTargetOrganSE", &S::SpecificTargetOrganSE, OneOrMany>,
        F<"SpecificTargetOrganRE", &S::SpecificTargetOrganRE, OneOrMany>,
        F<"AspirationHazard", &S::AspirationHazard>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

struct HazardIdentificationClassificationEnvironmentalEffect {
    // The environmental group has just three class texts plus free text, and each may be absent on
    // its own.
    std::optional<std::string> AquaticToxicityAcute;
    std::optional<std::string> AquaticToxicityChronic;
    std::optional<std::string> HazardousOzoneLayer;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<HazardIdentificationClassificationEnvironmentalEffect> {
    using S = HazardIdentificationClassificationEnvironmentalEffect;
    // The key texts match the member names exactly, so the input must use these spellings.
    static constexpr FixedString name = "HazardIdentificationClassificationEnvironmentalEffect";
    using fields = Fields<F<"AquaticToxicityAcute", &S::AquaticToxicityAcute>,
                          F<"AquaticToxicityChronic", &S::AquaticToxicityChronic>,
                          F<"HazardousOzoneLayer", &S::HazardousOzoneLayer>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// The three effect groups are separate optional records, so a sheet can carry health classes with
// no physicochemical or environmental part at all.
struct HazardIdentificationClassification {
    std::optional<HazardIdentificationClassificationPhysicochemicalEffect> PhysicochemicalEffect;
    std::optional<HazardIdentificationClassificationHealthEffect> HealthEffect;
    std::optional<HazardIdentificationClassificationEnvironmentalEffect> EnvironmentalEffect;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<HazardIdentificationClassification> {
    using S = HazardIdentificationClassification;
    // The top classification record declares four keys: one per effect group plus the shared free
    // text.
    static constexpr FixedString name = "HazardIdentificationClassification";
    using fields = Fields<F<"PhysicochemicalEffect", &S::PhysicochemicalEffect>, F<"HealthEffect", &S::HealthEffect>,
                          F<"EnvironmentalEffect", &S::EnvironmentalEffect>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// ---------------------------------------------------------------------------
// Labelling. Statement lists keep every entry in input order: the correction
// pass names entries by their position and edits or removes them in place.

struct HazardIdentificationHazardLabellingHazardStatement {
    // The code and its wording are both optional, so an entry may hold a code with no wording,
    // wording with no code, or neither.
    std::optional<std::string> HazardStatementCode;
    std::optional<std::string> FullText;
};
template <>
struct Declare<HazardIdentificationHazardLabellingHazardStatement> {
    using S = HazardIdentificationHazardLabellingHazardStatement;
    // Only FullText carries the TextOrList flag; the code is bound as a plain text.
    static constexpr FixedString name = "HazardIdentificationHazardLabellingHazardStatement";
    using fields = Fields<F<"HazardStatementCode", &S::HazardStatementCode>, F<"FullText", &S::FullText, TextOrList>>;
};

// One precautionary statement: a P code (combined codes such as "P370+P378"
// stay one text) and its wording. The four groups differ only by name.
template <FixedString Name>
struct PrecautionaryStatement {
    // As in hazard statements, the code and its wording are independent optionals.
    std::optional<std::string> PrecautionaryStatementCode;
    std::optional<std::string> FullText;
};
// The name comes from the template argument, so each of the four groups declares the name its
// alias spells out.
template <FixedString Name>
struct Declare<PrecautionaryStatement<Name>> {
    using S = PrecautionaryStatement<Name>;
    // FullText carries TextOrList here too, matching the hazard statement entry.
    static constexpr FixedString name = Name;
    using fields = Fields<F<"PrecautionaryStatementCode", &S::PrecautionaryStatementCode>,
                          F<"FullText", &S::FullText, TextOrList>>;
};
using HazardIdentificationHazardLabellingPrecautionaryStatementsPrevention =
    PrecautionaryStatement<"HazardIdentificationHazardLabellingPrecautionaryStatementsPrevention">;
using HazardIdentificationHazardLabellingPrecautionaryStatementsResponse =
    PrecautionaryStatement<"HazardIdentificationHazardLabellingPrecautionaryStatementsResponse">;
using HazardIdentificationHazardLabellingPrecautionaryStatementsStorage =
    PrecautionaryStatement<"HazardIdentificationHazardLabellingPrecautionaryStatementsStorage">;
using HazardIdentificationHazardLabellingPrecautionaryStatementsDisposal =
    PrecautionaryStatement<"HazardIdentificationHazardLabellingPrecautionaryStatementsDisposal">;

// The four groups, in the order of PrecautionaryGroup.
struct HazardIdentificationHazardLabellingPrecautionaryStatements {
    // Each group has its own element type, so moving an entry from Prevention to Response means
    // building a new value of the other type. Erasing from a std::vector moves every later entry
    // down one position; for example, removing entry 1 of three turns entry 2 into entry 1, so
    // positions noted before a removal no longer match afterwards.
    std::optional<std::vector<HazardIdentificationHazardLabellingPrecautionaryStatementsPrevention>> Prevention;
    std::optional<std::vector<HazardIdentificationHazardLabellingPrecautionaryStatementsResponse>> Response;
    std::optional<std::vector<HazardIdentificationHazardLabellingPrecautionaryStatementsStorage>> Storage;
    std::optional<std::vector<HazardIdentificationHazardLabellingPrecautionaryStatementsDisposal>> Disposal;
    // The free text belongs to the whole set of precautionary statements, not to any one group.
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<HazardIdentificationHazardLabellingPrecautionaryStatements> {
    using S = HazardIdentificationHazardLabellingPrecautionaryStatements;
    // The four group keys are bound in the same order as the members are declared.
    static constexpr FixedString name = "HazardIdentificationHazardLabellingPrecautionaryStatements";
    using fields = Fields<F<"Prevention", &S::Prevention>, F<"Response", &S::Response>, F<"Storage", &S::Storage>,
                          F<"Disposal", &S::Disposal>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// Hazards the classification does not cover. The three effects are texts here,
// unlike the records of the same keys under the classification.
struct HazardIdentificationHazardLabellingOtherHazardsInfo {
    // FullText sits beside three per-effect texts, so other hazards can be given either as one
    // wording or split by effect.
    std::optional<std::string> FullText;
    std::optional<std::string> PhysicochemicalEffect;
    std::optional<std::string> HealthEffect;
    std::optional<std::string> EnvironmentalEffect;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<HazardIdentificationHazardLabellingOtherHazardsInfo> {
    using S = HazardIdentificationHazardLabellingOtherHazardsInfo;
    // FullText is flagged TextOrList here, while the three effect texts are bound as plain texts.
    static constexpr FixedString name = "HazardIdentificationHazardLabellingOtherHazardsInfo";
    using fields = Fields<F<"FullText", &S::FullText, TextOrList>, F<"PhysicochemicalEffect", &S::PhysicochemicalEffect>,
                          F<"HealthEffect", &S::HealthEffect>, F<"EnvironmentalEffect", &S::EnvironmentalEffect>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

struct HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview {
    // The two texts are independent optionals, so either one may appear without the other.
    std::optional<std::string> SignificantIndicators;
    std::optional<std::string> EmergencyOverview;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview> {
    using S = HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview;
    // The name repeats the long struct name verbatim, like every name text in this file.
    static constexpr FixedString name = "HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview";
    using fields = Fields<F<"SignificantIndicators", &S::SignificantIndicators>,
                          F<"EmergencyOverview", &S::EmergencyOverview>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

struct HazardIdentificationHazardLabelling {
    // Pictograms are a list of texts kept as written, in input order, with no check on their
    // values here.
    std::optional<std::vector<std::string>> HazardPictogram;
    // The signal word is a single text, not a list.
    std::optional<std::string> SignalWord;
    // Hazard statements are one list with no grouping, unlike the precautionary statements, which
    // are split into four lists.
    std::optional<std::vector<HazardIdentificationHazardLabellingHazardStatement>> HazardStatement;
    // Precautionary statements are one nested record holding the four group lists rather than one
    // flat list.
    std::optional<HazardIdentificationHazardLabellingPrecautionaryStatements> PrecautionaryStatements;
    std::optional<HazardIdentificationHazardLabellingOtherHazardsInfo> OtherHazardsInfo;
    std::optional<HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview>
        SignificantIndicatorsAndEmergencyOverview;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<HazardIdentificationHazardLabelling> {
    using S = HazardIdentificationHazardLabelling;
    static constexpr FixedString name = "HazardIdentificationHazardLabelling";
    using fields = Fields<F<"HazardPictogram", &S::HazardPictogram>, F<"SignalWord", &S::SignalWord>,
                          F<"HazardStatement", &S::HazardStatement>,
                          F<"PrecautionaryStatements", &S::PrecautionaryStatements>,
                          F<"OtherHazardsInfo", &S::OtherHazardsInfo>,
                          F<"SignificantIndicatorsAndEmergencyOverview", &S::SignificantIndicatorsAndEmergencyOverview>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// ---------------------------------------------------------------------------
// The section record.

struct HazardIdentification {
    // The section root holds classification and labelling as separate optionals, so either part
    // can be present without the other.
    std::optional<HazardIdentificationClassification> Classification;
    std::optional<HazardIdentificationHazardLabelling> HazardLabelling;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<HazardIdentification> {
    using S = HazardIdentification;
    // The root record declares three keys: the two parts and its own free text.
    static constexpr FixedString name = "HazardIdentification";
    using fields = Fields<F<"Classification", &S::Classification>, F<"HazardLabelling", &S::HazardLabelling>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

using HazardIdentificationTypes = TypeList<
    HazardIdentification, HazardIdentificationClassification, HazardIdentificationClassificationPhysicochemicalEffect,
    HazardIdentificationClassificationHealthEffect, HazardIdentificationClassificationHealthEffectReproductiveToxicity,
    HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE,
    HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE,
    HazardIdentificationClassificationEnvironmentalEffect, HazardIdentificationHazardLabelling,
    HazardIdentificationHazardLabellingHazardStatement, HazardIdentificationHazardLabellingPrecautionaryStatements,
    HazardIdentificationHazardLabellingPrecautionaryStatementsPrevention,
    HazardIdentificationHazardLabellingPrecautionaryStatementsResponse,
    HazardIdentificationHazardLabellingPrecautionaryStatementsStorage,
    HazardIdentificationHazardLabellingPrecautionaryStatementsDisposal,
    HazardIdentificationHazardLabellingOtherHazardsInfo,
    HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview>;

}  // namespace veltrane::model
