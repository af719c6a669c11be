// Sections 13 to 16: disposal, transport, regulatory and other information.
// Golden documents catch misspelt keys and wrong kinds; the tables cover what
// sets these types apart: short array forms around lenient fields, the lenient
// texts, the schema's spellings, key-order precedence and the compact text of
// section 15 that the validator searches.
#include <gtest/gtest.h>

#include "json/printer.hpp"
#include "model/document.hpp"
#include "model_test_util.hpp"

using namespace model_test;
namespace vm = veltrane::model;

namespace {

// Each constant is a type name passed to vm::find_type and used as the type of a case; the same
// string appears verbatim inside the expected "expected struct ..." errors, so renaming a type
// changes both.
const char* const DISPOSAL = "DisposalConsiderations";
const char* const TRANSPORT = "TransportInformation";
const char* const INTL = "TransportInformationInternationalRegulations";
// REG is the element type of the RegulationName list inside INTL, as the null-element error in
// StrictFields shows.
const char* const REG = "TransportInformationInternationalRegulationsRegulationName";
// DOMESTIC, PRECAUTION and PROVISION are the element types of TransportInformation's
// DomesticRegulations, SpecialPrecautionUser and SpecialProvisions lists.
const char* const DOMESTIC = "TransportInformationDomesticRegulations";
const char* const PRECAUTION = "TransportInformationSpecialPrecautionUser";
const char* const PROVISION = "TransportInformationSpecialProvisions";
const char* const REGULATORY = "RegulatoryInformation";
const char* const PRTR = "RegulatoryInformationPRTRLaw";
// PRTR_SUB is the element type of PRTR's Composition list; PDSCA_SUB under PDSCA, ISHA_SUB under
// ISHA_REG and LAW_SUB under LAW_REG play the same role.
const char* const PRTR_SUB = "RegulatoryInformationPRTRLawComposition";
const char* const PDSCA = "RegulatoryInformationPDSCA";
const char* const PDSCA_SUB = "RegulatoryInformationPDSCAComposition";
const char* const ISHA = "RegulatoryInformationISHA";
// ISHA_REG is the element type of ISHA's ISHAregulation list.
const char* const ISHA_REG = "RegulatoryInformationISHAISHAregulation";
const char* const ISHA_SUB = "RegulatoryInformationISHAISHAregulationComposition";
// Each _CONC type holds the single field NumericRangeWithUnitAndQualifier, which is why its short
// array form has exactly one element.
const char* const ISHA_CONC = "RegulatoryInformationISHAISHAregulationCompositionConcentration";
const char* const OTHER_LAW = "RegulatoryInformationOtherLegislation";
// The other-legislation chain nests three lists: Legislation holds LAW records, each Regulations
// holds LAW_REG records and each Composition holds LAW_SUB records.
const char* const LAW = "RegulatoryInformationOtherLegislationLegislation";
const char* const LAW_REG = "RegulatoryInformationOtherLegislationLegislationRegulations";
const char* const LAW_SUB = "RegulatoryInformationOtherLegislationLegislationRegulationsComposition";
const char* const LAW_CONC = "RegulatoryInformationOtherLegislationLegislationRegulationsCompositionConcentration";
const char* const OTHER = "OtherInformation";
// REVISION is the element type of OtherInformation's RevisionInformation list; its short array
// form is LastUpdateDate then a lenient FullText.
const char* const REVISION = "OtherInformationRevisionInformation";

// Reads the input as the named type and writes it in compact form, returning either that text or
// the error text prefixed with "!". The expected strings of run_read_cases use the same
// convention, so one string can describe either outcome.
std::string compact_of(const char* type, const std::string& input) {
    auto r = vm::find_type(type)->write_compact(input);
    return r.ok() ? r.value() : "!" + r.error();
}

}  // namespace

// Each golden file is read and written back; a misspelt key or a wrong value kind anywhere in a
// section breaks the round trip without a table entry per field.
TEST(DisposalToOther, GoldenSections) {
    expect_golden_round_trip("golden/disposal.json");
    expect_golden_round_trip("golden/transport.json");
    expect_golden_round_trip("golden/regulatory.json");
    expect_golden_round_trip("golden/other_information.json");
}

