// Section 11: toxicological information, a list of entries each holding the
// assessments of the GHS health hazard classes.
#pragma once

#include "model/shared.hpp"

namespace veltrane::model {

// The details of one toxicity test. The keys keep the schema's spellings
// ("TestGuidline", "Dose/Concentration"); the dose is a number whose unit is
// the separate text "Unit".
struct ToxicityTestInfo {
    // Every member is a std::optional, so a record may hold any subset of these details, including
    // none at all; readers must test each member before using it.
    std::optional<std::string> Method;
    std::optional<std::string> TestGuidline;
    std::optional<std::string> GLP;
    std::optional<std::string> Species;
    std::optional<std::string> Gender;
    std::optional<std::string> TestDuration;
    std::optional<std::string> ExposureTime;
    std::optional<std::string> ExposureFrequency;
    // A slash cannot appear in a C++ identifier, so the member uses an underscore. Only the key
    // "Dose/Concentration" in the fields list below ties this member to the schema spelling.
    // Renaming either side alone breaks that link.
    std::optional<double> Dose_Concentration;
    std::optional<std::string> Unit;
    std::optional<std::string> Result;
    std::optional<std::string> TestReference;
    // The type is written as model::AdditionalInfo because the member has the same name. Once the
    // member is declared, the unqualified name inside the struct means the member and no longer
    // the type, and the qualification keeps naming the type.
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// Each F entry pairs a schema key with a pointer to the member that holds it. The entries follow
// the schema's order, and the section comments treat that order as meaningful (see the array form
// of the acute toxicity result), so moving an entry is not a neutral change.
template <>
struct Declare<ToxicityTestInfo> {
    using S = ToxicityTestInfo;
    // The name is a FixedString, a compile-time string, so it can serve as a constant here and as
    // a template argument in the shapes below.
    static constexpr FixedString name = "ToxicityTestInfo";
    using fields = Fields<F<"Method", &S::Method>, F<"TestGuidline", &S::TestGuidline>, F<"GLP", &S::GLP>,
                          F<"Species", &S::Species>, F<"Gender", &S::Gender>, F<"TestDuration", &S::TestDuration>,
                          F<"ExposureTime", &S::ExposureTime>, F<"ExposureFrequency", &S::ExposureFrequency>,
                          F<"Dose/Concentration", &S::Dose_Concentration>, F<"Unit", &S::Unit>,
                          F<"Result", &S::Result>, F<"TestReference", &S::TestReference>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// ---------------------------------------------------------------------------
// Shapes shared by several assessments; twins differ only by name and by the
// type of their results.

// A hazard class: category, rationale, results of type R, free text. Also the
// shape of the aquatic toxicity records of section 12.
template <FixedString Name, class R>
struct HazardClassAssessment {
    // None of the members uses Name. Name exists only to give each instantiation a type of its
    // own, which Declare then reports as its name. For example, SkinCorrosionIrritation and
    // EyeDamageOrIrritation share this layout but stay distinct types, and each keeps its own
    // name.
    std::optional<std::string> Category;
    std::optional<std::string> Rationale;
    // An empty optional and an optional that holds an empty vector are two different states. Code
    // that reads or writes Result has to keep them apart.
    std::optional<std::vector<R>> Result;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
// This partial specialisation covers every HazardClassAssessment instantiation at once. It takes
// the type's name from the Name argument and not from a literal, so the aliases below never need
// their own Declare.
template <FixedString Name, class R>
struct Declare<HazardClassAssessment<Name, R>> {
    using S = HazardClassAssessment<Name, R>;
    static constexpr FixedString name = Name;
    using fields = Fields<F<"Category", &S::Category>, F<"Rationale", &S::Rationale>, F<"Result", &S::Result>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// One result: the test behind it, statements of human experience, free text.
template <FixedString Name>
struct TestResult {
    // The member name keeps the schema's lower-case spelling "toxicityTestInfo", matching its key,
    // even though the type it holds is capitalised.
    std::optional<model::ToxicityTestInfo> toxicityTestInfo;
    // Human experience is a list of separate statements, not a single text, so each statement is
    // its own element.
    std::optional<std::vector<std::string>> HumanExperience;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <FixedString Name>
struct Declare<TestResult<Name>> {
    using S = TestResult<Name>;
    static constexpr FixedString name = Name;
    using fields = Fields<F<"toxicityTestInfo", &S::toxicityTestInfo>, F<"HumanExperience", &S::HumanExperience>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

using ToxicologicalInformationSkinCorrosionIrritationResult =
    TestResult<"ToxicologicalInformationSkinCorrosionIrritationResult">;
using ToxicologicalInformationEyeDamageOrIrritationResult =
    TestResult<"ToxicologicalInformationEyeDamageOrIrritationResult">;
using ToxicologicalInformationRespiratorySensitisationResult =
    TestResult<"ToxicologicalInformationRespiratorySensitisationResult">;
using ToxicologicalInformationSkinSensitisationResult = TestResult<"ToxicologicalInformationSkinSensitisationResult">;
using ToxicologicalInformationCarcinogenicityResult = TestResult<"ToxicologicalInformationCarcinogenicityResult">;
using ToxicologicalInformationReproductiveToxicityResult =
    TestResult<"ToxicologicalInformationReproductiveToxicityResult">;

// A germ cell mutagenicity result names the species before the test.
struct ToxicologicalInformationGermCellMutagenicityResult {
    // Species comes first and there is no HumanExperience, so this layout differs from TestResult
    // and cannot be one of its aliases. It is written out with its own Declare instead.
    std::optional<std::string> Species;
    std::optional<model::ToxicityTestInfo> toxicityTestInfo;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<ToxicologicalInformationGermCellMutagenicityResult> {
    using S = ToxicologicalInformationGermCellMutagenicityResult;
    static constexpr FixedString name = "ToxicologicalInformationGermCellMutagenicityResult";
    using fields = Fields<F<"Species", &S::Species>, F<"toxicityTestInfo", &S::toxicityTestInfo>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// An aspiration hazard result carries the viscosity as a number, with its unit.
struct ToxicologicalInformationAspirationHazardResult {
    std::optional<std::vector<std::string>> HumanExperience;
    // Like the dose in ToxicityTestInfo, the viscosity is stored as a bare number. Its unit lives
    // only in the neighbouring Unit text, and nothing here converts or checks the two together.
    std::optional<double> DynamicViscosity;
    std::optional<std::string> Unit;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<ToxicologicalInformationAspirationHazardResult> {
    using S = ToxicologicalInformationAspirationHazardResult;
    static constexpr FixedString name = "ToxicologicalInformationAspirationHazardResult";
    using fields = Fields<F<"HumanExperience", &S::HumanExperience>, F<"DynamicViscosity", &S::DynamicViscosity>,
                          F<"Unit", &S::Unit>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

using ToxicologicalInformationSkinCorrosionIrritation =
    HazardClassAssessment<"ToxicologicalInformationSkinCorrosionIrritation",
                          ToxicologicalInformationSkinCorrosionIrritationResult>;
using ToxicologicalInformationEyeDamageOrIrritation =
    HazardClassAssessment<"ToxicologicalInformationEyeDamageOrIrritation",
                          ToxicologicalInformationEyeDamageOrIrritationResult>;
using ToxicologicalInformationRespiratorySensitisation =
    HazardClassAssessment<"ToxicologicalInformationRespiratorySensitisation",
                          ToxicologicalInformationRespiratorySensitisationResult>;
using ToxicologicalInformationSkinSensitisation =
    HazardClassAssessment<"ToxicologicalInformationSkinSensitisation", ToxicologicalInformationSkinSensitisationResult>;
using ToxicologicalInformationGermCellMutagenicity =
    HazardClassAssessment<"ToxicologicalInformationGermCellMutagenicity",
                          ToxicologicalInformationGermCellMutagenicityResult>;
using ToxicologicalInformationAspirationHazard =
    HazardClassAssessment<"ToxicologicalInformationAspirationHazard", ToxicologicalInformationAspirationHazardResult>;

// ---------------------------------------------------------------------------
// Acute toxicity, by exposure route, with acute toxicity estimates.

struct ToxicologicalInformationAcuteToxicityExposureRouteResultAte {
    // AteTypes is free text naming the kind of estimate. The numeric value, with its unit and
    // qualifier, sits in the next member.
    std::optional<std::string> AteTypes;
    // The member has the same name as its type, so the type is qualified with model:: for the same
    // reason as AdditionalInfo.
    std::optional<model::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
};
template <>
struct Declare<ToxicologicalInformationAcuteToxicityExposureRouteResultAte> {
    using S = ToxicologicalInformationAcuteToxicityExposureRouteResultAte;
    static constexpr FixedString name = "ToxicologicalInformationAcuteToxicityExposureRouteResultAte";
    using fields = Fields<F<"AteTypes", &S::AteTypes>,
                          F<"NumericRangeWithUnitAndQualifier", &S::NumericRangeWithUnitAndQualifier>>;
};

// Unlike the other results, "Ate" stands second, so the array form has four elements.
struct ToxicologicalInformationAcuteToxicityExposureRouteResult {
    std::optional<model::ToxicityTestInfo> toxicityTestInfo;
    // A single result may carry several estimates, for example one per type of estimate, so Ate is
    // a list.
    std::optional<std::vector<ToxicologicalInformationAcuteToxicityExposureRouteResultAte>> Ate;
    std::optional<std::vector<std::string>> HumanExperience;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<ToxicologicalInformationAcuteToxicityExposureRouteResult> {
    using S = ToxicologicalInformationAcuteToxicityExposureRouteResult;
    static constexpr FixedString name = "ToxicologicalInformationAcuteToxicityExposureRouteResult";
    using fields = Fields<F<"toxicityTestInfo", &S::toxicityTestInfo>, F<"Ate", &S::Ate>,
                          F<"HumanExperience", &S::HumanExperience>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// This is the hazard-class shape with an ExposureRouteName placed before Category. That extra
// leading member is why HazardClassAssessment is not reused here.
struct ToxicologicalInformationAcuteToxicityExposureRoute {
    std::optional<std::string> ExposureRouteName;
    std::optional<std::string> Category;
    std::optional<std::string> Rationale;
    std::optional<std::vector<ToxicologicalInformationAcuteToxicityExposureRouteResult>> Result;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<ToxicologicalInformationAcuteToxicityExposureRoute> {
    using S = ToxicologicalInformationAcuteToxicityExposureRoute;
    static constexpr FixedString name = "ToxicologicalInformationAcuteToxicityExposureRoute";
    using fields = Fields<F<"ExposureRouteName", &S::ExposureRouteName>, F<"Category", &S::Category>,
                          F<"Rationale", &S::Rationale>, F<"Result", &S::Result>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

struct ToxicologicalInformationAcuteToxicity {
    // Acute toxicity has no Category or Rationale of its own. Each exposure route in this list
    // carries its own category and results.
    std::optional<std::vector<ToxicologicalInformationAcuteToxicityExposureRoute>> ExposureRoute;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<ToxicologicalInformationAcuteToxicity> {
    using S = ToxicologicalInformationAcuteToxicity;
    static constexpr FixedString name = "ToxicologicalInformationAcuteToxicity";
    using fields = Fields<F<"ExposureRoute", &S::ExposureRoute>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// ---------------------------------------------------------------------------
// Carcinogenicity and reproductive toxicity.

// "AdditionalInfo" stands third, before "ExplanatoryNotes".
struct ToxicologicalInformationCarcinogenicityEvaluationOrganization {
    // An organisation name together with its evaluation, as free text. Several organisations may
    // be listed under one carcinogenicity assessment.
    std::optional<std::string> OrganizationName;
    std::optional<std::string> EvaluationResults;
    std::optional<model::AdditionalInfo> AdditionalInfo;
    std::optional<std::string> ExplanatoryNotes;
};
template <>
struct Declare<ToxicologicalInformationCarcinogenicityEvaluationOrganization> {
    using S = ToxicologicalInformationCarcinogenicityEvaluationOrganization;
    static constexpr FixedString name = "ToxicologicalInformationCarcinogenicityEvaluationOrganization";
    using fields = Fields<F<"OrganizationName", &S::OrganizationName>, F<"EvaluationResults", &S::EvaluationResults>,
                          F<"AdditionalInfo", &S::AdditionalInfo>, F<"ExplanatoryNotes", &S::ExplanatoryNotes>>;
};

// EvaluationOrganization sits between Rationale and Result. Because of that, the generic
// hazard-class shape does not fit this class, even though its results reuse the TestResult alias.
struct ToxicologicalInformationCarcinogenicity {
    std::optional<std::string> Category;
    std::optional<std::string> Rationale;
    std::optional<std::vector<ToxicologicalInformationCarcinogenicityEvaluationOrganization>> EvaluationOrganization;
    std::optional<std::vector<ToxicologicalInformationCarcinogenicityResult>> Result;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<ToxicologicalInformationCarcinogenicity> {
    using S = ToxicologicalInformationCarcinogenicity;
    static constexpr FixedString name = "ToxicologicalInformationCarcinogenicity";
    using fields = Fields<F<"Category", &S::Category>, F<"Rationale", &S::Rationale>,
                          F<"EvaluationOrganization", &S::EvaluationOrganization>, F<"Result", &S::Result>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// Three free texts (reproductive effects, developmental effects and lactation) sit between
// Rationale and Result. This keeps the class outside the generic hazard-class shape.
struct ToxicologicalInformationReproductiveToxicity {
    std::optional<std::string> Category;
    std::optional<std::string> Rationale;
    std::optional<std::string> ReproductiveEffects;
    std::optional<std::string> DevelopmentalEffects;
    std::optional<std::string> Lactation;
    std::optional<std::vector<ToxicologicalInformationReproductiveToxicityResult>> Result;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <>
struct Declare<ToxicologicalInformationReproductiveToxicity> {
    using S = ToxicologicalInformationReproductiveToxicity;
    static constexpr FixedString name = "ToxicologicalInformationReproductiveToxicity";
    using fields = Fields<F<"Category", &S::Category>, F<"Rationale", &S::Rationale>,
                          F<"ReproductiveEffects", &S::ReproductiveEffects>,
                          F<"DevelopmentalEffects", &S::DevelopmentalEffects>, F<"Lactation", &S::Lactation>,
                          F<"Result", &S::Result>, F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// ---------------------------------------------------------------------------
// Specific target organ toxicity; the single (SE) and repeated (RE) exposure
// families are twins.

// One observation: a dose with its unit, the organ, a lenient free text and
// the evaluation.
template <FixedString Name>
struct TargetOrganObservation {
    // The dose here uses the same split as in ToxicityTestInfo: an underscore member bound to the
    // key "Dose/Concentration", with the unit held as separate text.
    std::optional<double> Dose_Concentration;
    std::optional<std::string> Unit;
    std::optional<std::string> OrganAffected;
    std::optional<std::string> FullText;
    std::optional<std::string> ResultEvaluation;
};
// FullText is the only entry in this file that passes a third argument, TextOrList, to F. That
// argument is where its handling departs from the other text fields.
template <FixedString Name>
struct Declare<TargetOrganObservation<Name>> {
    using S = TargetOrganObservation<Name>;
    static constexpr FixedString name = Name;
    using fields = Fields<F<"Dose/Concentration", &S::Dose_Concentration>, F<"Unit", &S::Unit>,
                          F<"OrganAffected", &S::OrganAffected>, F<"FullText", &S::FullText, TextOrList>,
                          F<"ResultEvaluation", &S::ResultEvaluation>>;
};

// D is the observation type. The SE and RE families each pass their own observation alias, so
// their whole chain of types (observation, result and assessment) stays distinct, and each level
// reports its own name.
template <FixedString Name, class D>
struct TargetOrganResult {
    std::optional<model::ToxicityTestInfo> toxicityTestInfo;
    // The key STOTData is kept as the member name, and it holds a list of observations of type D.
    std::optional<std::vector<D>> STOTData;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <FixedString Name, class D>
struct Declare<TargetOrganResult<Name, D>> {
    using S = TargetOrganResult<Name, D>;
    static constexpr FixedString name = Name;
    using fields = Fields<F<"toxicityTestInfo", &S::toxicityTestInfo>, F<"STOTData", &S::STOTData>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

// TargetOrgan, a list of organ names, sits between Category and Rationale. That position is why
// this template exists alongside HazardClassAssessment instead of reusing it.
template <FixedString Name, class R>
struct TargetOrganAssessment {
    std::optional<std::string> Category;
    // This is a list of plain texts, separate from the OrganAffected text in each observation, so
    // nothing keeps the two consistent.
    std::optional<std::vector<std::string>> TargetOrgan;
    std::optional<std::string> Rationale;
    std::optional<std::vector<R>> Result;
    std::optional<model::AdditionalInfo> AdditionalInfo;
};
template <FixedString Name, class R>
struct Declare<TargetOrganAssessment<Name, R>> {
    using S = TargetOrganAssessment<Name, R>;
    static constexpr FixedString name = Name;
    using fields = Fields<F<"Category", &S::Category>, F<"TargetOrgan", &S::TargetOrgan>,
                          F<"Rationale", &S::Rationale>, F<"Result", &S::Result>,
                          F<"AdditionalInfo", &S::AdditionalInfo>>;
};

using ToxicologicalInformationSpecificTargetOrganSEResultSTOTData =
    TargetOrganObservation<"ToxicologicalInformationSpecificTargetOrganSEResultSTOTData">;
using ToxicologicalInformationSpecificTargetOrganREResultSTOTData =
    TargetOrganObservation<"ToxicologicalInformationSpecificTargetOrganREResultSTOTData">;
using ToxicologicalInformationSpecificTargetOrganSEResult =
    TargetOrganResult<"ToxicologicalInformationSpecificTargetOrganSEResult",
                      ToxicologicalInformationSpecificTargetOrganSEResultSTOTData>;
using ToxicologicalInformationSpecificTargetOrganREResult =
    TargetOrganResult<"ToxicologicalInformationSpecificTargetOrganREResult",
                      ToxicologicalInformationSpecificTargetOrganREResultSTOTData>;
using ToxicologicalInformationSpecificTargetOrganSE =
    TargetOrganAssessment<"ToxicologicalInformationSpecificTargetOrganSE",
                          ToxicologicalInformationSpecificTargetOrganSEResult>;
using ToxicologicalInformationSpecificTargetOrganRE =
    TargetOrganAssessment<"ToxicologicalInformationSpecificTargetOrganRE",
                          ToxicologicalInformationSpecificTargetOrganREResult>;

// ---------------------------------------------------------------------------
// One entry of section 11. It has no AdditionalInfo: its free text is the
// single text "AdditionalToxicologicalInformation".
struct ToxicologicalInformation {
    // The composition type and the substance identifiers say which substance or mixture this entry
    // describes. Section 11 is a list of such entries.
    std::optional<std::string> CompositionType;
    // The type is qualified with model:: because the member shares its name, as with
    // AdditionalInfo.
    std::optional<model::SubstanceIdentifiers> SubstanceIdentifiers;
    // Each hazard class is optional and independent of the others, so an entry may assess any
    // subset of them.
    std::optional<ToxicologicalInformationAcuteToxicity> AcuteToxicity;
    std::optional<ToxicologicalInformationSkinCorrosionIrritation> SkinCorrosionIrritation;
    std::optional<ToxicologicalInformationEyeDamageOrIrritation> EyeDamageOrIrritation;
    std::optional<ToxicologicalInformationRespiratorySensitisation> RespiratorySensitisation;
    std::optional<ToxicologicalInformationSkinSensitisation> SkinSensitisation;
    std::optional<ToxicologicalInformationGermCellMutagenicity> GermCellMutagenicity;
    std::optional<ToxicologicalInformationCarcinogenicity> Carcinogenicity;
    std::optional<ToxicologicalInformationReproductiveToxicity> ReproductiveToxicity;
    std::optional<ToxicologicalInformationSpecificTargetOrganSE> SpecificTargetOrganSE;
    std::optional<ToxicologicalInformationSpecificTargetOrganRE> SpecificTargetOrganRE;
    std::optional<ToxicologicalInformationAspirationHazard> AspirationHazard;
    // Plain text, unlike the AdditionalInfo records used at every lower level.
    std::optional<std::string> AdditionalToxicologicalInformation;
};
// Here every key is spelled exactly like its member, so the list can be checked by eye against the
// struct. It also follows the struct's member order.
template <>
struct Declare<ToxicologicalInformation> {
    using S = ToxicologicalInformation;
    // The name of the top-level entry type of section 11.
    static constexpr FixedString name = "ToxicologicalInformation";
    using fields = Fields<
        F<"CompositionType", &S::CompositionType>, F<"SubstanceIdentifiers", &S::SubstanceIdentifiers>,
        F<"AcuteToxicity", &S::AcuteToxicity>, F<"SkinCorrosionIrritation", &S::SkinCorrosionIrritation>,
        F<"EyeDamageOrIrritation", &S::EyeDamageOrIrritation>,
        F<"RespiratorySensitisation", &S::RespiratorySensitisation>, F<"SkinSensitisation", &S::SkinSensitisation>,
        F<"GermCellMutagenicity", &S::GermCellMutagenicity>, F<"Carcinogenicity", &S::Carcinogenicity>,
        F<"ReproductiveToxicity", &S::ReproductiveToxicity>, F<"SpecificTargetOrganSE", &S::SpecificTargetOrganSE>,
        F<"SpecificTargetOrganRE", &S::SpecificTargetOrganRE>, F<"AspirationHazard", &S::AspirationHazard>,
        F<"AdditionalToxicologicalInformation", &S::AdditionalToxicologicalInformation>>;
};

using ToxicologicalTypes = TypeList<
    ToxicityTestInfo, ToxicologicalInformation, ToxicologicalInformationAcuteToxicity,
    ToxicologicalInformationAcuteToxicityExposureRoute, ToxicologicalInformationAcuteToxicityExposureRouteResult,
    ToxicologicalInformationAcuteToxicityExposureRouteResultAte, ToxicologicalInformationAspirationHazard,
    ToxicologicalInformationAspirationHazardResult, ToxicologicalInformationCarcinogenicity,
    ToxicologicalInformationCarcinogenicityEvaluationOrganization, ToxicologicalInformationCarcinogenicityResult,
    ToxicologicalInformationEyeDamageOrIrritation, ToxicologicalInformationEyeDamageOrIrritationResult,
    ToxicologicalInformationGermCellMutagenicity, ToxicologicalInformationGermCellMutagenicityResult,
    ToxicologicalInformationReproductiveToxicity, ToxicologicalInformationReproductiveToxicityResult,
    ToxicologicalInformationRespiratorySensitisation, ToxicologicalInformationRespiratorySensitisationResult,
    ToxicologicalInformationSkinCorrosionIrritation, ToxicologicalInformationSkinCorrosionIrritationResult,
    ToxicologicalInformationSkinSensitisation, ToxicologicalInformationSkinSensitisationResult,
    ToxicologicalInformationSpecificTargetOrganRE, ToxicologicalInformationSpecificTargetOrganREResult,
    ToxicologicalInformationSpecificTargetOrganREResultSTOTData, ToxicologicalInformationSpecificTargetOrganSE,
    ToxicologicalInformationSpecificTargetOrganSEResult, ToxicologicalInformationSpecificTargetOrganSEResultSTOTData>;

}  // namespace veltrane::model
