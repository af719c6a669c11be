// Value types shared by many sections: free text, numeric ranges, substance
// identifiers and Japanese gazette numbers.
#pragma once

#include "model/engine.hpp"

namespace veltrane::model {

// Free text attached to most records: a caption and paragraphs.
struct AdditionalInfo {
    // ItemName is a single caption: there is at most one per AdditionalInfo, however many
    // paragraphs follow.
    std::optional<std::string> ItemName;
    // A list of paragraphs, read with ListOrText. StabilityReactivityHazardousReactions keeps its
    // own FullText as one string, so the same key has two shapes across records.
    std::optional<std::vector<std::string>> FullText;
};
template <>
struct Declare<AdditionalInfo> {
    // Every record that carries free text nests this one type, so a field added here reaches all
    // of them.
    static constexpr FixedString name = "AdditionalInfo";
    using fields = Fields<F<"ItemName", &AdditionalInfo::ItemName>,
                          F<"FullText", &AdditionalInfo::FullText, ListOrText>>;
};

// One bound of a numeric range; the three bounds differ only by name.
template <FixedString Name>
struct NumericBound {
    // ValueSymbol and Value are independent optionals, so a bound may carry either one, both or
    // neither.
    std::optional<std::string> ValueSymbol;
    std::optional<double> Value;
};
template <FixedString Name>
struct Declare<NumericBound<Name>> {
    // One partial specialization serves all three bounds, with the name taken from the template
    // argument; two uses of the same literal would give the same type.
    static constexpr FixedString name = Name;
    using fields = Fields<F<"ValueSymbol", &NumericBound<Name>::ValueSymbol>,
                          F<"Value", &NumericBound<Name>::Value>>;
};
using NumericRangeWithUnitAndQualifierExactValue = NumericBound<"NumericRangeWithUnitAndQualifierExactValue">;
using NumericRangeWithUnitAndQualifierUpperValue = NumericBound<"NumericRangeWithUnitAndQualifierUpperValue">;
using NumericRangeWithUnitAndQualifierLowerValue = NumericBound<"NumericRangeWithUnitAndQualifierLowerValue">;

// One Unit covers every bound of the record, so the exact, upper and lower values share a unit.
struct NumericRangeWithUnitAndQualifier {
    // Nothing here ties ExactValue to the bounds; a record may hold it alongside UpperValue and
    // LowerValue.
    std::optional<NumericRangeWithUnitAndQualifierExactValue> ExactValue;
    std::optional<NumericRangeWithUnitAndQualifierUpperValue> UpperValue;
    std::optional<NumericRangeWithUnitAndQualifierLowerValue> LowerValue;
    std::optional<std::string> Unit;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<NumericRangeWithUnitAndQualifier> {
    using S = NumericRangeWithUnitAndQualifier;
    // The table lists UpperValue before LowerValue, the same order as the members.
    static constexpr FixedString name = "NumericRangeWithUnitAndQualifier";
    using fields = Fields<F<"ExactValue", &S::ExactValue>, F<"UpperValue", &S::UpperValue>,
                          F<"LowerValue", &S::LowerValue>, F<"Unit", &S::Unit>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// Three alternative names of one substance, each a single text; other names go to CommonName's
// list.
struct SubstanceIdentifiersSubstanceNames {
    std::optional<std::string> IupacName;
    std::optional<std::string> CasInventoryName;
    std::optional<std::string> GenericName;
};
template <>
struct Declare<SubstanceIdentifiersSubstanceNames> {
    using S = SubstanceIdentifiersSubstanceNames;
    static constexpr FixedString name = "SubstanceIdentifiersSubstanceNames";
    using fields = Fields<F<"IupacName", &S::IupacName>, F<"CasInventoryName", &S::CasInventoryName>,
                          F<"GenericName", &S::GenericName>>;
};

struct SubstanceIdentifiersCommonName {
    // OtherName is a plain list with no mode marker, unlike the ListOrText FullText of the CAS
    // numbers.
    std::optional<std::vector<std::string>> OtherName;
};
template <>
struct Declare<SubstanceIdentifiersCommonName> {
    static constexpr FixedString name = "SubstanceIdentifiersCommonName";
    using fields = Fields<F<"OtherName", &SubstanceIdentifiersCommonName::OtherName>>;
};

// CAS registry numbers: a list of texts, one number per text once lists are split.
struct SubstanceIdentifiersSubstanceIdentityCASno {
    std::optional<std::vector<std::string>> FullText;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<SubstanceIdentifiersSubstanceIdentityCASno> {
    using S = SubstanceIdentifiersSubstanceIdentityCASno;
    static constexpr FixedString name = "SubstanceIdentifiersSubstanceIdentityCASno";
    using fields = Fields<F<"FullText", &S::FullText, ListOrText>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// Holds one identifier of another scheme per record: IdentityName beside a single FullText string,
// read with TextOrList, in contrast to the CAS list.
struct SubstanceIdentifiersSubstanceIdentityOtherNo {
    std::optional<std::string> IdentityName;
    std::optional<std::string> FullText;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<SubstanceIdentifiersSubstanceIdentityOtherNo> {
    using S = SubstanceIdentifiersSubstanceIdentityOtherNo;
    static constexpr FixedString name = "SubstanceIdentifiersSubstanceIdentityOtherNo";
    using fields = Fields<F<"IdentityName", &S::IdentityName>, F<"FullText", &S::FullText, TextOrList>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// CASno is one record holding a list of numbers, while OtherNo is a list of records, one per
// identifier.
struct SubstanceIdentifiersSubstanceIdentity {
    std::optional<SubstanceIdentifiersSubstanceIdentityCASno> CASno;
    std::optional<std::vector<SubstanceIdentifiersSubstanceIdentityOtherNo>> OtherNo;
};
template <>
struct Declare<SubstanceIdentifiersSubstanceIdentity> {
    using S = SubstanceIdentifiersSubstanceIdentity;
    static constexpr FixedString name = "SubstanceIdentifiersSubstanceIdentity";
    using fields = Fields<F<"CASno", &S::CASno>, F<"OtherNo", &S::OtherNo>>;
};

struct SubstanceIdentifiers {
    std::optional<SubstanceIdentifiersSubstanceNames> SubstanceNames;
    std::optional<SubstanceIdentifiersCommonName> CommonName;
    std::optional<SubstanceIdentifiersSubstanceIdentity> SubstanceIdentity;
    // CBI is a three-state flag: absent, true and false are all distinct values of the optional.
    std::optional<bool> CBI;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<SubstanceIdentifiers> {
    using S = SubstanceIdentifiers;
    // The fields table follows the member order. Names, common names and identity are each nested
    // as a record of the types above.
    static constexpr FixedString name = "SubstanceIdentifiers";
    using fields = Fields<F<"SubstanceNames", &S::SubstanceNames>, F<"CommonName", &S::CommonName>,
                          F<"SubstanceIdentity", &S::SubstanceIdentity>, F<"CBI", &S::CBI>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// One classification under a law; the CSCL and ISHA twins differ only by name.
template <FixedString Name>
struct GazetteClassification {
    // isApplicable is an optional bool, so an entry can name a classification without saying
    // whether it applies.
    std::optional<std::string> ClassificationName;
    std::optional<bool> isApplicable;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <FixedString Name>
struct Declare<GazetteClassification<Name>> {
    using S = GazetteClassification<Name>;
    // Name fills the name constant, so each twin reports its own schema name while the field table
    // is shared.
    static constexpr FixedString name = Name;
    using fields = Fields<F<"ClassificationName", &S::ClassificationName>, F<"isApplicable", &S::isApplicable>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};
using GazetteNoCSCLClassification = GazetteClassification<"GazetteNoCSCLClassification">;
using GazetteNoISHAClassification = GazetteClassification<"GazetteNoISHAClassification">;

struct GazetteNoCSCL {
    // Gazette numbers are a plain list of texts, separate from the Classification entries; nothing
    // pairs a number with a classification.
    std::optional<std::vector<std::string>> CsclGazetteNo;
    // Holds only CSCL twins. The Name argument makes the CSCL and ISHA classifications distinct
    // types, so an ISHA entry cannot be stored here.
    std::optional<std::vector<GazetteNoCSCLClassification>> Classification;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<GazetteNoCSCL> {
    using S = GazetteNoCSCL;
    static constexpr FixedString name = "GazetteNoCSCL";
    using fields = Fields<F<"CsclGazetteNo", &S::CsclGazetteNo>, F<"Classification", &S::Classification>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

struct GazetteNoISHA {
    std::optional<std::vector<std::string>> IshaGazetteNo;
    // The same shape as GazetteNoCSCL, holding the ISHA twin; the two records stay separate types
    // with their own names.
    std::optional<std::vector<GazetteNoISHAClassification>> Classification;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<GazetteNoISHA> {
    using S = GazetteNoISHA;
    static constexpr FixedString name = "GazetteNoISHA";
    using fields = Fields<F<"IshaGazetteNo", &S::IshaGazetteNo>, F<"Classification", &S::Classification>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

struct GazetteNo {
    // Each law has its own optional record, so a gazette entry may give CSCL, ISHA, both or
    // neither.
    std::optional<GazetteNoCSCL> CSCL;
    std::optional<GazetteNoISHA> ISHA;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<GazetteNo> {
    using S = GazetteNo;
    // GazetteNo and every record above, including the three bounds and both twins, are listed in
    // SharedTypes. registry_shared.cpp passes that list to add, so each of them gets a registry
    // entry in list order.
    static constexpr FixedString name = "GazetteNo";
    using fields = Fields<F<"CSCL", &S::CSCL>, F<"ISHA", &S::ISHA>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

using SharedTypes =
    TypeList<AdditionalInfo, NumericRangeWithUnitAndQualifier, NumericRangeWithUnitAndQualifierExactValue,
             NumericRangeWithUnitAndQualifierUpperValue, NumericRangeWithUnitAndQualifierLowerValue,
             SubstanceIdentifiers, SubstanceIdentifiersSubstanceNames, SubstanceIdentifiersCommonName,
             SubstanceIdentifiersSubstanceIdentity, SubstanceIdentifiersSubstanceIdentityCASno,
             SubstanceIdentifiersSubstanceIdentityOtherNo, GazetteNo, GazetteNoCSCL, GazetteNoCSCLClassification,
             GazetteNoISHA, GazetteNoISHAClassification>;

// The four groups of precautionary statements; the display text keys their lists.
enum class PrecautionaryGroup { Prevention, Response, Storage, Disposal };
std::string_view display(PrecautionaryGroup group);

}  // namespace veltrane::model