// Short arrays name the first strict field without an element; a lenient field
// without one is absent, so the number can exceed the elements given.
TEST(DisposalToOther, ShortArrayForms) {
    // In DISPOSAL the positions are FullText, ProductWaste, PackagingWaste and AdditionalInfo, and
    // only FullText is lenient. So "[]" reports length 1, not 0: position 0 may be missing, and
    // ProductWaste at position 1 is the first strict field without an element. For the same reason
    // ["Sea"] as REG reports 2 and ["Road","消防法"] as DOMESTIC reports 3. A strict position holding
    // null reads as absent, but the position must be present. Extra elements fail as "trailing
    // characters" on the text route and as "fewer elements" in memory.
    run_read_cases({
        {DISPOSAL, "[]", Both, "!invalid length 1, expected struct DisposalConsiderations with 4 elements"},
        {DISPOSAL, R"(["a"])", Both, "!invalid length 1, expected struct DisposalConsiderations with 4 elements"},
        {DISPOSAL, R"(["a",["p"]])", Both, "!invalid length 2, expected struct DisposalConsiderations with 4 elements"},
        {DISPOSAL, R"(["a",["p"],["k"]])", Both,
         "!invalid length 3, expected struct DisposalConsiderations with 4 elements"},
        {DISPOSAL, R"([["a","b"],["p"],[""],{"ItemName":"i"}])", Both,
         R"({"AdditionalInfo":{"ItemName":"i"},"FullText":"a\nb","PackagingWaste":[""],"ProductWaste":["p"]})"},
        {DISPOSAL, R"(["a",null,null,null,null])", Memory, "!invalid length 5, expected fewer elements in array"},

        {REG, R"(["Sea"])", Both,
         "!invalid length 2, expected struct TransportInformationInternationalRegulationsRegulationName with 8 elements"},
        {REG, R"(["Sea","t"])", Both,
         "!invalid length 2, expected struct TransportInformationInternationalRegulationsRegulationName with 8 elements"},
        {REG, R"(["Sea","t","1170","ETHANOL","Ethanol","II","-"])", Both,
         "!invalid length 7, expected struct TransportInformationInternationalRegulationsRegulationName with 8 elements"},
        {REG, R"(["Sea",["t1","t2"],"1170","ETHANOL","Ethanol","II","-",null])", Both,
         R"({"DangerReleasingSubstance":"Ethanol","FullText":"t1\nt2","PackingGroup":"II","ProperShippingName":"ETHANOL","SubsidiaryRisk":"-","TransportationType":"Sea","UnNo":"1170"})"},
        {INTL, R"([[]])", Both, "!invalid length 1, expected struct TransportInformationInternationalRegulations with 4 elements"},
        {INTL, R"([[],"no","bulk"])", Both,
         "!invalid length 3, expected struct TransportInformationInternationalRegulations with 4 elements"},

        {DOMESTIC, R"(["Road"])", Both,
         "!invalid length 1, expected struct TransportInformationDomesticRegulations with 5 elements"},
        {DOMESTIC, R"(["Road","消防法"])", Both,
         "!invalid length 3, expected struct TransportInformationDomesticRegulations with 5 elements"},
        {DOMESTIC, R"(["Road","消防法","text"])", Both,
         "!invalid length 3, expected struct TransportInformationDomesticRegulations with 5 elements"},
        {DOMESTIC, R"(["Road","消防法","text","127"])", Both,
         "!invalid length 4, expected struct TransportInformationDomesticRegulations with 5 elements"},
        {DOMESTIC, R"(["Road","消防法",null,"127",null])", Both,
         R"({"Erg":"127","LegislationName":"消防法","TransportationType":"Road"})"},

        {PROVISION, R"(["Sea"])", Both,
         "!invalid length 2, expected struct TransportInformationSpecialProvisions with 3 elements"},
        {PROVISION, R"(["Sea",null])", Both,
         "!invalid length 2, expected struct TransportInformationSpecialProvisions with 3 elements"},
        {PROVISION, R"(["Sea",["SP 144"],null])", Both, R"({"FullText":["SP 144"],"TransportationType":"Sea"})"},
        {PROVISION, R"(["Sea",null,null,null])", Text, "!trailing characters"},
        {PROVISION, R"(["Sea",null,null,null])", Memory, "!invalid length 4, expected fewer elements in array"},
        {PRECAUTION, R"(["Road","x"])", Both,
         "!invalid length 2, expected struct TransportInformationSpecialPrecautionUser with 3 elements"},

        {TRANSPORT, R"([[],null,null,null,null,null])", Both, R"({"InternationalRegulations":[]})"},
        {TRANSPORT, R"([[],[],[],[],"x"])", Both, "!invalid length 5, expected struct TransportInformation with 6 elements"},

        {REGULATORY, "[null,null,null,null]", Both, "!invalid length 4, expected struct RegulatoryInformation with 5 elements"},
        {PRTR_SUB, R"([null,"A","B",true,"d",null])", Both,
         "!invalid length 6, expected struct RegulatoryInformationPRTRLawComposition with 7 elements"},
        {ISHA_SUB, R"([null,"A",true,"d",null])", Both,
         "!invalid length 5, expected struct RegulatoryInformationISHAISHAregulationComposition with 6 elements"},
        {ISHA_SUB, R"([null,"A",true,"d",null,null,null])", Text, "!trailing characters"},
        {ISHA_SUB, R"([null,"A",true,"d",null,null,null])", Memory, "!invalid length 7, expected fewer elements in array"},
        {LAW_SUB, R"([null,"A",true,"d",null])", Both,
         "!invalid length 5, expected struct RegulatoryInformationOtherLegislationLegislationRegulationsComposition with 6 elements"},
        {ISHA_CONC, "[]", Both,
         "!invalid length 0, expected struct RegulatoryInformationISHAISHAregulationCompositionConcentration with 1 element"},
        {LAW_CONC, "[]", Both,
         "!invalid length 0, expected struct RegulatoryInformationOtherLegislationLegislationRegulationsCompositionConcentration with 1 element"},
        {"RegulatoryInformationPRTRLawCompositionConcentration", R"([{"Unit":"%"}])", Both,
         R"({"NumericRangeWithUnitAndQualifier":{"Unit":"%"}})"},
        {OTHER_LAW, R"([[{"LegislationName":"消防法"}],null])", Both, R"({"Legislation":[{"LegislationName":"消防法"}]})"},
        {OTHER_LAW, "[null,null,]", Text, "!trailing comma"},

        {OTHER, R"(["docs",[],"d"])", Both, "!invalid length 3, expected struct OtherInformation with 4 elements"},
        {REVISION, R"(["2024-06-15"])", Both, R"({"LastUpdateDate":"2024-06-15"})"},
        {REVISION, R"(["2024-06-15",["a","b"]])", Both, R"({"FullText":"a\nb","LastUpdateDate":"2024-06-15"})"},
        {REVISION, R"(["2024-06-15","a","b"])", Text, "!trailing characters"},
        {REVISION, R"(["2024-06-15","a","b"])", Memory, "!invalid length 3, expected fewer elements in array"},
    });
}

