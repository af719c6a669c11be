// Sections 4 to 7: first aid, fire fighting, accidental release, handling and storage.
#pragma once

#include "model/shared.hpp"

namespace veltrane::model {

// ---------------------------------------------------------------------------
// Free-text records: a text (one string, or strings joined by line feeds) and
// the shared additional information. Ten types of sections 4 to 6 share this
// shape and differ only by name.

template <FixedString Name>
struct FreeTextRecord {
    // FullText stays a single string even when the input gives a list of texts; the TextOrList
    // policy attached in the Declare below does the joining, so code reading this member never
    // sees separate entries.
    std::optional<std::string> FullText;
    // The type is qualified with model:: because, inside the struct, the member named
    // AdditionalInfo would otherwise change what the unqualified name AdditionalInfo refers to.
    // The same pattern repeats in every record here that has this member.
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// One partial specialization serves all ten free-text aliases. The declared name comes straight
// from the template argument, and both members map to keys spelled exactly like the members.
template <FixedString Name>
struct Declare<FreeTextRecord<Name>> {
    using S = FreeTextRecord<Name>;
    // Name is a template argument, so each distinct string yields a distinct type. The ten aliases
    // are therefore separate types with separate Declare entries despite sharing a layout. Each
    // alias passes its own alias name as the string, so the type name and the declared name always
    // agree.
    static constexpr FixedString name = Name;
    using fields = Fields<F<"FullText", &S::FullText, TextOrList>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

using FirstAidMeasuresExposureRouteFirstAidInhalation = FreeTextRecord<"FirstAidMeasuresExposureRouteFirstAidInhalation">;
using FirstAidMeasuresExposureRouteFirstAidSkin = FreeTextRecord<"FirstAidMeasuresExposureRouteFirstAidSkin">;
using FirstAidMeasuresExposureRouteFirstAidEye = FreeTextRecord<"FirstAidMeasuresExposureRouteFirstAidEye">;
using FirstAidMeasuresExposureRouteFirstAidIngestion = FreeTextRecord<"FirstAidMeasuresExposureRouteFirstAidIngestion">;
using FirstAidMeasuresDescriptionOfFirstAidMeasures = FreeTextRecord<"FirstAidMeasuresDescriptionOfFirstAidMeasures">;
using FirstAidMeasuresMedicalAttentionAndSpecialTreatmentNeeded =
    FreeTextRecord<"FirstAidMeasuresMedicalAttentionAndSpecialTreatmentNeeded">;
using FireFightingMeasuresMediaToBeUsed = FreeTextRecord<"FireFightingMeasuresMediaToBeUsed">;
using FireFightingMeasuresMediaNotBeUsed = FreeTextRecord<"FireFightingMeasuresMediaNotBeUsed">;
using AccidentalReleaseMeasuresEnvironmentalPrecautions = FreeTextRecord<"AccidentalReleaseMeasuresEnvironmentalPrecautions">;
using AccidentalReleaseMeasuresSecondaryDisasterPreventionMeasures =
    FreeTextRecord<"AccidentalReleaseMeasuresSecondaryDisasterPreventionMeasures">;

// ---------------------------------------------------------------------------
// Section 4: first-aid measures.

// Symptoms by exposure route; the acute and delayed twins differ only by name.
// The routes here stand in the order inhalation, eye, skin, ingestion, and each
// is a strict list of texts (a single string is refused).
template <FixedString Name>
struct SymptomsAndEffects {
    // The Declare gives these vectors no TextOrList policy. That is what keeps the lists strict,
    // unlike FullText fields, which are declared with the policy and end up as one joined string.
    std::optional<std::vector<std::string>> FirstAidInhalation;
    std::optional<std::vector<std::string>> FirstAidEye;
    std::optional<std::vector<std::string>> FirstAidSkin;
    std::optional<std::vector<std::string>> FirstAidIngestion;
    // AdditionalInfo sits last here, as it does in every record of this file that has it. Each
    // fields list follows the member order of its struct.
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// Declare for both symptom twins. Its keys match the members one for one, and the key order
// follows the member order, which puts eye before skin.
template <FixedString Name>
struct Declare<SymptomsAndEffects<Name>> {
    using S = SymptomsAndEffects<Name>;
    static constexpr FixedString name = Name;
    using fields = Fields<F<"FirstAidInhalation", &S::FirstAidInhalation>, F<"FirstAidEye", &S::FirstAidEye>,
                          F<"FirstAidSkin", &S::FirstAidSkin>, F<"FirstAidIngestion", &S::FirstAidIngestion>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};
using FirstAidMeasuresInformationToHealthProfessionalsAcuteSymptomsAndEffects =
    SymptomsAndEffects<"FirstAidMeasuresInformationToHealthProfessionalsAcuteSymptomsAndEffects">;
using FirstAidMeasuresInformationToHealthProfessionalsDelayedSymptomsAndEffects =
    SymptomsAndEffects<"FirstAidMeasuresInformationToHealthProfessionalsDelayedSymptomsAndEffects">;

// Health-professional information for section 4. Only its FullText takes the TextOrList policy;
// the two nested symptom records keep their strict per-route lists of texts.
struct FirstAidMeasuresInformationToHealthProfessionals {
    std::optional<std::string> FullText;
    // The member types are the named aliases, not the template itself. Because the acute and
    // delayed records are distinct types, assigning one to the other's member does not compile.
    std::optional<FirstAidMeasuresInformationToHealthProfessionalsAcuteSymptomsAndEffects> AcuteSymptomsAndEffects;
    std::optional<FirstAidMeasuresInformationToHealthProfessionalsDelayedSymptomsAndEffects> DelayedSymptomsAndEffects;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<FirstAidMeasuresInformationToHealthProfessionals> {
    using S = FirstAidMeasuresInformationToHealthProfessionals;
    // This name is a plain literal rather than a template argument, since this record is declared
    // once and shares its layout with no other type.
    static constexpr FixedString name = "FirstAidMeasuresInformationToHealthProfessionals";
    using fields = Fields<F<"FullText", &S::FullText, TextOrList>,
                          F<"AcuteSymptomsAndEffects", &S::AcuteSymptomsAndEffects>,
                          F<"DelayedSymptomsAndEffects", &S::DelayedSymptomsAndEffects>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// First aid by exposure route, in the order inhalation, skin, eye, ingestion.
struct FirstAidMeasuresExposureRoute {
    // Each route here is a whole free-text record, so a route can carry its own text and its own
    // AdditionalInfo. In SymptomsAndEffects, by contrast, a route is a bare list of strings.
    std::optional<FirstAidMeasuresExposureRouteFirstAidInhalation> FirstAidInhalation;
    std::optional<FirstAidMeasuresExposureRouteFirstAidSkin> FirstAidSkin;
    std::optional<FirstAidMeasuresExposureRouteFirstAidEye> FirstAidEye;
    std::optional<FirstAidMeasuresExposureRouteFirstAidIngestion> FirstAidIngestion;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// The key order follows the member order, which puts skin before eye. This is the reverse of the
// symptom records, so a fields list copied between the two kinds would not match its struct's
// members.
template <>
struct Declare<FirstAidMeasuresExposureRoute> {
    using S = FirstAidMeasuresExposureRoute;
    static constexpr FixedString name = "FirstAidMeasuresExposureRoute";
    using fields = Fields<F<"FirstAidInhalation", &S::FirstAidInhalation>, F<"FirstAidSkin", &S::FirstAidSkin>,
                          F<"FirstAidEye", &S::FirstAidEye>, F<"FirstAidIngestion", &S::FirstAidIngestion>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// Top record of section 4. Every member is optional, so a section with none of its parts present
// is still a representable value. Two members are free-text aliases, and the other two are the
// route and health-professional records above.
struct FirstAidMeasures {
    std::optional<FirstAidMeasuresExposureRoute> ExposureRoute;
    std::optional<FirstAidMeasuresDescriptionOfFirstAidMeasures> DescriptionOfFirstAidMeasures;
    std::optional<FirstAidMeasuresInformationToHealthProfessionals> InformationToHealthProfessionals;
    std::optional<FirstAidMeasuresMedicalAttentionAndSpecialTreatmentNeeded> MedicalAttentionAndSpecialTreatmentNeeded;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<FirstAidMeasures> {
    using S = FirstAidMeasures;
    // The keys drop the "FirstAidMeasures" prefix that the member types carry, so each key is just
    // the member name.
    static constexpr FixedString name = "FirstAidMeasures";
    using fields = Fields<F<"ExposureRoute", &S::ExposureRoute>,
                          F<"DescriptionOfFirstAidMeasures", &S::DescriptionOfFirstAidMeasures>,
                          F<"InformationToHealthProfessionals", &S::InformationToHealthProfessionals>,
                          F<"MedicalAttentionAndSpecialTreatmentNeeded", &S::MedicalAttentionAndSpecialTreatmentNeeded>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// ---------------------------------------------------------------------------
// Section 5: fire-fighting measures.

struct FireFightingMeasuresFireAndExplosionHazards {
    // The Declare gives TextOrList only to FullText. HazardCombustionProd has no policy, so it
    // does not get the list joining that FullText gets.
    std::optional<std::string> FullText;
    std::optional<std::string> HazardCombustionProd;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<FireFightingMeasuresFireAndExplosionHazards> {
    using S = FireFightingMeasuresFireAndExplosionHazards;
    static constexpr FixedString name = "FireFightingMeasuresFireAndExplosionHazards";
    using fields = Fields<F<"FullText", &S::FullText, TextOrList>, F<"HazardCombustionProd", &S::HazardCombustionProd>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// The three method and procedure texts sit beside FullText. Of the four strings, only FullText is
// declared with TextOrList.
struct FireFightingMeasuresFireFightingProcedures {
    std::optional<std::string> FullText;
    std::optional<std::string> InitialFireFightingMethod;
    std::optional<std::string> LargeScaleFireFightingMethod;
    std::optional<std::string> SurroundingFireProcedures;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<FireFightingMeasuresFireFightingProcedures> {
    using S = FireFightingMeasuresFireFightingProcedures;
    static constexpr FixedString name = "FireFightingMeasuresFireFightingProcedures";
    using fields = Fields<F<"FullText", &S::FullText, TextOrList>,
                          F<"InitialFireFightingMethod", &S::InitialFireFightingMethod>,
                          F<"LargeScaleFireFightingMethod", &S::LargeScaleFireFightingMethod>,
                          F<"SurroundingFireProcedures", &S::SurroundingFireProcedures>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// The long member name is repeated verbatim as its key in the Declare below, so renaming the
// member alone leaves the key unchanged.
struct FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters {
    std::optional<std::string> FullText;
    std::optional<std::string> SpecialProtectiveEquipmentAndPreventiveMeasuresForFirefighters;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters> {
    using S = FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters;
    static constexpr FixedString name = "FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters";
    using fields = Fields<F<"FullText", &S::FullText, TextOrList>,
                          F<"SpecialProtectiveEquipmentAndPreventiveMeasuresForFirefighters",
                            &S::SpecialProtectiveEquipmentAndPreventiveMeasuresForFirefighters>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// Parent of section 5. The two media members are free-text aliases, and the other three are the
// records declared just above, each with its own FullText.
struct FireFightingMeasures {
    std::optional<FireFightingMeasuresMediaToBeUsed> MediaToBeUsed;
    std::optional<FireFightingMeasuresMediaNotBeUsed> MediaNotBeUsed;
    std::optional<FireFightingMeasuresFireAndExplosionHazards> FireAndExplosionHazards;
    std::optional<FireFightingMeasuresFireFightingProcedures> FireFightingProcedures;
    std::optional<FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters> SpecialProtectiveEquipmentForFirefighters;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<FireFightingMeasures> {
    using S = FireFightingMeasures;
    // The key order follows the member order, with the two media records first and AdditionalInfo
    // last.
    static constexpr FixedString name = "FireFightingMeasures";
    using fields = Fields<F<"MediaToBeUsed", &S::MediaToBeUsed>, F<"MediaNotBeUsed", &S::MediaNotBeUsed>,
                          F<"FireAndExplosionHazards", &S::FireAndExplosionHazards>,
                          F<"FireFightingProcedures", &S::FireFightingProcedures>,
                          F<"SpecialProtectiveEquipmentForFirefighters", &S::SpecialProtectiveEquipmentForFirefighters>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// ---------------------------------------------------------------------------
// Section 6: accidental release measures. The schema spells the human-exposure
// part "HumanExposureAndEmergencyMeasuress", with a double "s".

// Measures for one group of people; the non-emergency and responder twins differ only by name.
template <FixedString Name>
struct PersonnelMeasures {
    // PersonnelMeasures has neither FullText nor AdditionalInfo, unlike the records around it.
    // Neither of its two plain-text fields carries a policy.
    std::optional<std::string> PersonalProtectionEquipment;
    std::optional<std::string> EmergencyProcedures;
};
// Declare for both personnel twins. The two aliases below pass different strings, so they are
// distinct types even though their layout and keys are identical.
template <FixedString Name>
struct Declare<PersonnelMeasures<Name>> {
    using S = PersonnelMeasures<Name>;
    static constexpr FixedString name = Name;
    using fields = Fields<F<"PersonalProtectionEquipment", &S::PersonalProtectionEquipment>,
                          F<"EmergencyProcedures", &S::EmergencyProcedures>>;
};
using AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForNonEmergencyPersonnel =
    PersonnelMeasures<"AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForNonEmergencyPersonnel">;
using AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForEmergencyResponders =
    PersonnelMeasures<"AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForEmergencyResponders">;

// Parent of the two personnel records. FullText takes TextOrList, while GeneralMeasures is
// declared without a policy.
struct AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress {
    std::optional<std::string> FullText;
    std::optional<std::string> GeneralMeasures;
    // The member name drops the long prefix, but its type is the full alias, which keeps the
    // doubled "s" of the schema.
    std::optional<AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForNonEmergencyPersonnel>
        ForNonEmergencyPersonnel;
    std::optional<AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForEmergencyResponders>
        ForEmergencyResponders;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress> {
    using S = AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress;
    // The declared name here, and the key in AccidentalReleaseMeasures' fields, both keep the
    // doubled "s". Correcting only one of these strings would make the declared name and the
    // parent's key disagree.
    static constexpr FixedString name = "AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress";
    using fields = Fields<F<"FullText", &S::FullText, TextOrList>, F<"GeneralMeasures", &S::GeneralMeasures>,
                          F<"ForNonEmergencyPersonnel", &S::ForNonEmergencyPersonnel>,
                          F<"ForEmergencyResponders", &S::ForEmergencyResponders>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// Containment and clean-up texts, with small- and large-quantity variants as separate plain
// strings. Only FullText joins lists.
struct AccidentalReleaseMeasuresContainmentAndCleaningUp {
    std::optional<std::string> FullText;
    std::optional<std::string> Containment;
    std::optional<std::string> CleaningUp;
    std::optional<std::string> ForSmallQuantity;
    std::optional<std::string> ForLargeQuantity;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<AccidentalReleaseMeasuresContainmentAndCleaningUp> {
    using S = AccidentalReleaseMeasuresContainmentAndCleaningUp;
    static constexpr FixedString name = "AccidentalReleaseMeasuresContainmentAndCleaningUp";
    using fields = Fields<F<"FullText", &S::FullText, TextOrList>, F<"Containment", &S::Containment>,
                          F<"CleaningUp", &S::CleaningUp>, F<"ForSmallQuantity", &S::ForSmallQuantity>,
                          F<"ForLargeQuantity", &S::ForLargeQuantity>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// Parent of section 6. Environmental precautions and secondary-disaster prevention are free-text
// aliases; the other two are the records above.
struct AccidentalReleaseMeasures {
    std::optional<AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress> HumanExposureAndEmergencyMeasuress;
    std::optional<AccidentalReleaseMeasuresEnvironmentalPrecautions> EnvironmentalPrecautions;
    std::optional<AccidentalReleaseMeasuresContainmentAndCleaningUp> ContainmentAndCleaningUp;
    std::optional<AccidentalReleaseMeasuresSecondaryDisasterPreventionMeasures> SecondaryDisasterPreventionMeasures;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<AccidentalReleaseMeasures> {
    using S = AccidentalReleaseMeasures;
    // The first key repeats the doubled-"s" spelling of the member, so this key matches the
    // schema's spelling.
    static constexpr FixedString name = "AccidentalReleaseMeasures";
    using fields = Fields<F<"HumanExposureAndEmergencyMeasuress", &S::HumanExposureAndEmergencyMeasuress>,
                          F<"EnvironmentalPrecautions", &S::EnvironmentalPrecautions>,
                          F<"ContainmentAndCleaningUp", &S::ContainmentAndCleaningUp>,
                          F<"SecondaryDisasterPreventionMeasures", &S::SecondaryDisasterPreventionMeasures>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// ---------------------------------------------------------------------------
// Section 7: handling and storage.

struct HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions {
    // No record in section 7 has a FullText member, so none of their fields uses TextOrList. Every
    // text member here is a plain optional string.
    std::optional<std::string> ProtectiveMeasures;
    std::optional<std::string> MeasuresToPreventFire;
    std::optional<std::string> GeneralOccupationalHygiene;
    std::optional<std::string> VentilationCondition;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions> {
    using S = HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions;
    // This name and the name of HandlingAndStorageStorageConditionsForSafeStorage share the phrase
    // "TechnicalMeasuresAndStorageConditions", but they are unrelated types.
    static constexpr FixedString name = "HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions";
    using fields = Fields<F<"ProtectiveMeasures", &S::ProtectiveMeasures>,
                          F<"MeasuresToPreventFire", &S::MeasuresToPreventFire>,
                          F<"GeneralOccupationalHygiene", &S::GeneralOccupationalHygiene>,
                          F<"VentilationCondition", &S::VentilationCondition>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

struct HandlingAndStorageSafeHandling {
    // Here the member is the nested record above, while the same key in the storage conditions
    // record is a plain string. Code that moves data between the two has to convert, not copy.
    std::optional<HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions>
        TechnicalMeasuresAndStorageConditions;
    std::optional<std::string> HandlingPrecautions;
    std::optional<std::string> AvoidContact;
    std::optional<std::string> HygienicMeasures;
    std::optional<std::string> AdditionalProcessingHazards;
    // This member and the four texts before it are declared without a policy, so each holds
    // exactly one text.
    std::optional<std::string> FoodHygieneRegulations;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<HandlingAndStorageSafeHandling> {
    using S = HandlingAndStorageSafeHandling;
    static constexpr FixedString name = "HandlingAndStorageSafeHandling";
    using fields = Fields<F<"TechnicalMeasuresAndStorageConditions", &S::TechnicalMeasuresAndStorageConditions>,
                          F<"HandlingPrecautions", &S::HandlingPrecautions>, F<"AvoidContact", &S::AvoidContact>,
                          F<"HygienicMeasures", &S::HygienicMeasures>,
                          F<"AdditionalProcessingHazards", &S::AdditionalProcessingHazards>,
                          F<"FoodHygieneRegulations", &S::FoodHygieneRegulations>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// Storage period and temperature are held as text, not numbers. The type checks no unit, format or
// range.
struct HandlingAndStorageStorageConditionsForSafeStorageConditions {
    std::optional<std::string> MaximumStoragePeriod;
    std::optional<std::string> StorageTemperature;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<HandlingAndStorageStorageConditionsForSafeStorageConditions> {
    using S = HandlingAndStorageStorageConditionsForSafeStorageConditions;
    // These keys are not prefixed, so "Conditions" in the parent's fields list refers to this
    // whole record.
    static constexpr FixedString name = "HandlingAndStorageStorageConditionsForSafeStorageConditions";
    using fields = Fields<F<"MaximumStoragePeriod", &S::MaximumStoragePeriod>,
                          F<"StorageTemperature", &S::StorageTemperature>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// Here "TechnicalMeasuresAndStorageConditions" is a text, unlike in SafeHandling.
struct HandlingAndStorageStorageConditionsForSafeStorage {
    // When ConditionsForSafeStorage arrives as plain text, this is the member that receives it,
    // because the TextOrObject argument in HandlingAndStorageStorage's Declare points here.
    std::optional<std::string> TechnicalMeasuresAndStorageConditions;
    std::optional<std::string> ConditionsToAvoid;
    // The nested conditions record carries its own AdditionalInfo, but this record has none.
    std::optional<HandlingAndStorageStorageConditionsForSafeStorageConditions> Conditions;
    std::optional<std::string> StoragePrecautions;
};
template <>
struct Declare<HandlingAndStorageStorageConditionsForSafeStorage> {
    using S = HandlingAndStorageStorageConditionsForSafeStorage;
    // The keys follow the member order, and "Conditions" maps to the nested record, not to a text.
    static constexpr FixedString name = "HandlingAndStorageStorageConditionsForSafeStorage";
    using fields = Fields<F<"TechnicalMeasuresAndStorageConditions", &S::TechnicalMeasuresAndStorageConditions>,
                          F<"ConditionsToAvoid", &S::ConditionsToAvoid>, F<"Conditions", &S::Conditions>,
                          F<"StoragePrecautions", &S::StoragePrecautions>>;
};

// "ConditionsForSafeStorage" takes the record, or a plain text that stands for
// its "TechnicalMeasuresAndStorageConditions"; it is read whole on both routes.
struct HandlingAndStorageStorage {
    // This is the only field in the file declared with TextOrObject. Holding it as the record type
    // means both input forms end up as the same C++ value.
    std::optional<HandlingAndStorageStorageConditionsForSafeStorage> ConditionsForSafeStorage;
    std::optional<std::string> PackagingContainer;
    std::optional<std::string> SpecificEndUses;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// The policy's argument is a pointer to a member of the nested record. Renaming, removing or
// retyping that member must be mirrored in this Declare, or it stops compiling.
template <>
struct Declare<HandlingAndStorageStorage> {
    using S = HandlingAndStorageStorage;
    // The name follows the usual pattern; only the fields list below departs from it, through the
    // TextOrObject policy on its first key.
    static constexpr FixedString name = "HandlingAndStorageStorage";
    using fields =
        Fields<F<"ConditionsForSafeStorage", &S::ConditionsForSafeStorage,
                 TextOrObject<&HandlingAndStorageStorageConditionsForSafeStorage::TechnicalMeasuresAndStorageConditions>>,
               F<"PackagingContainer", &S::PackagingContainer>, F<"SpecificEndUses", &S::SpecificEndUses>,
               F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// Top record of section 7. It has only the two parts and no AdditionalInfo, unlike the section 4
// to 6 parents.
struct HandlingAndStorage {
    std::optional<HandlingAndStorageSafeHandling> SafeHandling;
    std::optional<HandlingAndStorageStorage> Storage;
};
template <>
struct Declare<HandlingAndStorage> {
    using S = HandlingAndStorage;
    // FirstAidToStorageTypes, below, lists every one of the thirty record types declared in this
    // file, each template appearing only through its aliases. A record added here has to be added
    // to that list as well to keep it complete.
    static constexpr FixedString name = "HandlingAndStorage";
    using fields = Fields<F<"SafeHandling", &S::SafeHandling>, F<"Storage", &S::Storage>>;
};

using FirstAidToStorageTypes = TypeList<
    FirstAidMeasures, FirstAidMeasuresExposureRoute, FirstAidMeasuresExposureRouteFirstAidInhalation,
    FirstAidMeasuresExposureRouteFirstAidSkin, FirstAidMeasuresExposureRouteFirstAidEye,
    FirstAidMeasuresExposureRouteFirstAidIngestion, FirstAidMeasuresDescriptionOfFirstAidMeasures,
    FirstAidMeasuresInformationToHealthProfessionals,
    FirstAidMeasuresInformationToHealthProfessionalsAcuteSymptomsAndEffects,
    FirstAidMeasuresInformationToHealthProfessionalsDelayedSymptomsAndEffects,
    FirstAidMeasuresMedicalAttentionAndSpecialTreatmentNeeded, FireFightingMeasures, FireFightingMeasuresMediaToBeUsed,
    FireFightingMeasuresMediaNotBeUsed, FireFightingMeasuresFireAndExplosionHazards,
    FireFightingMeasuresFireFightingProcedures, FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters,
    AccidentalReleaseMeasures, AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress,
    AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForNonEmergencyPersonnel,
    AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForEmergencyResponders,
    AccidentalReleaseMeasuresEnvironmentalPrecautions, AccidentalReleaseMeasuresContainmentAndCleaningUp,
    AccidentalReleaseMeasuresSecondaryDisasterPreventionMeasures, HandlingAndStorage, HandlingAndStorageSafeHandling,
    HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions, HandlingAndStorageStorage,
    HandlingAndStorageStorageConditionsForSafeStorage, HandlingAndStorageStorageConditionsForSafeStorageConditions>;

}  // namespace veltrane::model
