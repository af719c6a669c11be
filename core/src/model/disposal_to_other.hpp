// Sections 13 to 16: disposal, transport, regulatory and other information.
#pragma once

#include "model/identification_composition.hpp"
#include "model/shared.hpp"

namespace veltrane::model {

// ---------------------------------------------------------------------------
// Section 13: disposal considerations.

struct DisposalConsiderations {
    // Every member is optional, so a record with none set is still valid. FullText is one string,
    // while both waste fields hold lists of texts.
    std::optional<std::string> FullText;
    std::optional<std::vector<std::string>> ProductWaste;
    std::optional<std::vector<std::string>> PackagingWaste;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// The Fields list names each of the four members once, in the order the struct declares them, and
// only FullText carries TextOrList. The struct itself lists no keys, so a new member needs a
// matching entry here.
template <>
struct Declare<DisposalConsiderations> {
    using S = DisposalConsiderations;
    // The record name is the struct's own name, spelt out as a string.
    static constexpr FixedString name = "DisposalConsiderations";
    using fields = Fields<F<"FullText", &S::FullText, TextOrList>, F<"ProductWaste", &S::ProductWaste>,
                          F<"PackagingWaste", &S::PackagingWaste>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// ---------------------------------------------------------------------------
// Section 14: transport information.

// One transport regulation of an international entry. "UnNo", "ProperShippingName"
// and "PackingGroup" are what the validator checks together.
struct TransportInformationInternationalRegulationsRegulationName {
    // All eight members are optional. UnNo and PackingGroup are held as text, not numbers, so no
    // numeric form is checked by this declaration.
    std::optional<std::string> TransportationType;
    std::optional<std::string> FullText;
    std::optional<std::string> UnNo;
    std::optional<std::string> ProperShippingName;
    std::optional<std::string> DangerReleasingSubstance;
    std::optional<std::string> PackingGroup;
    std::optional<std::string> SubsidiaryRisk;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// Of the eight entries only FullText carries TextOrList, and the entries follow the struct's
// order.
template <>
struct Declare<TransportInformationInternationalRegulationsRegulationName> {
    using S = TransportInformationInternationalRegulationsRegulationName;
    static constexpr FixedString name = "TransportInformationInternationalRegulationsRegulationName";
    using fields = Fields<F<"TransportationType", &S::TransportationType>, F<"FullText", &S::FullText, TextOrList>,
                          F<"UnNo", &S::UnNo>, F<"ProperShippingName", &S::ProperShippingName>,
                          F<"DangerReleasingSubstance", &S::DangerReleasingSubstance>,
                          F<"PackingGroup", &S::PackingGroup>, F<"SubsidiaryRisk", &S::SubsidiaryRisk>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// One entry of international regulations; "RegulationName" holds records here, not a name.
struct TransportInformationInternationalRegulations {
    // May be absent or hold any number of regulation records, including none.
    std::optional<std::vector<TransportInformationInternationalRegulationsRegulationName>> RegulationName;
    std::optional<std::string> MarinePollutant;
    std::optional<std::string> TransportInBulkSubstanceName;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<TransportInformationInternationalRegulations> {
    using S = TransportInformationInternationalRegulations;
    static constexpr FixedString name = "TransportInformationInternationalRegulations";
    using fields = Fields<F<"RegulationName", &S::RegulationName>, F<"MarinePollutant", &S::MarinePollutant>,
                          F<"TransportInBulkSubstanceName", &S::TransportInBulkSubstanceName>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// Shares TransportationType, FullText and AdditionalInfo with the regulation record above but adds
// LegislationName and Erg, all optional strings.
struct TransportInformationDomesticRegulations {
    std::optional<std::string> TransportationType;
    std::optional<std::string> LegislationName;
    std::optional<std::string> FullText;
    std::optional<std::string> Erg;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// FullText again carries TextOrList, like the other string-valued FullText fields in this section.
template <>
struct Declare<TransportInformationDomesticRegulations> {
    using S = TransportInformationDomesticRegulations;
    static constexpr FixedString name = "TransportInformationDomesticRegulations";
    using fields = Fields<F<"TransportationType", &S::TransportationType>, F<"LegislationName", &S::LegislationName>,
                          F<"FullText", &S::FullText, TextOrList>, F<"Erg", &S::Erg>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// A special precaution for the user and a special provision share one shape;
// here "FullText" is a list of texts.
template <FixedString Name>
struct TransportSpecialEntry {
    // The Name parameter is not used by any member; it only makes the two aliases below distinct
    // types with one layout.
    std::optional<std::string> TransportationType;
    std::optional<std::vector<std::string>> FullText;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// A partial specialisation covering every Name. Its name is the template argument, so each alias
// reports its own string. Here FullText, a list, carries ListOrText, while the string-valued
// FullText fields elsewhere carry TextOrList.
template <FixedString Name>
struct Declare<TransportSpecialEntry<Name>> {
    using S = TransportSpecialEntry<Name>;
    static constexpr FixedString name = Name;
    using fields = Fields<F<"TransportationType", &S::TransportationType>, F<"FullText", &S::FullText, ListOrText>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};
using TransportInformationSpecialPrecautionUser = TransportSpecialEntry<"TransportInformationSpecialPrecautionUser">;
using TransportInformationSpecialProvisions = TransportSpecialEntry<"TransportInformationSpecialProvisions">;

// "AccidentalReleaseMeasures" is a plain text here, unrelated to section 6.
struct TransportInformation {
    // The four lists and the two plain fields are optional independently, so any mix may be
    // present.
    std::optional<std::vector<TransportInformationInternationalRegulations>> InternationalRegulations;
    std::optional<std::vector<TransportInformationDomesticRegulations>> DomesticRegulations;
    std::optional<std::vector<TransportInformationSpecialPrecautionUser>> SpecialPrecautionUser;
    std::optional<std::vector<TransportInformationSpecialProvisions>> SpecialProvisions;
    std::optional<std::string> AccidentalReleaseMeasures;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<TransportInformation> {
    using S = TransportInformation;
    static constexpr FixedString name = "TransportInformation";
    using fields = Fields<F<"InternationalRegulations", &S::InternationalRegulations>,
                          F<"DomesticRegulations", &S::DomesticRegulations>,
                          F<"SpecialPrecautionUser", &S::SpecialPrecautionUser>,
                          F<"SpecialProvisions", &S::SpecialProvisions>,
                          F<"AccidentalReleaseMeasures", &S::AccidentalReleaseMeasures>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// ---------------------------------------------------------------------------
// Section 15: regulatory information. No field of these records is lenient;
// the compact text of the whole section is what the validator searches for law names.

// The concentration of a regulated substance: the section 15 wrappers are twins
// of the section 3 ones and share their shape.
using RegulatoryInformationPRTRLawCompositionConcentration =
    ConcentrationRecord<"RegulatoryInformationPRTRLawCompositionConcentration">;
using RegulatoryInformationPDSCACompositionConcentration =
    ConcentrationRecord<"RegulatoryInformationPDSCACompositionConcentration">;
using RegulatoryInformationISHAISHAregulationCompositionConcentration =
    ConcentrationRecord<"RegulatoryInformationISHAISHAregulationCompositionConcentration">;
using RegulatoryInformationOtherLegislationLegislationRegulationsCompositionConcentration =
    ConcentrationRecord<"RegulatoryInformationOtherLegislationLegislationRegulationsCompositionConcentration">;

// One substance under the PRTR Law: "Classification" then "JPSNo".
struct RegulatoryInformationPRTRLawComposition {
    // isApplicable is an optional bool, so absent, true and false are three distinct states. The
    // Fields list keeps the struct order, with Classification before JPSNo.
    std::optional<model::SubstanceIdentifiers> SubstanceIdentifiers;
    std::optional<std::string> Classification;
    std::optional<std::string> JPSNo;
    std::optional<bool> isApplicable;
    std::optional<std::string> ImplementationDate;
    std::optional<RegulatoryInformationPRTRLawCompositionConcentration> Concentration;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// Seven entries, one per member, with no lenient markers, as the section heading states.
template <>
struct Declare<RegulatoryInformationPRTRLawComposition> {
    using S = RegulatoryInformationPRTRLawComposition;
    static constexpr FixedString name = "RegulatoryInformationPRTRLawComposition";
    using fields = Fields<F<"SubstanceIdentifiers", &S::SubstanceIdentifiers>,
                          F<"Classification", &S::Classification>, F<"JPSNo", &S::JPSNo>,
                          F<"isApplicable", &S::isApplicable>, F<"ImplementationDate", &S::ImplementationDate>,
                          F<"Concentration", &S::Concentration>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// One substance under the PDSCA: "RegulationName" then "Classification", no "JPSNo".
struct RegulatoryInformationPDSCAComposition {
    // Same shape as the PRTR Law entry except for RegulationName in place of JPSNo, placed before
    // Classification in both the struct and Fields.
    std::optional<model::SubstanceIdentifiers> SubstanceIdentifiers;
    std::optional<std::string> RegulationName;
    std::optional<std::string> Classification;
    std::optional<bool> isApplicable;
    std::optional<std::string> ImplementationDate;
    std::optional<RegulatoryInformationPDSCACompositionConcentration> Concentration;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<RegulatoryInformationPDSCAComposition> {
    using S = RegulatoryInformationPDSCAComposition;
    static constexpr FixedString name = "RegulatoryInformationPDSCAComposition";
    using fields = Fields<F<"SubstanceIdentifiers", &S::SubstanceIdentifiers>,
                          F<"RegulationName", &S::RegulationName>, F<"Classification", &S::Classification>,
                          F<"isApplicable", &S::isApplicable>, F<"ImplementationDate", &S::ImplementationDate>,
                          F<"Concentration", &S::Concentration>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// The substances under one law; the PRTR Law and PDSCA records differ in name and entry type.
template <FixedString Name, class Entry>
struct LawSubstances {
    // Entry is the element type of Composition. Name only sets the declared name, so the two
    // aliases below stay separate types.
    std::optional<std::vector<Entry>> Composition;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// A partial specialisation for every Name and Entry pair; name comes from the template argument.
template <FixedString Name, class Entry>
struct Declare<LawSubstances<Name, Entry>> {
    using S = LawSubstances<Name, Entry>;
    static constexpr FixedString name = Name;
    using fields = Fields<F<"Composition", &S::Composition>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};
using RegulatoryInformationPRTRLaw =
    LawSubstances<"RegulatoryInformationPRTRLaw", RegulatoryInformationPRTRLawComposition>;
using RegulatoryInformationPDSCA = LawSubstances<"RegulatoryInformationPDSCA", RegulatoryInformationPDSCAComposition>;

// One substance named by a regulation (ISHA and other legislation alike).
template <FixedString Name, class Conc>
struct RegulatedSubstance {
    // The PRTR Law entry minus JPSNo. Conc gives the ISHA and other-legislation uses their own
    // concentration record types.
    std::optional<model::SubstanceIdentifiers> SubstanceIdentifiers;
    std::optional<std::string> Classification;
    std::optional<bool> isApplicable;
    std::optional<std::string> ImplementationDate;
    std::optional<Conc> Concentration;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// Six entries in member order; name is the Name argument, so each alias keeps its own string.
template <FixedString Name, class Conc>
struct Declare<RegulatedSubstance<Name, Conc>> {
    using S = RegulatedSubstance<Name, Conc>;
    static constexpr FixedString name = Name;
    using fields = Fields<F<"SubstanceIdentifiers", &S::SubstanceIdentifiers>,
                          F<"Classification", &S::Classification>, F<"isApplicable", &S::isApplicable>,
                          F<"ImplementationDate", &S::ImplementationDate>, F<"Concentration", &S::Concentration>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};
using RegulatoryInformationISHAISHAregulationComposition =
    RegulatedSubstance<"RegulatoryInformationISHAISHAregulationComposition",
                       RegulatoryInformationISHAISHAregulationCompositionConcentration>;
using RegulatoryInformationOtherLegislationLegislationRegulationsComposition =
    RegulatedSubstance<"RegulatoryInformationOtherLegislationLegislationRegulationsComposition",
                       RegulatoryInformationOtherLegislationLegislationRegulationsCompositionConcentration>;

// One regulation by name with the substances it names (ISHA and other legislation alike).
template <FixedString Name, class Entry>
struct LawRegulation {
    // RegulationName here is a plain string, unlike the transport field of the same key, which
    // holds records.
    std::optional<std::string> RegulationName;
    std::optional<std::vector<Entry>> Composition;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// Three entries, with name taken from the template argument.
template <FixedString Name, class Entry>
struct Declare<LawRegulation<Name, Entry>> {
    using S = LawRegulation<Name, Entry>;
    static constexpr FixedString name = Name;
    using fields = Fields<F<"RegulationName", &S::RegulationName>, F<"Composition", &S::Composition>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};
using RegulatoryInformationISHAISHAregulation =
    LawRegulation<"RegulatoryInformationISHAISHAregulation", RegulatoryInformationISHAISHAregulationComposition>;
using RegulatoryInformationOtherLegislationLegislationRegulations =
    LawRegulation<"RegulatoryInformationOtherLegislationLegislationRegulations",
                  RegulatoryInformationOtherLegislationLegislationRegulationsComposition>;

// The Industrial Safety and Health Act part ("ISHAregulation" with a small r).
struct RegulatoryInformationISHA {
    // The Fields entry below uses the same spelling as the member. The key differs from
    // RegulationName, which appears inside each nested record.
    std::optional<std::vector<RegulatoryInformationISHAISHAregulation>> ISHAregulation;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<RegulatoryInformationISHA> {
    using S = RegulatoryInformationISHA;
    static constexpr FixedString name = "RegulatoryInformationISHA";
    using fields = Fields<F<"ISHAregulation", &S::ISHAregulation>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// One further law with its regulations; it has no free text of its own.
struct RegulatoryInformationOtherLegislationLegislation {
    std::optional<std::string> LegislationName;
    std::optional<std::vector<RegulatoryInformationOtherLegislationLegislationRegulations>> Regulations;
};
// Two entries, matching the two members.
template <>
struct Declare<RegulatoryInformationOtherLegislationLegislation> {
    using S = RegulatoryInformationOtherLegislationLegislation;
    static constexpr FixedString name = "RegulatoryInformationOtherLegislationLegislation";
    using fields = Fields<F<"LegislationName", &S::LegislationName>, F<"Regulations", &S::Regulations>>;
};

// Holds any number of legislation records plus optional extra information.
struct RegulatoryInformationOtherLegislation {
    std::optional<std::vector<RegulatoryInformationOtherLegislationLegislation>> Legislation;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<RegulatoryInformationOtherLegislation> {
    using S = RegulatoryInformationOtherLegislation;
    static constexpr FixedString name = "RegulatoryInformationOtherLegislation";
    using fields = Fields<F<"Legislation", &S::Legislation>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// The four law parts are each optional and appear in the same order, PRTRLaw, ISHA, PDSCA,
// OtherLegislation, in the struct and in Fields.
struct RegulatoryInformation {
    std::optional<RegulatoryInformationPRTRLaw> PRTRLaw;
    std::optional<RegulatoryInformationISHA> ISHA;
    std::optional<RegulatoryInformationPDSCA> PDSCA;
    std::optional<RegulatoryInformationOtherLegislation> OtherLegislation;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<RegulatoryInformation> {
    using S = RegulatoryInformation;
    static constexpr FixedString name = "RegulatoryInformation";
    using fields = Fields<F<"PRTRLaw", &S::PRTRLaw>, F<"ISHA", &S::ISHA>, F<"PDSCA", &S::PDSCA>,
                          F<"OtherLegislation", &S::OtherLegislation>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// ---------------------------------------------------------------------------
// Section 16: other information. The disclaimer's key is spelt "Desclaimer".

struct OtherInformationRevisionInformation {
    // LastUpdateDate is kept as text; this declaration checks no date format.
    std::optional<std::string> LastUpdateDate;
    std::optional<std::string> FullText;
};
// Only FullText carries TextOrList, as with the other string-valued FullText fields.
template <>
struct Declare<OtherInformationRevisionInformation> {
    using S = OtherInformationRevisionInformation;
    static constexpr FixedString name = "OtherInformationRevisionInformation";
    using fields = Fields<F<"LastUpdateDate", &S::LastUpdateDate>, F<"FullText", &S::FullText, TextOrList>>;
};

// The member and its key string in Fields share the "Desclaimer" spelling, so both must change
// together if either does.
struct OtherInformation {
    std::optional<std::string> RelatedDocuments;
    // Each entry pairs an update date with its text, and the list may hold any number of entries.
    std::optional<std::vector<OtherInformationRevisionInformation>> RevisionInformation;
    std::optional<std::string> Desclaimer;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<OtherInformation> {
    using S = OtherInformation;
    static constexpr FixedString name = "OtherInformation";
    using fields = Fields<F<"RelatedDocuments", &S::RelatedDocuments>,
                          F<"RevisionInformation", &S::RevisionInformation>, F<"Desclaimer", &S::Desclaimer>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

using DisposalToOtherTypes =
    TypeList<DisposalConsiderations, TransportInformation, TransportInformationInternationalRegulations,
             TransportInformationInternationalRegulationsRegulationName, TransportInformationDomesticRegulations,
             TransportInformationSpecialPrecautionUser, TransportInformationSpecialProvisions, RegulatoryInformation,
             RegulatoryInformationPRTRLaw, RegulatoryInformationPRTRLawComposition,
             RegulatoryInformationPRTRLawCompositionConcentration, RegulatoryInformationPDSCA,
             RegulatoryInformationPDSCAComposition, RegulatoryInformationPDSCACompositionConcentration,
             RegulatoryInformationISHA, RegulatoryInformationISHAISHAregulation,
             RegulatoryInformationISHAISHAregulationComposition,
             RegulatoryInformationISHAISHAregulationCompositionConcentration, RegulatoryInformationOtherLegislation,
             RegulatoryInformationOtherLegislationLegislation,
             RegulatoryInformationOtherLegislationLegislationRegulations,
             RegulatoryInformationOtherLegislationLegislationRegulationsComposition,
             RegulatoryInformationOtherLegislationLegislationRegulationsCompositionConcentration, OtherInformation,
             OtherInformationRevisionInformation>;

}  // namespace veltrane::model