// The PRTR Law and PDSCA substances have the same length and differ at positions 1 and 2.
TEST(DisposalToOther, PrtrAndPdscaSubstancesByPosition) {
    // Positions are SubstanceIdentifiers, two strings, isApplicable, ImplementationDate, then two
    // nulls that leave their fields absent; only the names of positions 1 and 2 differ between the
    // two types.
    const std::string seven = R"([{"CBI":false},"A","B",true,"2023-04-01",null,null])";
    // The read results list keys in byte order, which hides which position filled which field; the
    // compact texts below show declaration order as well.
    run_read_cases({
        {PRTR_SUB, seven, Both,
         R"({"Classification":"A","ImplementationDate":"2023-04-01","JPSNo":"B","SubstanceIdentifiers":{"CBI":false},"isApplicable":true})"},
        {PDSCA_SUB, seven, Both,
         R"({"Classification":"B","ImplementationDate":"2023-04-01","RegulationName":"A","SubstanceIdentifiers":{"CBI":false},"isApplicable":true})"},
    });
    // In PRTR the declaration order is Classification then JPSNo, and in PDSCA it is
    // RegulationName then Classification, so the same "A" and "B" land in different fields.
    EXPECT_EQ(compact_of(PRTR_SUB, seven),
              R"({"SubstanceIdentifiers":{"CBI":false},"Classification":"A","JPSNo":"B","isApplicable":true,"ImplementationDate":"2023-04-01"})");
    EXPECT_EQ(compact_of(PDSCA_SUB, seven),
              R"({"SubstanceIdentifiers":{"CBI":false},"RegulationName":"A","Classification":"B","isApplicable":true,"ImplementationDate":"2023-04-01"})");
}

// "FullText" is one text in the disposal, regulation, domestic and revision
// records and a list of texts in the two special entries.
TEST(DisposalToOther, LenientFullText) {
    // A single-text FullText drops the empty strings of a list and joins the rest with "\n", so
    // ["a","","b"] gives "a\nb". An empty list, a list of only empty strings, or "" leaves the
    // field absent, but white space alone is kept. Each list element must be a string, so a null
    // inside the list fails. In PRECAUTION and PROVISION the same inputs give a list instead: a
    // lone string becomes a one-element list and empty strings are dropped.
    run_read_cases({
        {DISPOSAL, R"({"FullText":["a","","b"]})", Both, R"({"FullText":"a\nb"})"},
        {DISPOSAL, R"({"FullText":[]})", Both, "{}"},
        {DISPOSAL, R"({"FullText":["",""]})", Both, "{}"},
        {DISPOSAL, R"({"FullText":""})", Both, "{}"},
        {DISPOSAL, R"({"FullText":"  "})", Both, R"({"FullText":"  "})"},
        {DISPOSAL, R"({"FullText":12})", Both, "!invalid type: integer `12`, expected a string, an array of strings, or null"},
        {DISPOSAL, R"({"FullText":[1]})", Both, "!invalid type: integer `1`, expected a string"},
        {DISPOSAL, R"({"FullText":["a",null]})", Both, "!invalid type: null, expected a string"},
        {DISPOSAL, R"({"FullText":{"ItemName":"x"}})", Both, "!invalid type: map, expected a string, an array of strings, or null"},
        {REG, R"({"FullText":["Class 3","PG II"],"PackingGroup":"II"})", Both,
         R"({"FullText":"Class 3\nPG II","PackingGroup":"II"})"},
        {REG, R"({"FullText":true})", Both, "!invalid type: boolean `true`, expected a string, an array of strings, or null"},
        {DOMESTIC, R"({"FullText":["消防法","船舶安全法"]})", Both, R"({"FullText":"消防法\n船舶安全法"})"},
        {DOMESTIC, R"({"FullText":2.5})", Both,
         "!invalid type: floating point `2.5`, expected a string, an array of strings, or null"},
        {REVISION, R"({"FullText":["初版","","改訂"],"LastUpdateDate":""})", Both,
         R"({"FullText":"初版\n改訂","LastUpdateDate":""})"},
        {REVISION, R"({"FullText":""})", Both, "{}"},
        {PRECAUTION, R"({"FullText":"Keep cool"})", Both, R"({"FullText":["Keep cool"]})"},
        {PRECAUTION, R"({"FullText":["a","","b"]})", Both, R"({"FullText":["a","b"]})"},
        {PRECAUTION, R"({"FullText":""})", Both, "{}"},
        {PRECAUTION, R"({"FullText":{}})", Both, "!invalid type: map, expected a string, an array of strings, or null"},
        {PROVISION, R"({"FullText":["a",false]})", Both, "!invalid type: boolean `false`, expected a string"},
        {PROVISION, R"({"FullText":7})", Both, "!invalid type: integer `7`, expected a string, an array of strings, or null"},
    });
}

