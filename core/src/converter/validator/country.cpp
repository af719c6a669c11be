/*
 * Checks a document against each target country's extra SDS expectations, using presence tests and
 * substring searches. The emergency-contact check passes when the supplier or the domestic
 * manufacturer has any non-empty phone. The regulation and exposure-limit checks serialize a whole
 * section to JSON and look for any marker text in it. check_country_requirements turns failed
 * checks into warning lines, and build_compliance_diff turns them into gap records with section,
 * field path, severity, requirement and recommendation. Both functions call the same helpers, so
 * changing a helper changes both outputs.
 */
#include "converter/validator/country.hpp"

namespace veltrane::validator {

using converter::ComplianceDiff;
using converter::ComplianceGap;
using converter::TargetCountry;

// These are searched as plain substrings of the serialized section, so spaced and unspaced forms
// are listed separately; matching is byte-exact and case-sensitive.
const std::vector<std::string_view> CHINA_REGULATION_MARKERS = {"危险化学品", "GB 13690", "GB13690", "GB 30000"};
const std::vector<std::string_view> TAIWAN_REGULATION_MARKERS = {"毒性化學物質", "毒性及關注化學物質", "職業安全衛生"};
const std::vector<std::string_view> KOREA_REGULATION_MARKERS = {"K-REACH", "화학물질관리법", "산업안전보건법", "KOSHA"};

namespace {

// File-local: only the China exposure-limit check uses these markers.
const std::vector<std::string_view> CHINA_OEL_MARKERS = {"GBZ", "职业接触限值", "职业卫生"};

// The first marker found ends the search; an empty marker list gives false.
bool mentions_any(std::string_view text, const std::vector<std::string_view>& markers) {
    for (auto m : markers)
        if (text.find(m) != std::string_view::npos) return true;
    return false;
}

// Templated on the company type so the same test serves both company fields. A missing company, a
// missing contact list, or phones that are all empty give false.
template <class Company>
bool has_phone(const std::optional<Company>& company) {
    if (!company || !company->EmergencyContact) return false;
    for (const auto& contact : *company->EmergencyContact)
        if (contact.Phone && !contact.Phone->empty()) return true;
    return false;
}

// A document without an Identification section never has a contact.
bool emergency_contact_found(const model::SdsRoot& doc) {
    if (!doc.Identification) return false;
    return has_phone(doc.Identification->SupplierInformation) ||
           has_phone(doc.Identification->DomesticManufacturerInformation);
}

bool china_oel_found(const model::SdsRoot& doc) {
    if (!doc.ExposureControlPersonalProtection) return false;
    std::string text;
    // Because the search runs over the JSON text, a marker anywhere in the section, in any field,
    // counts as a hit.
    model::write_json(*doc.ExposureControlPersonalProtection, text);
    return mentions_any(text, CHINA_OEL_MARKERS);
}

// Needs at least one entry whose acute-toxicity exposure-route list is non-empty; what the routes
// contain is not inspected.
bool acute_toxicity_found(const model::SdsRoot& doc) {
    if (!doc.ToxicologicalInformation) return false;
    for (const auto& entry : *doc.ToxicologicalInformation)
        if (entry.AcuteToxicity && entry.AcuteToxicity->ExposureRoute && !entry.AcuteToxicity->ExposureRoute->empty())
            return true;
    return false;
}

// Builds a ComplianceGap in the struct's field order, moving each string argument into it.
ComplianceGap gap(std::uint8_t section, std::string field, std::string severity, std::string requirement,
                  std::string recommendation) {
    return ComplianceGap{section, std::move(field), std::move(severity), std::move(requirement),
                         std::move(recommendation)};
}

}  // namespace

// An absent section counts as no mention, so callers report it as missing rather than skipping the
// check.
bool regulatory_info_mentions_any(const model::SdsRoot& doc, const std::vector<std::string_view>& markers) {
    if (!doc.RegulatoryInformation) return false;
    std::string text;
    model::write_json(*doc.RegulatoryInformation, text);
    return mentions_any(text, markers);
}

// Japan adds no warnings. Taiwan and Korea check only the emergency contact. China also checks
// section 15 for a regulation marker. Each failed check adds one line.
std::vector<std::string> check_country_requirements(const model::SdsRoot& doc, TargetCountry country) {
    std::vector<std::string> out;
    switch (country) {
        case TargetCountry::Jp: break;
        case TargetCountry::Tw:
            if (!emergency_contact_found(doc))
                out.push_back(
                    "WARN: [Taiwan] Section 1: emergency contact information is required by CNS 15030 but was not "
                    "found.");
            break;
        case TargetCountry::Kr:
            if (!emergency_contact_found(doc))
                out.push_back(
                    "WARN: [Korea] Section 1: emergency contact (e.g. 1588-9119) is required by K-GHS but was not "
                    "found.");
            break;
        case TargetCountry::Cn:
            if (!emergency_contact_found(doc))
                out.push_back(
                    "WARN: [China] Section 1: 24-hour emergency contact (紧急电话) is mandatory under GB/T 16483 but "
                    "was not found.");
            if (!regulatory_info_mentions_any(doc, CHINA_REGULATION_MARKERS))
                out.push_back(
                    "WARN: [China] Section 15: GB/T 16483 requires reference to 危险化学品目录 / GB 13690 in "
                    "RegulatoryInformation, but none found.");
            break;
    }
    return out;
}

// Each branch fills in the country and standard names, then adds one gap per failed check. An enum
// value outside the four cases leaves both names empty and the gap list empty.
ComplianceDiff build_compliance_diff(const model::SdsRoot& doc, TargetCountry country) {
    ComplianceDiff diff;
    auto& gaps = diff.gaps;
    switch (country) {
        case TargetCountry::Jp:
            diff.target_country = "Japan";
            diff.standard = "JIS Z 7253 / MHLW";
            // For Japan only the section's presence is tested, not its content.
            if (!doc.RegulatoryInformation)
                gaps.push_back(gap(15, "RegulatoryInformation", "Advisory",
                                   "JIS Z 7253 §15 should reference applicable Japanese laws (労働安全衛生法, PRTR法, "
                                   "毒物劇物取締法, etc.).",
                                   "Populate RegulatoryInformation.ISHA or RegulatoryInformation.PRTRLaw with the "
                                   "substance's Japanese regulatory status."));
            break;
        case TargetCountry::Cn:
            diff.target_country = "China";
            diff.standard = "GB/T 16483-2008 / GB/T 17519-2013";
            // China has four independent checks. A document with no Identification, exposure,
            // toxicology or regulatory section gets all four gaps, two Critical and two Major. The
            // field path names the supplier, although a manufacturer phone also satisfies the
            // check.
            if (!emergency_contact_found(doc))
                gaps.push_back(gap(1, "Identification.SupplierInformation.EmergencyContact", "Critical",
                                   "GB/T 16483 §5.1 mandates a 24-hour emergency telephone number (紧急电话 / "
                                   "24小时应急电话) on every SDS.",
                                   "Add an EmergencyContact entry with Phone set to the 24-hour emergency line and "
                                   "WorkingHours set to '24小时'."));
            if (!china_oel_found(doc))
                gaps.push_back(gap(8, "ExposureControlPersonalProtection", "Major",
                                   "GB/T 17519 §8 requires Chinese occupational exposure limits (职业接触限值) "
                                   "referencing GBZ 2 where values exist.",
                                   "Add OEL values from GBZ 2 (Chinese OSHA standard) into "
                                   "ExposureControlPersonalProtection.OccupationalExposureLimits."));
            if (!acute_toxicity_found(doc))
                gaps.push_back(gap(11, "ToxicologicalInformation[].AcuteToxicity", "Major",
                                   "GB/T 16483 requires acute toxicity data (LD50/LC50) for all relevant exposure "
                                   "routes, including GHS Category 5 (oral LD50 2000–5000 mg/kg) where applicable.",
                                   "Extract and populate AcuteToxicity.ExposureRoute entries for oral, dermal, and "
                                   "inhalation routes with LD50/LC50 values."));
            if (!regulatory_info_mentions_any(doc, CHINA_REGULATION_MARKERS))
                gaps.push_back(gap(15, "RegulatoryInformation.OtherLegislation", "Critical",
                                   "GB/T 16483 §15 requires explicit reference to the Hazardous Chemicals Catalogue "
                                   "(危险化学品目录) and GB 13690 classification.",
                                   "Add entries in RegulatoryInformation.OtherLegislation referencing 危险化学品目录 and "
                                   "GB 13690/GB 30000 series."));
            break;
        case TargetCountry::Tw:
            diff.target_country = "Taiwan";
            diff.standard = "CNS 15030";
            if (!emergency_contact_found(doc))
                gaps.push_back(gap(1, "Identification.SupplierInformation.EmergencyContact", "Major",
                                   "CNS 15030 requires emergency contact information including reference to the "
                                   "National Fire Agency hotline.",
                                   "Add EmergencyContact referencing 行政院環境保護署 (EPA) or 消防署 "
                                   "毒化災防救諮詢中心 (0800-073-001)."));
            // Taiwan's section 15 gap is only Advisory, while Korea's is Major and China's is
            // Critical.
            if (!regulatory_info_mentions_any(doc, TAIWAN_REGULATION_MARKERS))
                gaps.push_back(gap(15, "RegulatoryInformation.OtherLegislation", "Advisory",
                                   "CNS 15030 §15 should reference applicable Taiwanese law, including "
                                   "毒性及關注化學物質管理法 for listed substances.",
                                   "Add OtherLegislation entry for 毒性及關注化學物質管理法 if the substance is on the "
                                   "Taiwan EPA's toxic chemicals list."));
            break;
        case TargetCountry::Kr:
            diff.target_country = "Korea";
            diff.standard = "K-GHS Rev.6 (산업안전보건법)";
            if (!emergency_contact_found(doc))
                gaps.push_back(gap(1, "Identification.SupplierInformation.EmergencyContact", "Critical",
                                   "K-GHS (산업안전보건법 별표 18) requires an emergency contact phone number (국가 응급 "
                                   "대응: 1588-9119 or equivalent).",
                                   "Add EmergencyContact with Phone set to the Korean emergency response line "
                                   "(1588-9119) or supplier emergency number."));
            if (!regulatory_info_mentions_any(doc, KOREA_REGULATION_MARKERS))
                gaps.push_back(gap(15, "RegulatoryInformation.OtherLegislation", "Major",
                                   "K-GHS requires applicable Korean laws (산업안전보건법, 화학물질관리법 / K-REACH) to "
                                   "be listed in Section 15.",
                                   "Add OtherLegislation entries referencing K-REACH registration status and "
                                   "산업안전보건법 classification."));
            break;
    }
    // Set from the final list, so the count matches gaps at return.
    diff.gap_count = gaps.size();
    return diff;
}

}  // namespace veltrane::validator
