// Sections 9 and 10: physical and chemical properties, stability and reactivity.
#pragma once

#include "model/shared.hpp"

namespace veltrane::model {

// ---------------------------------------------------------------------------
// Shapes shared by several section 9 records. Twins of one shape differ only by
// name (and by the type of their condition record), so each shape is one
// template with one field table; the aliases below carry the schema's names.

// A measured value with free text: the odour threshold here, the
// bioconcentration factor of section 12.
template <FixedString Name>
struct MeasuredValue {
    // The value itself, held as the shared range record with its unit and bounds. Every
    // measurement shape in this file reuses that type, so a change to it in shared.hpp reaches all
    // of them.
    std::optional<model::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
    // Free text beside the value. With no Method or Condition, this is the smallest measurement
    // shape here.
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// A partial specialization that matches every Name, so no alias of MeasuredValue needs a Declare
// of its own.
template <FixedString Name>
struct Declare<MeasuredValue<Name>> {
    using S = MeasuredValue<Name>;
    // The template argument becomes the record's name; for the odour threshold alias, that is its
    // full schema string.
    static constexpr FixedString name = Name;
    using fields = Fields<F<"NumericRangeWithUnitAndQualifier", &S::NumericRangeWithUnitAndQualifier>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// A measured property whose condition is free text (one string, or strings
// joined by line feeds).
template <FixedString Name>
struct TextConditionMeasurement {
    // The same range record as in MeasuredValue, here joined by a method and a text condition.
    std::optional<model::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
    // Method has no mode in the table, unlike Condition beside it.
    std::optional<std::string> Method;
    // A string rather than a record. The table reads it with TextOrList, and this is what sets
    // this shape apart from RecordConditionMeasurement.
    std::optional<std::string> Condition;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// One specialization serves all seven aliases below. They differ only in the name string, yet each
// Name yields a distinct type.
template <FixedString Name>
struct Declare<TextConditionMeasurement<Name>> {
    using S = TextConditionMeasurement<Name>;
    // Each alias's name is the literal in its using-declaration; two aliases given the same
    // literal would name one and the same type.
    static constexpr FixedString name = Name;
    using fields = Fields<F<"NumericRangeWithUnitAndQualifier", &S::NumericRangeWithUnitAndQualifier>,
                          F<"Method", &S::Method>, F<"Condition", &S::Condition, TextOrList>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};
using PhysicalChemicalPropertiesFlashPoint = TextConditionMeasurement<"PhysicalChemicalPropertiesFlashPoint">;
using PhysicalChemicalPropertiesAutoignitionTemperature =
    TextConditionMeasurement<"PhysicalChemicalPropertiesAutoignitionTemperature">;
using PhysicalChemicalPropertiesDecompositionTemperature =
    TextConditionMeasurement<"PhysicalChemicalPropertiesDecompositionTemperature">;
using PhysicalChemicalPropertiesRelativeVapourDensity =
    TextConditionMeasurement<"PhysicalChemicalPropertiesRelativeVapourDensity">;
using PhysicalChemicalPropertiesRadioactivity = TextConditionMeasurement<"PhysicalChemicalPropertiesRadioactivity">;
using PhysicalChemicalPropertiesBulkDensity = TextConditionMeasurement<"PhysicalChemicalPropertiesBulkDensity">;
using PhysicalChemicalPropertiesBurningPersistence =
    TextConditionMeasurement<"PhysicalChemicalPropertiesBurningPersistence">;

// The same with the sheet's own name for the item in front.
template <FixedString Name>
struct NamedTextConditionMeasurement {
    // ItemName comes first in both the members and the table. The entries of ParticleSize's list
    // carry their text name here.
    std::optional<std::string> ItemName;
    // The same range record as in the unnamed shape; only ItemName sets this template apart.
    std::optional<model::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
    std::optional<std::string> Method;
    std::optional<std::string> Condition;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// Shared by the four named aliases below: densities, explosion limit, other property and
// particle-size entries.
template <FixedString Name>
struct Declare<NamedTextConditionMeasurement<Name>> {
    using S = NamedTextConditionMeasurement<Name>;
    static constexpr FixedString name = Name;
    using fields = Fields<F<"ItemName", &S::ItemName>,
                          F<"NumericRangeWithUnitAndQualifier", &S::NumericRangeWithUnitAndQualifier>,
                          F<"Method", &S::Method>, F<"Condition", &S::Condition, TextOrList>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};
using PhysicalChemicalPropertiesDensities = NamedTextConditionMeasurement<"PhysicalChemicalPropertiesDensities">;
using PhysicalChemicalPropertiesExplosionLimit =
    NamedTextConditionMeasurement<"PhysicalChemicalPropertiesExplosionLimit">;
using PhysicalChemicalPropertiesOtherPhysicalChemicalProperty =
    NamedTextConditionMeasurement<"PhysicalChemicalPropertiesOtherPhysicalChemicalProperty">;
using PhysicalChemicalPropertiesParticleSizeItemName =
    NamedTextConditionMeasurement<"PhysicalChemicalPropertiesParticleSizeItemName">;

// The pressure at which a boiling or melting point holds. The number is read
// from that key only; "Temperature" is an unknown key here.
template <FixedString Name>
struct PressureCondition {
    // PressureValue holds the number. TemperatureCondition has the same three members with
    // Temperature in this place, so neither condition shape can stand in for the other.
    std::optional<double> PressureValue;
    // Unit is free text that goes with PressureValue.
    std::optional<std::string> Unit;
    // Text for any condition the number does not express. Unlike Condition in the text shapes, it
    // carries no TextOrList mode.
    std::optional<std::string> OtherCondition;
};
// Specialized once for both the boiling point and melting point aliases, which share this table.
template <FixedString Name>
struct Declare<PressureCondition<Name>> {
    using S = PressureCondition<Name>;
    static constexpr FixedString name = Name;
    using fields = Fields<F<"PressureValue", &S::PressureValue>, F<"Unit", &S::Unit>,
                          F<"OtherCondition", &S::OtherCondition>>;
};
using PhysicalChemicalPropertiesBoilingPointRelatedCondition =
    PressureCondition<"PhysicalChemicalPropertiesBoilingPointRelatedCondition">;
using PhysicalChemicalPropertiesMeltingPointRelatedCondition =
    PressureCondition<"PhysicalChemicalPropertiesMeltingPointRelatedCondition">;

// The temperature at which a viscosity, solubility, vapour pressure, partition
// coefficient or pH value holds.
template <FixedString Name>
struct TemperatureCondition {
    // The temperature as a number, with Unit beside it; six condition aliases use this shape.
    std::optional<double> Temperature;
    std::optional<std::string> Unit;
    // Free text for further conditions, a plain string with no mode in the table.
    std::optional<std::string> OtherCondition;
};
// The condition aliases stay distinct types, so a pH condition cannot be stored in a vapour
// pressure record even though their fields match.
template <FixedString Name>
struct Declare<TemperatureCondition<Name>> {
    using S = TemperatureCondition<Name>;
    static constexpr FixedString name = Name;
    using fields = Fields<F<"Temperature", &S::Temperature>, F<"Unit", &S::Unit>,
                          F<"OtherCondition", &S::OtherCondition>>;
};
using PhysicalChemicalPropertiesDynamicViscosityCondition =
    TemperatureCondition<"PhysicalChemicalPropertiesDynamicViscosityCondition">;
using PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition =
    TemperatureCondition<"PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition">;
using PhysicalChemicalPropertiesSolubilitiesWaterSolubilityCondition =
    TemperatureCondition<"PhysicalChemicalPropertiesSolubilitiesWaterSolubilityCondition">;
using PhysicalChemicalPropertiesVapourPressureCondition =
    TemperatureCondition<"PhysicalChemicalPropertiesVapourPressureCondition">;
using PhysicalChemicalPropertiesPartitionCoefficientCondition =
    TemperatureCondition<"PhysicalChemicalPropertiesPartitionCoefficientCondition">;
using PhysicalChemicalPropertiesPhValueCondition = TemperatureCondition<"PhysicalChemicalPropertiesPhValueCondition">;

// A measured property whose condition is a record C (never a text).
template <FixedString Name, class C>
struct RecordConditionMeasurement {
    std::optional<model::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
    std::optional<std::string> Method;
    // A nested record of type C, read with no text mode. The alias fixes which condition shape
    // applies; for example, PhValue takes a temperature condition.
    std::optional<C> Condition;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// The second parameter is part of the type, so each alias pairs one measurement name with one
// condition type.
template <FixedString Name, class C>
struct Declare<RecordConditionMeasurement<Name, C>> {
    using S = RecordConditionMeasurement<Name, C>;
    static constexpr FixedString name = Name;
    using fields = Fields<F<"NumericRangeWithUnitAndQualifier", &S::NumericRangeWithUnitAndQualifier>,
                          F<"Method", &S::Method>, F<"Condition", &S::Condition>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};
using PhysicalChemicalPropertiesPartitionCoefficient =
    RecordConditionMeasurement<"PhysicalChemicalPropertiesPartitionCoefficient",
                               PhysicalChemicalPropertiesPartitionCoefficientCondition>;
using PhysicalChemicalPropertiesPhValue =
    RecordConditionMeasurement<"PhysicalChemicalPropertiesPhValue", PhysicalChemicalPropertiesPhValueCondition>;
using PhysicalChemicalPropertiesVapourPressure =
    RecordConditionMeasurement<"PhysicalChemicalPropertiesVapourPressure",
                               PhysicalChemicalPropertiesVapourPressureCondition>;
using PhysicalChemicalPropertiesSolubilitiesWaterSolubility =
    RecordConditionMeasurement<"PhysicalChemicalPropertiesSolubilitiesWaterSolubility",
                               PhysicalChemicalPropertiesSolubilitiesWaterSolubilityCondition>;

// The same with the sheet's own name for the item in front.
template <FixedString Name, class C>
struct NamedRecordConditionMeasurement {
    // ItemName first, then the same four members as RecordConditionMeasurement.
    std::optional<std::string> ItemName;
    std::optional<model::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
    std::optional<std::string> Method;
    // For MeltingPointRelated and BoilingPointRelated this is a pressure condition; for
    // DynamicViscosity it is a temperature condition.
    std::optional<C> Condition;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// Covers all three named aliases below with one field table; only the name and the condition type
// vary.
template <FixedString Name, class C>
struct Declare<NamedRecordConditionMeasurement<Name, C>> {
    using S = NamedRecordConditionMeasurement<Name, C>;
    static constexpr FixedString name = Name;
    using fields = Fields<F<"ItemName", &S::ItemName>,
                          F<"NumericRangeWithUnitAndQualifier", &S::NumericRangeWithUnitAndQualifier>,
                          F<"Method", &S::Method>, F<"Condition", &S::Condition>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};
using PhysicalChemicalPropertiesMeltingPointRelated =
    NamedRecordConditionMeasurement<"PhysicalChemicalPropertiesMeltingPointRelated",
                                    PhysicalChemicalPropertiesMeltingPointRelatedCondition>;
using PhysicalChemicalPropertiesBoilingPointRelated =
    NamedRecordConditionMeasurement<"PhysicalChemicalPropertiesBoilingPointRelated",
                                    PhysicalChemicalPropertiesBoilingPointRelatedCondition>;
using PhysicalChemicalPropertiesDynamicViscosity =
    NamedRecordConditionMeasurement<"PhysicalChemicalPropertiesDynamicViscosity",
                                    PhysicalChemicalPropertiesDynamicViscosityCondition>;

// ---------------------------------------------------------------------------
// Section 9 records of their own shape.

// Solubility in a solvent other than water: the solvent takes the name's place.
struct PhysicalChemicalPropertiesSolubilitiesOtherSolubility {
    // Solvent sits where ItemName sits in the named shapes, and it is likewise first in the table.
    std::optional<std::string> Solvent;
    std::optional<model::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
    std::optional<std::string> Method;
    // Uses the temperature-condition alias made for this record, not the water solubility one,
    // although both have the same fields.
    std::optional<PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition> Condition;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// A full specialization, since this record is not a template instance.
template <>
struct Declare<PhysicalChemicalPropertiesSolubilitiesOtherSolubility> {
    using S = PhysicalChemicalPropertiesSolubilitiesOtherSolubility;
    // Spells out the record's full schema name, as the aliases do through their template argument.
    static constexpr FixedString name = "PhysicalChemicalPropertiesSolubilitiesOtherSolubility";
    using fields = Fields<F<"Solvent", &S::Solvent>,
                          F<"NumericRangeWithUnitAndQualifier", &S::NumericRangeWithUnitAndQualifier>,
                          F<"Method", &S::Method>, F<"Condition", &S::Condition>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

using PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold =
    MeasuredValue<"PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold">;

// Physical state, colour and odour as strict texts (a model's object there is
// turned into text before reading, not here), and the odour threshold.
struct PhysicalChemicalPropertiesBasePhysicalChemicalProperties {
    // PhysicalState, Colour and Odour are each one string in the table, with no mode marker.
    std::optional<std::string> PhysicalState;
    std::optional<std::string> Colour;
    std::optional<std::string> Odour;
    // A MeasuredValue alias, so the threshold has a range and free text but no Method or
    // Condition.
    std::optional<PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold> OdourThreshold;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<PhysicalChemicalPropertiesBasePhysicalChemicalProperties> {
    using S = PhysicalChemicalPropertiesBasePhysicalChemicalProperties;
    static constexpr FixedString name = "PhysicalChemicalPropertiesBasePhysicalChemicalProperties";
    using fields = Fields<F<"PhysicalState", &S::PhysicalState>, F<"Colour", &S::Colour>, F<"Odour", &S::Odour>,
                          F<"OdourThreshold", &S::OdourThreshold>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// Holds solubility in water and in other solvents as two separate lists, neither of them required.
// Solubilities itself is a single record in section 9, not a list.
struct PhysicalChemicalPropertiesSolubilities {
    // Each entry carries a temperature condition record.
    std::optional<std::vector<PhysicalChemicalPropertiesSolubilitiesWaterSolubility>> WaterSolubility;
    std::optional<std::vector<PhysicalChemicalPropertiesSolubilitiesOtherSolubility>> OtherSolubility;
    // Free text for the solubility group as a whole, apart from each entry's own.
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<PhysicalChemicalPropertiesSolubilities> {
    using S = PhysicalChemicalPropertiesSolubilities;
    static constexpr FixedString name = "PhysicalChemicalPropertiesSolubilities";
    using fields = Fields<F<"WaterSolubility", &S::WaterSolubility>, F<"OtherSolubility", &S::OtherSolubility>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// The key "ItemName" holds the list of particle-size entries here, each entry
// having a text "ItemName" of its own.
struct PhysicalChemicalPropertiesParticleSize {
    // The vector holds NamedTextConditionMeasurement entries, so each particle size has its own
    // range, method and text condition.
    std::optional<std::vector<PhysicalChemicalPropertiesParticleSizeItemName>> ItemName;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<PhysicalChemicalPropertiesParticleSize> {
    using S = PhysicalChemicalPropertiesParticleSize;
    static constexpr FixedString name = "PhysicalChemicalPropertiesParticleSize";
    using fields = Fields<F<"ItemName", &S::ItemName>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// Section 9. Flammability is a list of texts gathered leniently from strings
// and objects; every other list holds records and takes only an array.
struct PhysicalChemicalProperties {
    // One record, not a list, unlike most members of this struct.
    std::optional<PhysicalChemicalPropertiesBasePhysicalChemicalProperties> BasePhysicalChemicalProperties;
    // Melting and boiling point entries each pair a range with a pressure condition record.
    std::optional<std::vector<PhysicalChemicalPropertiesMeltingPointRelated>> MeltingPointRelated;
    std::optional<std::vector<PhysicalChemicalPropertiesBoilingPointRelated>> BoilingPointRelated;
    // The only list of strings in this record; the table marks it TextOrItems.
    std::optional<std::vector<std::string>> Flammability;
    std::optional<std::vector<PhysicalChemicalPropertiesExplosionLimit>> ExplosionLimit;
    std::optional<std::vector<PhysicalChemicalPropertiesFlashPoint>> FlashPoint;
    std::optional<std::vector<PhysicalChemicalPropertiesAutoignitionTemperature>> AutoignitionTemperature;
    std::optional<std::vector<PhysicalChemicalPropertiesDecompositionTemperature>> DecompositionTemperature;
    // pH, partition coefficient and vapour pressure entries carry temperature condition records.
    // Flash point and the other text-condition lists carry strings instead.
    std::optional<std::vector<PhysicalChemicalPropertiesPhValue>> PhValue;
    std::optional<std::vector<PhysicalChemicalPropertiesDynamicViscosity>> DynamicViscosity;
    // A single record grouping two lists, where the neighbouring measurements are lists
    // themselves.
    std::optional<PhysicalChemicalPropertiesSolubilities> Solubilities;
    std::optional<std::vector<PhysicalChemicalPropertiesPartitionCoefficient>> PartitionCoefficient;
    std::optional<std::vector<PhysicalChemicalPropertiesVapourPressure>> VapourPressure;
    std::optional<std::vector<PhysicalChemicalPropertiesDensities>> Densities;
    std::optional<std::vector<PhysicalChemicalPropertiesRelativeVapourDensity>> RelativeVapourDensity;
    // A single record whose ItemName member is the list of entries.
    std::optional<PhysicalChemicalPropertiesParticleSize> ParticleSize;
    std::optional<std::vector<PhysicalChemicalPropertiesRadioactivity>> Radioactivity;
    std::optional<std::vector<PhysicalChemicalPropertiesBulkDensity>> BulkDensity;
    std::optional<std::vector<PhysicalChemicalPropertiesBurningPersistence>> BurningPersistence;
    // A catch-all list of named entries, each giving its own ItemName.
    std::optional<std::vector<PhysicalChemicalPropertiesOtherPhysicalChemicalProperty>> OtherPhysicalChemicalProperty;
    // Free text for section 9 as a whole.
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<PhysicalChemicalProperties> {
    using S = PhysicalChemicalProperties;
    // The table lists the members in declaration order, twenty-one fields in all.
    static constexpr FixedString name = "PhysicalChemicalProperties";
    using fields = Fields<
        F<"BasePhysicalChemicalProperties", &S::BasePhysicalChemicalProperties>,
        F<"MeltingPointRelated", &S::MeltingPointRelated>, F<"BoilingPointRelated", &S::BoilingPointRelated>,
        F<"Flammability", &S::Flammability, TextOrItems>, F<"ExplosionLimit", &S::ExplosionLimit>,
        F<"FlashPoint", &S::FlashPoint>, F<"AutoignitionTemperature", &S::AutoignitionTemperature>,
        F<"DecompositionTemperature", &S::DecompositionTemperature>, F<"PhValue", &S::PhValue>,
        F<"DynamicViscosity", &S::DynamicViscosity>, F<"Solubilities", &S::Solubilities>,
        F<"PartitionCoefficient", &S::PartitionCoefficient>, F<"VapourPressure", &S::VapourPressure>,
        F<"Densities", &S::Densities>, F<"RelativeVapourDensity", &S::RelativeVapourDensity>,
        F<"ParticleSize", &S::ParticleSize>, F<"Radioactivity", &S::Radioactivity>,
        F<"BulkDensity", &S::BulkDensity>, F<"BurningPersistence", &S::BurningPersistence>,
        F<"OtherPhysicalChemicalProperty", &S::OtherPhysicalChemicalProperty>,
        F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// ---------------------------------------------------------------------------
// Section 10: stability and reactivity.

// "FullText" is one text here (lenient), unlike the list of AdditionalInfo.
struct StabilityReactivityHazardousReactions {
    std::optional<std::string> FullText;
    // Flammability is one string in this record, while section 9's Flammability is a list of
    // strings.
    std::optional<std::string> Flammability;
    std::optional<std::string> IgnitionCharacteristics;
    std::optional<std::string> OxidizingProperties;
    std::optional<std::string> SelfReactivityAndExplosiveness;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<StabilityReactivityHazardousReactions> {
    using S = StabilityReactivityHazardousReactions;
    // Only FullText carries a mode; the four property texts beside it take none.
    static constexpr FixedString name = "StabilityReactivityHazardousReactions";
    using fields = Fields<F<"FullText", &S::FullText, TextOrList>, F<"Flammability", &S::Flammability>,
                          F<"IgnitionCharacteristics", &S::IgnitionCharacteristics>,
                          F<"OxidizingProperties", &S::OxidizingProperties>,
                          F<"SelfReactivityAndExplosiveness", &S::SelfReactivityAndExplosiveness>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// Several substances given as strings become one text, one substance per line.
struct StabilityReactivityHazardousDecompositionProducts {
    // Substance and Condition are both read with TextOrList, so each one is a single string per
    // record.
    std::optional<std::string> Substance;
    // One condition text covers every listed substance; nothing pairs a substance with a condition
    // of its own.
    std::optional<std::string> Condition;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<StabilityReactivityHazardousDecompositionProducts> {
    using S = StabilityReactivityHazardousDecompositionProducts;
    static constexpr FixedString name = "StabilityReactivityHazardousDecompositionProducts";
    using fields = Fields<F<"Substance", &S::Substance, TextOrList>, F<"Condition", &S::Condition, TextOrList>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// The top record of section 10. Each of its members is optional, and its two nested members are
// single records rather than lists.
struct StabilityReactivity {
    // The reactivity and stability descriptions are one string each, declared with no mode.
    std::optional<std::string> ReactivityDescription;
    std::optional<std::string> StabilityDescription;
    // One hazardous reactions record, holding the full text and four property texts.
    std::optional<StabilityReactivityHazardousReactions> HazardousReactions;
    // Conditions and materials to avoid are single strings with no mode in the table, unlike the
    // texts of HazardousDecompositionProducts.
    std::optional<std::string> ConditionsToAvoid;
    std::optional<std::string> MaterialsToAvoid;
    // A single record, so all decomposition products of a sheet share one Substance text.
    std::optional<StabilityReactivityHazardousDecompositionProducts> HazardousDecompositionProducts;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<StabilityReactivity> {
    using S = StabilityReactivity;
    // This record, its two nested records and every section 9 type above are listed in
    // PhysicalStabilityTypes. registry_physical_stability.cpp hands that list to add, so a type
    // left out of it gets no entry from that call.
    static constexpr FixedString name = "StabilityReactivity";
    using fields = Fields<F<"ReactivityDescription", &S::ReactivityDescription>,
                          F<"StabilityDescription", &S::StabilityDescription>,
                          F<"HazardousReactions", &S::HazardousReactions>,
                          F<"ConditionsToAvoid", &S::ConditionsToAvoid>, F<"MaterialsToAvoid", &S::MaterialsToAvoid>,
                          F<"HazardousDecompositionProducts", &S::HazardousDecompositionProducts>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

using PhysicalStabilityTypes = TypeList<
    PhysicalChemicalProperties, PhysicalChemicalPropertiesBasePhysicalChemicalProperties,
    PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold,
    PhysicalChemicalPropertiesMeltingPointRelated, PhysicalChemicalPropertiesMeltingPointRelatedCondition,
    PhysicalChemicalPropertiesBoilingPointRelated, PhysicalChemicalPropertiesBoilingPointRelatedCondition,
    PhysicalChemicalPropertiesExplosionLimit, PhysicalChemicalPropertiesFlashPoint,
    PhysicalChemicalPropertiesAutoignitionTemperature, PhysicalChemicalPropertiesDecompositionTemperature,
    PhysicalChemicalPropertiesPhValue, PhysicalChemicalPropertiesPhValueCondition,
    PhysicalChemicalPropertiesDynamicViscosity, PhysicalChemicalPropertiesDynamicViscosityCondition,
    PhysicalChemicalPropertiesSolubilities, PhysicalChemicalPropertiesSolubilitiesWaterSolubility,
    PhysicalChemicalPropertiesSolubilitiesWaterSolubilityCondition,
    PhysicalChemicalPropertiesSolubilitiesOtherSolubility,
    PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition, PhysicalChemicalPropertiesPartitionCoefficient,
    PhysicalChemicalPropertiesPartitionCoefficientCondition, PhysicalChemicalPropertiesVapourPressure,
    PhysicalChemicalPropertiesVapourPressureCondition, PhysicalChemicalPropertiesDensities,
    PhysicalChemicalPropertiesRelativeVapourDensity, PhysicalChemicalPropertiesParticleSize,
    PhysicalChemicalPropertiesParticleSizeItemName, PhysicalChemicalPropertiesRadioactivity,
    PhysicalChemicalPropertiesBulkDensity, PhysicalChemicalPropertiesBurningPersistence,
    PhysicalChemicalPropertiesOtherPhysicalChemicalProperty, StabilityReactivity,
    StabilityReactivityHazardousReactions, StabilityReactivityHazardousDecompositionProducts>;

}  // namespace veltrane::model