// Everything else is strict: no text for a list, no list for a text, no number
// or boolean for a text, no single record for a list.
TEST(DisposalToOther, StrictFields) {
    // Strict fields keep what they are given. Empty lists stay, as do empty strings inside lists.
    // " UN 1170 " is not trimmed, an impossible calendar date is not checked, and an empty
    // Concentration object is kept. A null isApplicable reads as absent. A list field accepts
    // neither one record nor a string, and a null element in a list of records fails instead of
    // being skipped. A Concentration given as [] is taken as its short array form and fails on
    // length.
    run_read_cases({
        {DISPOSAL, R"({"ProductWaste":"burn"})", Both, R"(!invalid type: string "burn", expected a sequence)"},
        {DISPOSAL, R"({"ProductWaste":[]})", Both, R"({"ProductWaste":[]})"},
        {DISPOSAL, R"({"PackagingWaste":["rinse",""]})", Both, R"({"PackagingWaste":["rinse",""]})"},
        {DISPOSAL, R"({"PackagingWaste":[null]})", Both, "!invalid type: null, expected a string"},
        {DISPOSAL, R"({"AdditionalInfo":"note"})", Both, R"(!invalid type: string "note", expected struct AdditionalInfo)"},
        {DISPOSAL, R"("burn")", Both, R"(!invalid type: string "burn", expected struct DisposalConsiderations)"},

        {INTL, R"({"RegulationName":{"UnNo":"1170"}})", Both, "!invalid type: map, expected a sequence"},
        {INTL, R"({"RegulationName":"IMDG"})", Both, R"(!invalid type: string "IMDG", expected a sequence)"},
        {INTL, R"({"RegulationName":[]})", Both, R"({"RegulationName":[]})"},
        {INTL, R"({"RegulationName":[null]})", Both,
         "!invalid type: null, expected struct TransportInformationInternationalRegulationsRegulationName"},
        {INTL, R"({"MarinePollutant":true})", Both, "!invalid type: boolean `true`, expected a string"},
        {REG, R"({"UnNo":1170})", Both, "!invalid type: integer `1170`, expected a string"},
        {REG, R"({"UnNo":" UN 1170 "})", Both, R"({"UnNo":" UN 1170 "})"},
        {REG, R"({"PackingGroup":["II"]})", Both, "!invalid type: sequence, expected a string"},
        {TRANSPORT, R"({"SpecialPrecautionUser":{"TransportationType":"Road"}})", Both,
         "!invalid type: map, expected a sequence"},
        {TRANSPORT, R"({"SpecialPrecautionUser":"Road"})", Both, R"(!invalid type: string "Road", expected a sequence)"},
        {TRANSPORT, R"({"SpecialPrecautionUser":[{"TransportationType":"Road"}]})", Both,
         R"({"SpecialPrecautionUser":[{"TransportationType":"Road"}]})"},
        {TRANSPORT, R"({"DomesticRegulations":[],"SpecialProvisions":null})", Both, R"({"DomesticRegulations":[]})"},
        {TRANSPORT, R"({"InternationalRegulations":[null]})", Both,
         "!invalid type: null, expected struct TransportInformationInternationalRegulations"},
        {TRANSPORT, R"({"SpecialProvisions":[3]})", Both,
         "!invalid type: integer `3`, expected struct TransportInformationSpecialProvisions"},
        {TRANSPORT, R"({"AccidentalReleaseMeasures":["a","b"]})", Both, "!invalid type: sequence, expected a string"},
        {TRANSPORT, R"({"AccidentalReleaseMeasures":""})", Both, R"({"AccidentalReleaseMeasures":""})"},
        {TRANSPORT, R"({"AccidentalReleaseMeasures":{"FullText":"x"}})", Both, "!invalid type: map, expected a string"},
        {DOMESTIC, R"({"Erg":128})", Both, "!invalid type: integer `128`, expected a string"},

        {PRTR, R"({"Composition":{"JPSNo":"1-300"}})", Both, "!invalid type: map, expected a sequence"},
        {PRTR, R"({"Composition":[null]})", Both, "!invalid type: null, expected struct RegulatoryInformationPRTRLawComposition"},
        {PDSCA, R"({"Composition":[null]})", Both, "!invalid type: null, expected struct RegulatoryInformationPDSCAComposition"},
        {ISHA_REG, R"({"Composition":["x"]})", Both,
         R"(!invalid type: string "x", expected struct RegulatoryInformationISHAISHAregulationComposition)"},
        {ISHA, R"({"ISHAregulation":{}})", Both, "!invalid type: map, expected a sequence"},
        {ISHA, R"({"ISHAregulation":[]})", Both, R"({"ISHAregulation":[]})"},
        {OTHER_LAW, R"({"Legislation":{"LegislationName":"消防法"}})", Both, "!invalid type: map, expected a sequence"},
        {OTHER_LAW, R"({"Legislation":[null]})", Both,
         "!invalid type: null, expected struct RegulatoryInformationOtherLegislationLegislation"},
        {LAW, R"({"Regulations":[false]})", Both,
         "!invalid type: boolean `false`, expected struct RegulatoryInformationOtherLegislationLegislationRegulations"},
        {LAW_REG, R"({"Composition":[null]})", Both,
         "!invalid type: null, expected struct RegulatoryInformationOtherLegislationLegislationRegulationsComposition"},
        {PRTR_SUB, R"({"isApplicable":"true"})", Both, R"(!invalid type: string "true", expected a boolean)"},
        {PDSCA_SUB, R"({"isApplicable":0})", Both, "!invalid type: integer `0`, expected a boolean"},
        {ISHA_SUB, R"({"isApplicable":false})", Both, R"({"isApplicable":false})"},
        {LAW_SUB, R"({"isApplicable":null})", Both, "{}"},
        {LAW_SUB, R"({"ImplementationDate":20230401})", Both, "!invalid type: integer `20230401`, expected a string"},
        {LAW_SUB, R"({"ImplementationDate":"2023-02-30"})", Both, R"({"ImplementationDate":"2023-02-30"})"},
        {PRTR_SUB, R"({"JPSNo":300})", Both, "!invalid type: integer `300`, expected a string"},
        {PRTR_SUB, R"({"Concentration":25})", Both,
         "!invalid type: integer `25`, expected struct RegulatoryInformationPRTRLawCompositionConcentration"},
        {PDSCA_SUB, R"({"Concentration":[]})", Both,
         "!invalid length 0, expected struct RegulatoryInformationPDSCACompositionConcentration with 1 element"},
        {LAW_SUB, R"({"Concentration":{}})", Both, R"({"Concentration":{}})"},
        {LAW_SUB, R"({"Classification":""})", Both, R"({"Classification":""})"},
        {REGULATORY, R"({"ISHA":"労働安全衛生法"})", Both,
         R"(!invalid type: string "労働安全衛生法", expected struct RegulatoryInformationISHA)"},

        {OTHER, R"({"RevisionInformation":{"LastUpdateDate":"2024"}})", Both, "!invalid type: map, expected a sequence"},
        {OTHER, R"({"RevisionInformation":[null]})", Both, "!invalid type: null, expected struct OtherInformationRevisionInformation"},
        {OTHER, R"({"RelatedDocuments":["JIS Z 7253"]})", Both, "!invalid type: sequence, expected a string"},
        {OTHER, R"({"Desclaimer":false})", Both, "!invalid type: boolean `false`, expected a string"},
        {OTHER, "null", Memory, "!invalid type: null, expected struct OtherInformation"},
        {REVISION, R"({"LastUpdateDate":20240615})", Both, "!invalid type: integer `20240615`, expected a string"},
    });
}

