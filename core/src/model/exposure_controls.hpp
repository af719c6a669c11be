// Section 8: exposure controls and personal protection.
#pragma once

#include "model/shared.hpp"

namespace veltrane::model {

// ---------------------------------------------------------------------------
// Occupational exposure limits.

// One kind of limit (eight-hour, short-term, peak, other); the four kinds share
// this shape and differ only by name.
template <FixedString Name>
struct LimitKind {
    // Every field in this file is a std::optional, so a record can hold only the parts a source
    // supplies, and a default-constructed record has all of them empty.
    std::optional<std::string> ItemName;
    // A list of measured ranges, unlike the breakthrough time further down, which holds one range.
    // An engaged but empty vector differs from a disengaged one, so "present with no values" and
    // "absent" stay distinct states.
    std::optional<std::vector<model::NumericRangeWithUnitAndQualifier>> NumericRangeWithUnitAndQualifier;
    // The shared model::AdditionalInfo type, which is reused by many records in this file.
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// This partial specialization covers every Name, so each of the four limit aliases gets its own
// declaration without repeating the field list.
template <FixedString Name>
struct Declare<LimitKind<Name>> {
    using S = LimitKind<Name>;
    // The declared name comes straight from the template argument, so an alias's literal is both
    // its type identity and its name. Two aliases written with the same literal would be one and
    // the same type.
    static constexpr FixedString name = Name;
    using fields = Fields<F<"ItemName", &S::ItemName>,
                          F<"NumericRangeWithUnitAndQualifier", &S::NumericRangeWithUnitAndQualifier>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};
using ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimit8H =
    LimitKind<"ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimit8H">;
using ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimitShortTerm =
    LimitKind<"ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimitShortTerm">;
using ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValuePeakLimitation =
    LimitKind<"ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValuePeakLimitation">;
using ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueOtherLimitation =
    LimitKind<"ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueOtherLimitation">;

// Groups the four limit kinds of one exposure limit. Each kind is a different instantiation of
// LimitKind, so the four members cannot be assigned to one another even though their shapes match.
struct ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue {
    // The eight-hour, short-term and peak values each hold at most one record.
    std::optional<ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimit8H>
        Limit8H;
    std::optional<ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimitShortTerm>
        LimitShortTerm;
    std::optional<ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValuePeakLimitation>
        PeakLimitation;
    // OtherLimitation is the only kind held as a list, so several other limitations can sit beside
    // a single eight-hour value.
    std::optional<std::vector<
        ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueOtherLimitation>>
        OtherLimitation;
};
// This is a full specialization. Section records have fixed, non-templated names, so each is
// written out as a literal.
template <>
struct Declare<ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue> {
    using S = ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue;
    // The literal repeats the type name by hand. Renaming the struct leaves this string as it was.
    static constexpr FixedString name =
        "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue";
    using fields = Fields<F<"Limit8H", &S::Limit8H>, F<"LimitShortTerm", &S::LimitShortTerm>,
                          F<"PeakLimitation", &S::PeakLimitation>, F<"OtherLimitation", &S::OtherLimitation>>;
};

// One limit: its type with the country or organisation, and its values.
struct ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit {
    // Free text that names the limit type together with its country or organisation, held in one
    // string rather than two fields.
    std::optional<std::string> LimitValueTypeWithCountryOrOrganisation;
    // Stays disengaged when a limit names its type but gives no values.
    std::optional<ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue>
        LimitValue;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// Pairs each quoted key with a member pointer. The key is a separate literal from the member name,
// so renaming a member leaves its key unchanged.
template <>
struct Declare<ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit> {
    using S = ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit;
    static constexpr FixedString name = "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit";
    using fields = Fields<F<"LimitValueTypeWithCountryOrOrganisation", &S::LimitValueTypeWithCountryOrOrganisation>,
                          F<"LimitValue", &S::LimitValue>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// A wrapper whose only content is a list of ranges. An engaged wrapper with an empty or disengaged
// list can still be told apart from no wrapper at all.
struct ExposureControlPersonalProtectionOccupationalExposureLimitsControlConcentration {
    std::optional<std::vector<model::NumericRangeWithUnitAndQualifier>> NumericRangeWithUnitAndQualifier;
};
template <>
struct Declare<ExposureControlPersonalProtectionOccupationalExposureLimitsControlConcentration> {
    using S = ExposureControlPersonalProtectionOccupationalExposureLimitsControlConcentration;
    static constexpr FixedString name = "ExposureControlPersonalProtectionOccupationalExposureLimitsControlConcentration";
    using fields = Fields<F<"NumericRangeWithUnitAndQualifier", &S::NumericRangeWithUnitAndQualifier>>;
};

// The schema spells the substance key in lower case: "substance".
struct ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue {
    std::optional<std::string> ItemName;
    // Sampling time and sample are free text, not ranges.
    std::optional<std::string> SamplingTime;
    std::optional<std::string> Sample;
    // The member copies the key's lower-case spelling instead of the capitalised style used
    // elsewhere, so the member and its key literal read alike.
    std::optional<std::string> substance;
    // A list like the other limit values, so one biological limit can give several ranges.
    std::optional<std::vector<model::NumericRangeWithUnitAndQualifier>> NumericRangeWithUnitAndQualifier;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// The field order here follows the member order of the struct above.
template <>
struct Declare<ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue> {
    using S = ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue;
    static constexpr FixedString name = "ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue";
    using fields = Fields<F<"ItemName", &S::ItemName>, F<"SamplingTime", &S::SamplingTime>, F<"Sample", &S::Sample>,
                          F<"substance", &S::substance>,
                          F<"NumericRangeWithUnitAndQualifier", &S::NumericRangeWithUnitAndQualifier>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// Predicted no-effect concentrations, a list of measured values.
struct ExposureControlPersonalProtectionOccupationalExposureLimitsEnvironmentalExposurePrevention {
    // The concentrations are held as a list of ranges; an absent list and an empty list are
    // distinct states.
    std::optional<std::vector<model::NumericRangeWithUnitAndQualifier>> PNEC;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<ExposureControlPersonalProtectionOccupationalExposureLimitsEnvironmentalExposurePrevention> {
    using S = ExposureControlPersonalProtectionOccupationalExposureLimitsEnvironmentalExposurePrevention;
    static constexpr FixedString name =
        "ExposureControlPersonalProtectionOccupationalExposureLimitsEnvironmentalExposurePrevention";
    using fields = Fields<F<"PNEC", &S::PNEC>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// One set of exposure limits, optionally tied to a substance. Its list field is
// "OccupationalExposureLimit" (singular), unlike the section's plural list.
struct ExposureControlPersonalProtectionOccupationalExposureLimits {
    // Optional, so a limit set can stand on its own without naming any substance.
    std::optional<model::SubstanceIdentifiers> SubstanceIdentifiers;
    // Has three states: absent, true or false. Code that reads it has to treat absent apart from
    // false.
    std::optional<bool> DecompositionProduct;
    // A set holds a single control-concentration record, while the occupational and biological
    // limits below are lists.
    std::optional<ExposureControlPersonalProtectionOccupationalExposureLimitsControlConcentration> ControlConcentration;
    // The member keeps the singular key name even though it holds a vector of limits.
    std::optional<std::vector<ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit>>
        OccupationalExposureLimit;
    // Each set can hold several biological limit values, each with its own sampling details.
    std::optional<std::vector<ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue>>
        BiologicalLimitValue;
    std::optional<ExposureControlPersonalProtectionOccupationalExposureLimitsEnvironmentalExposurePrevention>
        EnvironmentalExposurePrevention;
    // This and the next three fields are single free-text strings, not lists.
    std::optional<std::string> ExposureGuidelines;
    std::optional<std::string> GuidelineValuesForIndoorAirConcentration;
    std::optional<std::string> RecommendedMonitoringProcedure;
    std::optional<std::string> AppropriateTechnicalManagement;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// Lists eleven fields, one for each member of the struct, in the same order.
template <>
struct Declare<ExposureControlPersonalProtectionOccupationalExposureLimits> {
    using S = ExposureControlPersonalProtectionOccupationalExposureLimits;
    static constexpr FixedString name = "ExposureControlPersonalProtectionOccupationalExposureLimits";
    using fields = Fields<F<"SubstanceIdentifiers", &S::SubstanceIdentifiers>,
                          F<"DecompositionProduct", &S::DecompositionProduct>,
                          F<"ControlConcentration", &S::ControlConcentration>,
                          F<"OccupationalExposureLimit", &S::OccupationalExposureLimit>,
                          F<"BiologicalLimitValue", &S::BiologicalLimitValue>,
                          F<"EnvironmentalExposurePrevention", &S::EnvironmentalExposurePrevention>,
                          F<"ExposureGuidelines", &S::ExposureGuidelines>,
                          F<"GuidelineValuesForIndoorAirConcentration", &S::GuidelineValuesForIndoorAirConcentration>,
                          F<"RecommendedMonitoringProcedure", &S::RecommendedMonitoringProcedure>,
                          F<"AppropriateTechnicalManagement", &S::AppropriateTechnicalManagement>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// ---------------------------------------------------------------------------
// Protective equipment: articles and their breakthrough times. Gloves and
// clothing share both shapes (the clothing records keep the glove words in
// their keys); each pair differs only by name.

// A measured breakthrough time and the permeation-chart number (a signed 64-bit integer).
template <FixedString Name>
struct BreakthroughTime {
    // Holds one range, not a list, unlike the limit kinds above.
    std::optional<model::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
    // A whole chart number held as std::int64_t. It has no fractional part, and values outside the
    // signed 64-bit range cannot be held.
    std::optional<std::int64_t> PermeationChart;
};
// A partial specialization like the one for LimitKind, so the glove and clothing aliases take
// their names from one field list.
template <FixedString Name>
struct Declare<BreakthroughTime<Name>> {
    using S = BreakthroughTime<Name>;
    // As with the limit kinds, the alias's literal becomes the declared name.
    static constexpr FixedString name = Name;
    using fields = Fields<F<"NumericRangeWithUnitAndQualifier", &S::NumericRangeWithUnitAndQualifier>,
                          F<"PermeationChart", &S::PermeationChart>>;
};
using ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticlesGloveBreakthroughTime =
    BreakthroughTime<"ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticlesGloveBreakthroughTime">;
using ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticlesGloveBreakthroughTime =
    BreakthroughTime<"ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticlesGloveBreakthroughTime">;

// One recommended article; the schema spells "ProductInfomation" without the r.
template <FixedString Name, class Breakthrough>
struct ProtectiveArticle {
    std::optional<std::string> Material;
    // The thickness is a single range with its unit and qualifier, not a list.
    std::optional<model::NumericRangeWithUnitAndQualifier> ThicknessOfGloveMaterial;
    // Its type comes from the Breakthrough parameter, so glove articles hold the glove
    // breakthrough type and clothing articles the clothing one. The member keeps the glove wording
    // in both.
    std::optional<Breakthrough> GloveBreakthroughTime;
    // The longest wear time under permanent contact, again as one range.
    std::optional<model::NumericRangeWithUnitAndQualifier> MaxWearDurationPermanentContact;
    // Standard, manufacturer and product text are plain strings.
    std::optional<std::string> Standard;
    std::optional<std::string> Manufacturer;
    std::optional<std::string> ProductInfomation;
};
// Specializes over both template parameters, so the field list is written once for glove and
// clothing articles alike.
template <FixedString Name, class Breakthrough>
struct Declare<ProtectiveArticle<Name, Breakthrough>> {
    using S = ProtectiveArticle<Name, Breakthrough>;
    // Only Name feeds the declared name; Breakthrough changes one member's type and leaves the
    // name alone.
    static constexpr FixedString name = Name;
    using fields = Fields<F<"Material", &S::Material>, F<"ThicknessOfGloveMaterial", &S::ThicknessOfGloveMaterial>,
                          F<"GloveBreakthroughTime", &S::GloveBreakthroughTime>,
                          F<"MaxWearDurationPermanentContact", &S::MaxWearDurationPermanentContact>,
                          F<"Standard", &S::Standard>, F<"Manufacturer", &S::Manufacturer>,
                          F<"ProductInfomation", &S::ProductInfomation>>;
};
using ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticles =
    ProtectiveArticle<"ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticles",
                      ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticlesGloveBreakthroughTime>;
using ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticles =
    ProtectiveArticle<"ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticles",
                      ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticlesGloveBreakthroughTime>;

// ---------------------------------------------------------------------------
// Respiratory protection.

struct ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment {
    // Mask type and filter apparatus type are kept as separate free-text fields.
    std::optional<std::string> MaskType;
    std::optional<std::string> FilterApparatusType;
    std::optional<std::string> Standard;
    std::optional<std::string> Description;
    std::optional<std::string> Manufacturer;
    // Uses the same key spelling as the protective articles, and the literal in the field list
    // below carries it too.
    std::optional<std::string> ProductInfomation;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// Seven fields, in member order.
template <>
struct Declare<ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment> {
    using S = ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment;
    static constexpr FixedString name =
        "ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment";
    using fields = Fields<F<"MaskType", &S::MaskType>, F<"FilterApparatusType", &S::FilterApparatusType>,
                          F<"Standard", &S::Standard>, F<"Description", &S::Description>,
                          F<"Manufacturer", &S::Manufacturer>, F<"ProductInfomation", &S::ProductInfomation>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// The equipment record holds a list of these, one entry per respiratory protection record.
struct ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection {
    // FullText is declared below with the extra TextOrList argument; only the FullText fields in
    // this file get it. The member itself is still one optional string.
    std::optional<std::string> FullText;
    std::optional<std::string> TasksNeedingRespiratoryProtection;
    // A list of equipment records, each with its own standard, manufacturer and product text.
    std::optional<std::vector<
        ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment>>
        SuitableRespiratoryProtectionEquipment;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection> {
    using S = ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection;
    // FullText is the first field and the only one given TextOrList here.
    static constexpr FixedString name = "ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection";
    using fields = Fields<F<"FullText", &S::FullText, TextOrList>,
                          F<"TasksNeedingRespiratoryProtection", &S::TasksNeedingRespiratoryProtection>,
                          F<"SuitableRespiratoryProtectionEquipment", &S::SuitableRespiratoryProtectionEquipment>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// ---------------------------------------------------------------------------
// Hand protection.

struct ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection {
    // Declared with TextOrList, in the same way as the respiratory FullText.
    std::optional<std::string> FullText;
    // The glove type as one string.
    std::optional<std::string> Type;
    // Glove articles as a list. Each one is a ProtectiveArticle instantiated with the glove
    // breakthrough type.
    std::optional<std::vector<ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticles>>
        RecommendedProtectiveGloveArticles;
    // Unsuitable materials are a list of plain strings, whereas skin protection keeps its
    // unsuitable clothing as a single string.
    std::optional<std::vector<std::string>> UnsuitableMaterials;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection> {
    using S = ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection;
    // The field order follows the members: FullText, Type, articles, materials, then
    // AdditionalInfo.
    static constexpr FixedString name = "ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection";
    using fields = Fields<F<"FullText", &S::FullText, TextOrList>, F<"Type", &S::Type>,
                          F<"RecommendedProtectiveGloveArticles", &S::RecommendedProtectiveGloveArticles>,
                          F<"UnsuitableMaterials", &S::UnsuitableMaterials>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// ---------------------------------------------------------------------------
// Eye protection.

struct ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection {
    // The eye protection type as free text; the record carries no breakthrough or thickness data.
    std::optional<std::string> Type;
    std::optional<std::string> Standard;
    std::optional<std::string> Manufacturer;
    std::optional<std::string> ProductInfomation;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// Five fields in member order; ProductInfomation keeps the same key spelling as the articles.
template <>
struct Declare<ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection> {
    using S = ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection;
    static constexpr FixedString name =
        "ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection";
    using fields = Fields<F<"Type", &S::Type>, F<"Standard", &S::Standard>, F<"Manufacturer", &S::Manufacturer>,
                          F<"ProductInfomation", &S::ProductInfomation>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// The schema spells "UnSuitableEyeProtection" with a capital S.
struct ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection {
    // Declared with TextOrList in the field list below, like the other FullText members.
    std::optional<std::string> FullText;
    // Eye protection holds a single suitable record, not the list that hand protection uses for
    // glove articles.
    std::optional<ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection>
        SuitableEyeProtection;
    // A single string, not a record or list.
    std::optional<std::string> UnSuitableEyeProtection;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection> {
    using S = ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection;
    // The key literal for the unsuitable field keeps the capital S, matching the member.
    static constexpr FixedString name = "ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection";
    using fields = Fields<F<"FullText", &S::FullText, TextOrList>, F<"SuitableEyeProtection", &S::SuitableEyeProtection>,
                          F<"UnSuitableEyeProtection", &S::UnSuitableEyeProtection>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// ---------------------------------------------------------------------------
// Skin protection.

struct ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothing {
    // This list is the wrapper's only member, so the wrapper adds a level between skin protection
    // and its articles. An engaged wrapper may still hold no list.
    std::optional<std::vector<
        ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticles>>
        RecommendedProtectiveClothingArticles;
};
template <>
struct Declare<ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothing> {
    using S = ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothing;
    // Declares one field, the article list.
    static constexpr FixedString name =
        "ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothing";
    using fields = Fields<F<"RecommendedProtectiveClothingArticles", &S::RecommendedProtectiveClothingArticles>>;
};

struct ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection {
    // Declared with TextOrList below, like the FullText of the other protection records.
    std::optional<std::string> FullText;
    // Reaches the clothing articles through the wrapper, so reading them takes two optional
    // checks: one for the wrapper and one for its list.
    std::optional<ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothing>
        SuitableProtectiveClothing;
    // The unsuitable clothing is one string, not a list.
    std::optional<std::string> UnsuitableProtectiveClothing;
    // Extra skin measures as free text.
    std::optional<std::string> AdditionalSkinProtectionMeasures;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection> {
    using S = ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection;
    static constexpr FixedString name = "ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection";
    using fields = Fields<F<"FullText", &S::FullText, TextOrList>,
                          F<"SuitableProtectiveClothing", &S::SuitableProtectiveClothing>,
                          F<"UnsuitableProtectiveClothing", &S::UnsuitableProtectiveClothing>,
                          F<"AdditionalSkinProtectionMeasures", &S::AdditionalSkinProtectionMeasures>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// ---------------------------------------------------------------------------
// The protective equipment record and the section record.

struct ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded {
    // Thermal hazard protection as free text; the record holds nothing else apart from
    // AdditionalInfo.
    std::optional<std::string> ThermalHazardsProtection;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded> {
    using S = ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded;
    static constexpr FixedString name = "ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded";
    using fields =
        Fields<F<"ThermalHazardsProtection", &S::ThermalHazardsProtection>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// Collects protection by body area. The four area fields are lists, so one sheet can give several
// records for one area, such as two HandProtection entries.
struct ExposureControlPersonalProtectionPersonalProtectionEquipment {
    std::optional<std::vector<ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection>>
        RespiratoryProtection;
    std::optional<std::vector<ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection>> HandProtection;
    std::optional<std::vector<ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection>> EyeProtection;
    std::optional<std::vector<ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection>> SkinProtection;
    // A single record, unlike the four lists above it.
    std::optional<ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded> SpecialTreatmentNeeded;
    // General measures as one string.
    std::optional<std::string> GeneralSafetyAndHealthMeasures;
    // Safety signs as a list of plain strings.
    std::optional<std::vector<std::string>> SafetySigns;
};
// Seven fields, in member order.
template <>
struct Declare<ExposureControlPersonalProtectionPersonalProtectionEquipment> {
    using S = ExposureControlPersonalProtectionPersonalProtectionEquipment;
    static constexpr FixedString name = "ExposureControlPersonalProtectionPersonalProtectionEquipment";
    using fields = Fields<F<"RespiratoryProtection", &S::RespiratoryProtection>,
                          F<"HandProtection", &S::HandProtection>, F<"EyeProtection", &S::EyeProtection>,
                          F<"SkinProtection", &S::SkinProtection>,
                          F<"SpecialTreatmentNeeded", &S::SpecialTreatmentNeeded>,
                          F<"GeneralSafetyAndHealthMeasures", &S::GeneralSafetyAndHealthMeasures>,
                          F<"SafetySigns", &S::SafetySigns>>;
};

// The top record of the section; every nested type above is reached from here through optional
// members.
struct ExposureControlPersonalProtection {
    // A list, so several limit sets can sit side by side, each with its own substance identifiers
    // or none.
    std::optional<std::vector<ExposureControlPersonalProtectionOccupationalExposureLimits>> OccupationalExposureLimits;
    // Engineering controls and special instructions are both lists of plain strings.
    std::optional<std::vector<std::string>> AppropriateEngineeringControls;
    // A single equipment record that holds all of the per-area protection lists.
    std::optional<ExposureControlPersonalProtectionPersonalProtectionEquipment> PersonalProtectionEquipment;
    std::optional<std::vector<std::string>> SpecialInstructions;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<ExposureControlPersonalProtection> {
    using S = ExposureControlPersonalProtection;
    // The root name. The field list below names the five members in their declared order.
    static constexpr FixedString name = "ExposureControlPersonalProtection";
    using fields = Fields<F<"OccupationalExposureLimits", &S::OccupationalExposureLimits>,
                          F<"AppropriateEngineeringControls", &S::AppropriateEngineeringControls>,
                          F<"PersonalProtectionEquipment", &S::PersonalProtectionEquipment>,
                          F<"SpecialInstructions", &S::SpecialInstructions>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

using ExposureControlsTypes = TypeList<
    ExposureControlPersonalProtection, ExposureControlPersonalProtectionOccupationalExposureLimits,
    ExposureControlPersonalProtectionOccupationalExposureLimitsControlConcentration,
    ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit,
    ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue,
    ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimit8H,
    ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimitShortTerm,
    ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValuePeakLimitation,
    ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueOtherLimitation,
    ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue,
    ExposureControlPersonalProtectionOccupationalExposureLimitsEnvironmentalExposurePrevention,
    ExposureControlPersonalProtectionPersonalProtectionEquipment,
    ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection,
    ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment,
    ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection,
    ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticles,
    ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticlesGloveBreakthroughTime,
    ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection,
    ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection,
    ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection,
    ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothing,
    ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticles,
    ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticlesGloveBreakthroughTime,
    ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded>;

}  // namespace veltrane::model
