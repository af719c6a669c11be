// Sections 1 and 3: identification and composition.
#pragma once

#include "model/shared.hpp"

namespace veltrane::model {

// ---------------------------------------------------------------------------
// Section 1: identification of the product and of the companies behind it.

// One emergency contact of a company; the supplier's and the domestic
// manufacturer's contacts differ only by name.
template <FixedString TypeName>
struct EmergencyContactRecord {
    // Every contact field is an optional text. PostCode, Phone and Fax are therefore kept as
    // written, so leading zeros, hyphens and brackets survive where a numeric type would drop
    // them.
    std::optional<std::string> CompanyName;
    std::optional<std::string> Department;
    std::optional<std::string> Name;
    std::optional<std::string> PostCode;
    std::optional<std::string> Address;
    std::optional<std::string> Phone;
    std::optional<std::string> WorkingHours;
    std::optional<std::string> Fax;
    std::optional<std::string> Email;
    std::optional<std::string> CompanyUrl;
    // The type is qualified as model::AdditionalInfo because the member shares the type's name
    // inside the struct.
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// This partial specialisation serves both contact aliases and takes the declared name from
// TypeName, so each alias declares its own alias name.
template <FixedString TypeName>
struct Declare<EmergencyContactRecord<TypeName>> {
    using S = EmergencyContactRecord<TypeName>;
    // Because TypeName is part of the type, the supplier's and the domestic manufacturer's
    // contacts are distinct types with identical fields.
    static constexpr FixedString name = TypeName;
    using fields = Fields<F<"CompanyName", &S::CompanyName>, F<"Department", &S::Department>, F<"Name", &S::Name>,
                          F<"PostCode", &S::PostCode>, F<"Address", &S::Address>, F<"Phone", &S::Phone>,
                          F<"WorkingHours", &S::WorkingHours>, F<"Fax", &S::Fax>, F<"Email", &S::Email>,
                          F<"CompanyUrl", &S::CompanyUrl>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};
using IdentificationSupplierInformationEmergencyContact =
    EmergencyContactRecord<"IdentificationSupplierInformationEmergencyContact">;
using IdentificationDomesticManufacturerInformationEmergencyContact =
    EmergencyContactRecord<"IdentificationDomesticManufacturerInformationEmergencyContact">;

// A company: the contact texts, its emergency contacts and free text. The
// supplier and the domestic manufacturer differ only by name and contact type.
template <FixedString TypeName, class Contact>
struct CompanyRecord {
    // The company repeats the ten contact texts of EmergencyContactRecord as its own members
    // instead of holding one contact record, so those keys sit directly on the company record.
    std::optional<std::string> CompanyName;
    std::optional<std::string> Department;
    std::optional<std::string> Name;
    std::optional<std::string> PostCode;
    std::optional<std::string> Address;
    std::optional<std::string> Phone;
    std::optional<std::string> WorkingHours;
    std::optional<std::string> Fax;
    std::optional<std::string> Email;
    std::optional<std::string> CompanyUrl;
    // A company holds a list of its own contact type. An absent list (std::nullopt) and an empty
    // list are different states, and the list may hold several contacts.
    std::optional<std::vector<Contact>> EmergencyContact;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <FixedString TypeName, class Contact>
struct Declare<CompanyRecord<TypeName, Contact>> {
    using S = CompanyRecord<TypeName, Contact>;
    // The Contact parameter does not affect the name; only TypeName sets it.
    static constexpr FixedString name = TypeName;
    using fields = Fields<F<"CompanyName", &S::CompanyName>, F<"Department", &S::Department>, F<"Name", &S::Name>,
                          F<"PostCode", &S::PostCode>, F<"Address", &S::Address>, F<"Phone", &S::Phone>,
                          F<"WorkingHours", &S::WorkingHours>, F<"Fax", &S::Fax>, F<"Email", &S::Email>,
                          F<"CompanyUrl", &S::CompanyUrl>, F<"EmergencyContact", &S::EmergencyContact>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};
using IdentificationSupplierInformation =
    CompanyRecord<"IdentificationSupplierInformation", IdentificationSupplierInformationEmergencyContact>;
using IdentificationDomesticManufacturerInformation =
    CompanyRecord<"IdentificationDomesticManufacturerInformation",
                  IdentificationDomesticManufacturerInformationEmergencyContact>;

struct IdentificationTradeProductIdentity {
    // The Japanese and English trade names are separate single texts, while other names and
    // product numbers are lists.
    std::optional<std::string> TradeNameJP;
    std::optional<std::string> TradeNameEN;
    std::optional<std::vector<std::string>> OtherName;
    std::optional<std::vector<std::string>> ProductNoUser;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<IdentificationTradeProductIdentity> {
    using S = IdentificationTradeProductIdentity;
    // The key texts keep the mixed casing of the member names, such as TradeNameJP and
    // ProductNoUser.
    static constexpr FixedString name = "IdentificationTradeProductIdentity";
    using fields = Fields<F<"TradeNameJP", &S::TradeNameJP>, F<"TradeNameEN", &S::TradeNameEN>,
                          F<"OtherName", &S::OtherName>, F<"ProductNoUser", &S::ProductNoUser>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

struct IdentificationUseAndUseAdvisedAgainst {
    // Both uses and uses advised against are lists of texts, so each entry stays a separate text
    // instead of one joined wording.
    std::optional<std::vector<std::string>> Use;
    std::optional<std::vector<std::string>> UseAdvisedAgainst;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<IdentificationUseAndUseAdvisedAgainst> {
    using S = IdentificationUseAndUseAdvisedAgainst;
    // Three keys are bound: the two lists and the free text.
    static constexpr FixedString name = "IdentificationUseAndUseAdvisedAgainst";
    using fields = Fields<F<"Use", &S::Use>, F<"UseAdvisedAgainst", &S::UseAdvisedAgainst>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

struct Identification {
    std::optional<IdentificationTradeProductIdentity> TradeProductIdentity;
    // Specification numbers are a list held directly on the section, outside any nested record.
    std::optional<std::vector<std::string>> SpecificationNo;
    std::optional<IdentificationSupplierInformation> SupplierInformation;
    std::optional<IdentificationUseAndUseAdvisedAgainst> UseAndUseAdvisedAgainst;
    // The domestic manufacturer uses the same company template as the supplier, with its own
    // contact type, so values of the two types do not convert into each other.
    std::optional<IdentificationDomesticManufacturerInformation> DomesticManufacturerInformation;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<Identification> {
    using S = Identification;
    // The section binds its five parts and its free text in member order.
    static constexpr FixedString name = "Identification";
    using fields = Fields<F<"TradeProductIdentity", &S::TradeProductIdentity>,
                          F<"SpecificationNo", &S::SpecificationNo>, F<"SupplierInformation", &S::SupplierInformation>,
                          F<"UseAndUseAdvisedAgainst", &S::UseAndUseAdvisedAgainst>,
                          F<"DomesticManufacturerInformation", &S::DomesticManufacturerInformation>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// ---------------------------------------------------------------------------
// Section 3: composition, its substances, impurities and stabilising additives.

// The concentration of one entry: a wrapper around one numeric range. The
// substance's and the impurity's wrappers differ only by name.
template <FixedString Name>
struct ConcentrationRecord {
    // The wrapper holds one range under a key that repeats the range's type name, so the input
    // nests one extra level below Concentration.
    std::optional<model::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
};
template <FixedString Name>
struct Declare<ConcentrationRecord<Name>> {
    using S = ConcentrationRecord<Name>;
    // A single key is declared, so the wrapper holds nothing beside its one range.
    static constexpr FixedString name = Name;
    using fields = Fields<F<"NumericRangeWithUnitAndQualifier", &S::NumericRangeWithUnitAndQualifier>>;
};
using CompositionCompositionAndConcentrationConcentration =
    ConcentrationRecord<"CompositionCompositionAndConcentrationConcentration">;
using CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentrationConcentration =
    ConcentrationRecord<"CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentrationConcentration">;

// One substance of the product. The later steps (CAS splitting and repair,
// validation, enrichment) address entries by their position in the list.
struct CompositionCompositionAndConcentration {
    // The substance identifiers use the shared model type, the same one the whole composition uses
    // at its top level.
    std::optional<model::SubstanceIdentifiers> SubstanceIdentifiers;
    std::optional<std::string> MolecularFormula;
    std::optional<std::string> StructuralFormula;
    std::optional<std::string> StructuralFormulaPathAndFileName;
    std::optional<std::string> SMILES;
    std::optional<std::string> InChI;
    std::optional<std::string> InChIKey;
    // Molecular weight is held as a double, so it keeps only a number and no unit or qualifier
    // text, unlike the concentration.
    std::optional<double> MolecularWeight;
    // The concentration uses the substance's own wrapper type, not the impurity's, even though
    // both wrap the same range type.
    std::optional<CompositionCompositionAndConcentrationConcentration> Concentration;
    // The member and its key both start with a lowercase letter, unlike their neighbours; the key
    // text is what the F entry carries, so renaming the member alone would not change it.
    std::optional<GazetteNo> gazetteNo;
    std::optional<std::string> Use;
    std::optional<std::string> GHSinfo;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<CompositionCompositionAndConcentration> {
    using S = CompositionCompositionAndConcentration;
    // There are thirteen keys, bound in member order, with GHSinfo just before the free text.
    static constexpr FixedString name = "CompositionCompositionAndConcentration";
    using fields = Fields<F<"SubstanceIdentifiers", &S::SubstanceIdentifiers>,
                          F<"MolecularFormula", &S::MolecularFormula>, F<"StructuralFormula", &S::StructuralFormula>,
                          F<"StructuralFormulaPathAndFileName", &S::StructuralFormulaPathAndFileName>,
                          F<"SMILES", &S::SMILES>, F<"InChI", &S::InChI>, F<"InChIKey", &S::InChIKey>,
                          F<"MolecularWeight", &S::MolecularWeight>, F<"Concentration", &S::Concentration>,
                          F<"gazetteNo", &S::gazetteNo>, F<"Use", &S::Use>, F<"GHSinfo", &S::GHSinfo>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// One impurity or stabilising additive: the substance entry without GHSinfo.
struct CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration {
    // The impurity entry is a separate struct with the same leading fields, so code written for a
    // substance entry does not accept an impurity entry without its own overload or template.
    std::optional<model::SubstanceIdentifiers> SubstanceIdentifiers;
    std::optional<std::string> MolecularFormula;
    std::optional<std::string> StructuralFormula;
    std::optional<std::string> StructuralFormulaPathAndFileName;
    std::optional<std::string> SMILES;
    std::optional<std::string> InChI;
    std::optional<std::string> InChIKey;
    std::optional<double> MolecularWeight;
    // The concentration uses the impurity wrapper type, which is distinct from the substance's
    // wrapper only through its name argument.
    std::optional<CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentrationConcentration> Concentration;
    std::optional<GazetteNo> gazetteNo;
    std::optional<std::string> Use;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration> {
    using S = CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration;
    // The field list is the substance list without GHSinfo, in the same order.
    static constexpr FixedString name = "CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration";
    using fields = Fields<F<"SubstanceIdentifiers", &S::SubstanceIdentifiers>,
                          F<"MolecularFormula", &S::MolecularFormula>, F<"StructuralFormula", &S::StructuralFormula>,
                          F<"StructuralFormulaPathAndFileName", &S::StructuralFormulaPathAndFileName>,
                          F<"SMILES", &S::SMILES>, F<"InChI", &S::InChI>, F<"InChIKey", &S::InChIKey>,
                          F<"MolecularWeight", &S::MolecularWeight>, F<"Concentration", &S::Concentration>,
                          F<"gazetteNo", &S::gazetteNo>, F<"Use", &S::Use>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

struct CompositionImpuritiesAndStabilizingAdditives {
    // Being an optional bool, isPresent has three states: true, false, or not stated. Nothing here
    // ties it to the list below, so a false flag and a non-empty list can be held together.
    std::optional<bool> isPresent;
    std::optional<std::vector<CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration>>
        SubstancesAndConcentration;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<CompositionImpuritiesAndStabilizingAdditives> {
    using S = CompositionImpuritiesAndStabilizingAdditives;
    // The flag, the list and the free text are declared as independent keys.
    static constexpr FixedString name = "CompositionImpuritiesAndStabilizingAdditives";
    using fields = Fields<F<"isPresent", &S::isPresent>, F<"SubstancesAndConcentration", &S::SubstancesAndConcentration>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

struct Composition {
    // The composition type is a free text, with no set of allowed values enforced here.
    std::optional<std::string> CompositionType;
    // Identifiers appear both here for the product as a whole and on each substance entry.
    std::optional<model::SubstanceIdentifiers> SubstanceIdentifiers;
    // Use is a single text here, whereas the Identification section keeps its uses as a list.
    std::optional<std::string> Use;
    // Erasing a substance from this vector moves every later entry down one position, so positions
    // used by later steps change after any removal.
    std::optional<std::vector<CompositionCompositionAndConcentration>> CompositionAndConcentration;
    std::optional<CompositionImpuritiesAndStabilizingAdditives> ImpuritiesAndStabilizingAdditives;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<Composition> {
    using S = Composition;
    // The six keys are bound in the same order as the members.
    static constexpr FixedString name = "Composition";
    using fields = Fields<F<"CompositionType", &S::CompositionType>, F<"SubstanceIdentifiers", &S::SubstanceIdentifiers>,
                          F<"Use", &S::Use>, F<"CompositionAndConcentration", &S::CompositionAndConcentration>,
                          F<"ImpuritiesAndStabilizingAdditives", &S::ImpuritiesAndStabilizingAdditives>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

using IdentificationCompositionTypes =
    TypeList<Identification, IdentificationTradeProductIdentity, IdentificationUseAndUseAdvisedAgainst,
             IdentificationSupplierInformation, IdentificationSupplierInformationEmergencyContact,
             IdentificationDomesticManufacturerInformation, IdentificationDomesticManufacturerInformationEmergencyContact,
             Composition, CompositionCompositionAndConcentration, CompositionCompositionAndConcentrationConcentration,
             CompositionImpuritiesAndStabilizingAdditives,
             CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration,
             CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentrationConcentration>;

}  // namespace veltrane::model