// Keys match only as the schema spells them; near spellings are skipped.
TEST(DisposalToOther, SchemaSpellings) {
    // Keys match exactly and case-sensitively. An unknown key is skipped without its value being
    // checked, which is why {"Disclaimer":5} reads as {} while "Desclaimer", the spelling the type
    // knows, must hold a string. Keys of a sibling type are skipped the same way, such as JPSNo in
    // a PDSCA substance or UnNo in TransportInformation.
    run_read_cases({
        {OTHER, R"({"Disclaimer":"x","Desclaimer":"y"})", Both, R"({"Desclaimer":"y"})"},
        {OTHER, R"({"Disclaimer":5})", Both, "{}"},
        {REG, R"({"UnNO":"1170","UNNo":"1170","UnNumber":"1170"})", Both, "{}"},
        {TRANSPORT, R"({"UnNo":"1170","ERG":"127"})", Both, "{}"},
        {DOMESTIC, R"({"ERG":"127","erg":"127","Erg":"128"})", Both, R"({"Erg":"128"})"},
        {PRTR_SUB, R"({"JPSno":"1-300","JpsNo":"x","RegulationName":"r"})", Both, "{}"},
        {PDSCA_SUB, R"({"JPSNo":"1-300","RegulationName":"劇物"})", Both, R"({"RegulationName":"劇物"})"},
        {ISHA, R"({"ISHARegulation":[],"IshaRegulation":[]})", Both, "{}"},
        {ISHA_SUB, R"({"IsApplicable":true,"is_applicable":true})", Both, "{}"},
        {REGULATORY, R"({"PrtrLaw":{},"PRTRlaw":{},"pdsca":{},"Isha":{},"OtherLegislations":{}})", Both, "{}"},
        {REGULATORY, R"({"PRTRLaw":{},"ISHA":{},"PDSCA":{},"OtherLegislation":{}})", Both,
         R"({"ISHA":{},"OtherLegislation":{},"PDSCA":{},"PRTRLaw":{}})"},
        {DISPOSAL, R"({"fullText":"x","Product Waste":[]})", Both, "{}"},
    });
}

// With several bad fields the text route reports the first in the text and the
// in-memory route the first in byte order of the keys.
TEST(DisposalToOther, FirstBadFieldByRoute) {
    // The memory route checks keys in byte order, where upper case sorts before lower case. So in
    // {"isApplicable":"yes","Classification":1}, Classification's integer is reported first, while
    // the text route reports "yes" because it comes first in the text. Likewise AdditionalInfo
    // precedes SpecialProvisions, AccidentalReleaseMeasures precedes InternationalRegulations,
    // OtherLegislation precedes PRTRLaw, Desclaimer precedes RevisionInformation, and FullText
    // precedes both LastUpdateDate and ProductWaste.
    run_read_cases({
        {TRANSPORT, R"({"SpecialProvisions":"x","AdditionalInfo":5})", Text,
         R"(!invalid type: string "x", expected a sequence)"},
        {TRANSPORT, R"({"SpecialProvisions":"x","AdditionalInfo":5})", Memory,
         "!invalid type: integer `5`, expected struct AdditionalInfo"},
        {TRANSPORT, R"({"InternationalRegulations":0,"AccidentalReleaseMeasures":1})", Memory,
         "!invalid type: integer `1`, expected a string"},
        {PRTR_SUB, R"({"isApplicable":"yes","Classification":1})", Text,
         R"(!invalid type: string "yes", expected a boolean)"},
        {PRTR_SUB, R"({"isApplicable":"yes","Classification":1})", Memory,
         "!invalid type: integer `1`, expected a string"},
        {LAW_SUB, R"({"isApplicable":"yes","Classification":1})", Memory,
         "!invalid type: integer `1`, expected a string"},
        {REGULATORY, R"({"PRTRLaw":1,"OtherLegislation":2})", Text,
         "!invalid type: integer `1`, expected struct RegulatoryInformationPRTRLaw"},
        {REGULATORY, R"({"PRTRLaw":1,"OtherLegislation":2})", Memory,
         "!invalid type: integer `2`, expected struct RegulatoryInformationOtherLegislation"},
        {OTHER, R"({"RevisionInformation":{},"Desclaimer":1})", Text, "!invalid type: map, expected a sequence"},
        {OTHER, R"({"RevisionInformation":{},"Desclaimer":1})", Memory, "!invalid type: integer `1`, expected a string"},
        {REVISION, R"({"LastUpdateDate":1,"FullText":2})", Memory,
         "!invalid type: integer `2`, expected a string, an array of strings, or null"},
        {DISPOSAL, R"({"ProductWaste":"a","FullText":true})", Text, R"(!invalid type: string "a", expected a sequence)"},
        {DISPOSAL, R"({"ProductWaste":"a","FullText":true})", Memory,
         "!invalid type: boolean `true`, expected a string, an array of strings, or null"},
        // The first failing element of a list fails it, however deep it sits.
        {REGULATORY, R"({"OtherLegislation":{"Legislation":[{"Regulations":[{"Composition":[{},{"isApplicable":"no"}]}]}]}})",
         Both, R"(!invalid type: string "no", expected a boolean)"},
    });
}

// On the text route a repeated key fails the whole read at the second key. In
// {"FullText":null,"FullText":"a"} column 27 is that key's closing quotation mark. The memory
// route keeps the last value instead.
TEST(DisposalToOther, DuplicateKeysOnTheTextRoute) {
    // The duplicate is rejected whatever the values, whether null is followed by a value or the
    // two values are equal.
    run_read_cases({
        {DISPOSAL, R"({"FullText":null,"FullText":"a"})", Text, "!duplicate field `FullText` at line 1 column 27"},
        {DISPOSAL, R"({"FullText":null,"FullText":"a"})", Memory, R"({"FullText":"a"})"},
        {REG, R"({"UnNo":null,"UnNo":"1170"})", Text, "!duplicate field `UnNo`"},
        {TRANSPORT, R"({"SpecialProvisions":null,"SpecialProvisions":[]})", Text, "!duplicate field `SpecialProvisions`"},
        {REGULATORY, R"({"PDSCA":{},"PDSCA":{}})", Text, "!duplicate field `PDSCA`"},
        {ISHA_REG, R"({"RegulationName":"a","RegulationName":"a"})", Text, "!duplicate field `RegulationName`"},
        {LAW_REG, R"({"RegulationName":"a","RegulationName":"b"})", Text, "!duplicate field `RegulationName`"},
        {OTHER, R"({"Desclaimer":"a","Desclaimer":"b"})", Text, "!duplicate field `Desclaimer`"},
        {OTHER, R"({"Desclaimer":"a","Desclaimer":"b"})", Memory, R"({"Desclaimer":"b"})"},
    });
}

// A bound's value is a number held as a float: integers print with ".0".
TEST(DisposalToOther, ConcentrationNumbers) {
    // C names the PDSCA concentration type; the two compact checks after the table cover the ISHA
    // and other-legislation concentration types.
    const char* C = "RegulatoryInformationPDSCACompositionConcentration";
    // Each Value is read as a 64-bit float: 25 prints as 25.0, 0.50 as 0.5, and -0 keeps its sign
    // as -0.0. A numeric string is rejected rather than converted. 1e400 is beyond the float range
    // and fails with "number out of range" instead of becoming infinity.
    run_read_cases({
        {C, R"({"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":25},"Unit":"%"}})", Both,
         R"({"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":25.0},"Unit":"%"}})"},
        {C, R"({"NumericRangeWithUnitAndQualifier":{"LowerValue":{"Value":0.50},"UpperValue":{"Value":-0}}})", Both,
         R"({"NumericRangeWithUnitAndQualifier":{"LowerValue":{"Value":0.5},"UpperValue":{"Value":-0.0}}})"},
        {C, R"({"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":"25"}}})", Both,
         R"(!invalid type: string "25", expected f64)"},
        {C, R"({"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":1e400}}})", Both, "!number out of range"},
        {C, R"({"NumericRangeWithUnitAndQualifier":"25 %"})", Both,
         R"(!invalid type: string "25 %", expected struct NumericRangeWithUnitAndQualifier)"},
    });
    // The writer follows declaration order, ExactValue before Unit, whatever order the input uses.
    EXPECT_EQ(compact_of(ISHA_CONC, R"({"NumericRangeWithUnitAndQualifier":{"Unit":"ppm","ExactValue":{"Value":25}}})"),
              R"({"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":25.0},"Unit":"ppm"}})");
    // A small magnitude keeps exponent form on output; 1.5e-7 is not expanded into a long decimal.
    EXPECT_EQ(compact_of(LAW_CONC, R"({"NumericRangeWithUnitAndQualifier":{"LowerValue":{"Value":1.5e-7}}})"),
              R"({"NumericRangeWithUnitAndQualifier":{"LowerValue":{"Value":1.5e-7}}})");
}

// The compact text of section 15: present fields in declaration order, nothing
// pruned, no white space, only quotation mark, backslash and control characters escaped.
TEST(DisposalToOther, RegulatoryCompactText) {
    // Almost every record here gives its keys out of declaration order. The input also mixes the
    // string and list forms of lenient FullText, and holds empty objects, empty strings and
    // characters that need escaping, so one comparison checks ordering, conversion and escaping at
    // every level of section 15.
    const std::string input = R"({
  "AdditionalInfo": {"FullText": ["法令は2024年時点"], "ItemName": "注記"},
  "OtherLegislation": {
    "AdditionalInfo": {"ItemName": ""},
    "Legislation": [
      {"Regulations": [
         {"AdditionalInfo": {"FullText": []},
          "Composition": [
            {"isApplicable": false, "Concentration": {}, "Classification": "",
             "SubstanceIdentifiers": {"SubstanceNames": {"GenericName": "甲苯"}},
             "ImplementationDate": "2015-05-01", "AdditionalInfo": {"ItemName": "GB 30000"}}],
          "RegulationName": "危险化学品目录"}],
       "LegislationName": "산업안전보건법"},
      {"LegislationName": "職業安全衛生法", "Regulations": []}]},
  "PDSCA": {
    "Composition": [
      {"AdditionalInfo": {"FullText": "quote \" backslash \\ line\nfeed \u0001 tab\t slash / del \u007f"},
       "isApplicable": true, "RegulationName": "劇物", "Classification": "劇物",
       "SubstanceIdentifiers": {"CBI": true, "CommonName": {"OtherName": ["メチルベンゼン", ""]}},
       "Concentration": {"NumericRangeWithUnitAndQualifier": {"Unit": "%", "LowerValue": {"ValueSymbol": ">", "Value": 1}}},
       "ImplementationDate": "1950-12-28"}],
    "AdditionalInfo": {"ItemName": "毒劇法"}},
  "ISHA": {
    "ISHAregulation": [
      {"RegulationName": "表示対象物",
       "Composition": [{"Classification": "名称等を表示すべき危険物及び有害物", "isApplicable": true,
                        "Concentration": {"NumericRangeWithUnitAndQualifier": {"ExactValue": {"Value": 0.5, "ValueSymbol": "="}}}}],
       "AdditionalInfo": {"FullText": ["法第57条"]}}],
    "AdditionalInfo": {"ItemName": "労働安全衛生法"}},
  "PRTRLaw": {
    "Composition": [
      {"JPSNo": "1-300", "Classification": "第一種指定化学物質", "isApplicable": true,
       "ImplementationDate": "2023-04-01", "AdditionalInfo": {"ItemName": "化管法"},
       "Concentration": {"NumericRangeWithUnitAndQualifier": {"ExactValue": {"Value": 25}, "Unit": "%"}},
       "SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": ["108-88-3"]}}, "SubstanceNames": {"IupacName": "toluene"}}}],
    "AdditionalInfo": {"FullText": "K-REACH"}}
})";
    // The section is written as PRTRLaw, ISHA, PDSCA, OtherLegislation, AdditionalInfo. Inside
    // AdditionalInfo, ItemName precedes FullText; SubstanceNames precedes SubstanceIdentity,
    // CommonName precedes CBI, and ValueSymbol precedes Value. FullText in AdditionalInfo is
    // written as a list: "K-REACH" becomes ["K-REACH"], and an empty list drops the field but
    // leaves the empty AdditionalInfo object written. The integer 1 becomes 1.0. Quotation mark,
    // backslash and control characters are escaped; "/", DEL and non-ASCII letters pass through
    // unchanged.
    const std::string expected =
        R"({"PRTRLaw":{"Composition":[{"SubstanceIdentifiers":{"SubstanceNames":{"IupacName":"toluene"},"SubstanceIdentity":{"CASno":{"FullText":["108-88-3"]}}},)"
        R"("Classification":"第一種指定化学物質","JPSNo":"1-300","isApplicable":true,"ImplementationDate":"2023-04-01",)"
        R"("Concentration":{"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":25.0},"Unit":"%"}},"AdditionalInfo":{"ItemName":"化管法"}}],)"
        R"("AdditionalInfo":{"FullText":["K-REACH"]}},)"
        R"("ISHA":{"ISHAregulation":[{"RegulationName":"表示対象物","Composition":[{"Classification":"名称等を表示すべき危険物及び有害物",)"
        R"("isApplicable":true,"Concentration":{"NumericRangeWithUnitAndQualifier":{"ExactValue":{"ValueSymbol":"=","Value":0.5}}}}],)"
        R"("AdditionalInfo":{"FullText":["法第57条"]}}],"AdditionalInfo":{"ItemName":"労働安全衛生法"}},)"
        R"("PDSCA":{"Composition":[{"SubstanceIdentifiers":{"CommonName":{"OtherName":["メチルベンゼン",""]},"CBI":true},)"
        R"("RegulationName":"劇物","Classification":"劇物","isApplicable":true,"ImplementationDate":"1950-12-28",)"
        R"("Concentration":{"NumericRangeWithUnitAndQualifier":{"LowerValue":{"ValueSymbol":">","Value":1.0},"Unit":"%"}},)"
        "\"AdditionalInfo\":{\"FullText\":[\"quote \\\" backslash \\\\ line\\nfeed \\u0001 tab\\t slash / del \x7f\"]}}],"
        R"("AdditionalInfo":{"ItemName":"毒劇法"}},)"
        R"("OtherLegislation":{"Legislation":[{"LegislationName":"산업안전보건법","Regulations":[{"RegulationName":"危险化学品目录",)"
        R"("Composition":[{"SubstanceIdentifiers":{"SubstanceNames":{"GenericName":"甲苯"}},"Classification":"","isApplicable":false,)"
        R"("ImplementationDate":"2015-05-01","Concentration":{},"AdditionalInfo":{"ItemName":"GB 30000"}}],"AdditionalInfo":{}}]},)"
        R"({"LegislationName":"職業安全衛生法","Regulations":[]}],"AdditionalInfo":{"ItemName":""}},)"
        R"("AdditionalInfo":{"ItemName":"注記","FullText":["法令は2024年時点"]}})";
    // A failed read would make the result start with "!", so a mismatch also shows the read error.
    EXPECT_EQ(compact_of(REGULATORY, input), expected);

    // Type name, input text, and the expected compact text.
    struct Case {
        const char* type;
        const char* input;
        const char* compact;
    };
    // Fields given as null are absent and not written, while empty objects and empty lists are
    // written. Keys come out in declaration order regardless of input order; in LAW_SUB that is
    // SubstanceIdentifiers, isApplicable, Concentration, AdditionalInfo.
    const Case cases[] = {
        {REGULATORY, "{}", "{}"},
        {REGULATORY, R"({"AdditionalInfo":{"ItemName":"x"}})", R"({"AdditionalInfo":{"ItemName":"x"}})"},
        {REGULATORY, R"({"PDSCA":{},"PRTRLaw":{}})", R"({"PRTRLaw":{},"PDSCA":{}})"},
        {ISHA, R"({"AdditionalInfo":{},"ISHAregulation":[]})", R"({"ISHAregulation":[],"AdditionalInfo":{}})"},
        {ISHA, R"({"ISHAregulation":null})", "{}"},
        {OTHER_LAW, R"({"Legislation":[]})", R"({"Legislation":[]})"},
        {OTHER_LAW, R"({"Legislation":null,"AdditionalInfo":null})", "{}"},
        {PRTR, R"({"Composition":[]})", R"({"Composition":[]})"},
        {LAW_SUB, R"({"AdditionalInfo":{},"isApplicable":false,"Concentration":{},"SubstanceIdentifiers":{}})",
         R"({"SubstanceIdentifiers":{},"isApplicable":false,"Concentration":{},"AdditionalInfo":{}})"},
    };
    // All cases share one assertion, so the streamed type and input identify the one that failed.
    for (const auto& c : cases) EXPECT_EQ(compact_of(c.type, c.input), c.compact) << c.type << ": " << c.input;
}

// Whole documents by the text route: a null section is absent, the first error
// anywhere fails the document with its position.
TEST(DisposalToOther, SectionsInWholeDocuments) {
    // Whole document text and either its compact rewrite or the "!"-prefixed error with line and
    // column.
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"DisposalConsiderations":null,"TransportInformation":null,"RegulatoryInformation":null,"OtherInformation":null})",
         "{}"},
        {R"({"DisposalConsiderations":{},"OtherInformation":[null,null,null,null]})",
         R"({"DisposalConsiderations":{},"OtherInformation":{}})"},
        {R"({"DisposalConsiderations":"x"})",
         R"(!invalid type: string "x", expected struct DisposalConsiderations at line 1 column 29)"},
        {"{\"TransportInformation\": {\n  \"InternationalRegulations\": [\n    {\"RegulationName\": [{\"UnNo\": 1170}]}\n  ]\n}}",
         "!invalid type: integer `1170`, expected a string at line 3 column 37"},
        {R"({"RegulatoryInformation":{"ISHA":{"ISHAregulation":{}}}})",
         "!invalid type: map, expected a sequence at line 1 column 51"},
        {R"({"OtherInformation":{"RevisionInformation":[{"LastUpdateDate":"2024"},null]}})",
         "!invalid type: null, expected struct OtherInformationRevisionInformation at line 1 column 74"},
        {R"({"OtherInformation":{},"OtherInformation":{}})", "!duplicate field `OtherInformation` at line 1 column 41"},
    };
    // Each input goes through SdsRoot::from_json_text, which is the text route, so duplicate keys
    // are rejected here too.
    for (const auto& c : cases) {
        auto r = vm::SdsRoot::from_json_text(c.input);
        // A success is turned into a JSON value and printed compactly; a failure skips printing
        // and keeps the "!" convention of compact_of.
        std::string got = r.ok() ? veltrane::json::print_compact(vm::SdsRoot::to_json_value(*r)) : "!" + r.error();
        EXPECT_EQ(got, c.expected) << c.input;
    }
}

// Twins read and write alike and differ only in the names inside their errors.
TEST(DisposalToOther, TwinsDifferOnlyByName) {
    // The same entry text is read by both twin types; the lone FullText string becomes a
    // one-element list in each.
    const std::string entry = R"({"TransportationType":"Sea","FullText":"SP 144","AdditionalInfo":{"ItemName":"IMDG"}})";
    auto precaution = vm::find_type(PRECAUTION)->read_text(entry);
    auto provision = vm::find_type(PROVISION)->read_text(entry);
    ASSERT_TRUE(precaution.ok() && provision.ok());
    // Equal results show the twins read alike; the next check fixes the actual text, so a change
    // that alters both alike still fails.
    EXPECT_EQ(*precaution, *provision);
    EXPECT_EQ(*precaution, R"({"AdditionalInfo":{"ItemName":"IMDG"},"FullText":["SP 144"],"TransportationType":"Sea"})");
    // Error texts carry each type's own name, the only difference between twins. The ISHA and
    // other-legislation regulation records share 3 positions, and the PRTR and PDSCA sections
    // share 2.
    run_read_cases({
        {PRECAUTION, "1", Both, "!invalid type: integer `1`, expected struct TransportInformationSpecialPrecautionUser"},
        {PROVISION, "1", Both, "!invalid type: integer `1`, expected struct TransportInformationSpecialProvisions"},
        {ISHA_REG, "[]", Both, "!invalid length 0, expected struct RegulatoryInformationISHAISHAregulation with 3 elements"},
        {LAW_REG, "[]", Both,
         "!invalid length 0, expected struct RegulatoryInformationOtherLegislationLegislationRegulations with 3 elements"},
        {PRTR, "[]", Both, "!invalid length 0, expected struct RegulatoryInformationPRTRLaw with 2 elements"},
        {PDSCA, "[]", Both, "!invalid length 0, expected struct RegulatoryInformationPDSCA with 2 elements"},
    });
}
