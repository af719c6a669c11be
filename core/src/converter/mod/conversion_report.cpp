/*
 * Builds the report of one conversion and prints it in two ways. build_conversion_report sorts the
 * sixteen non-header sections into populated and empty lists in field order, then adds the
 * language code, whether the language was detected, one heading note chosen by language, and the
 * collected warnings. compliance_diff is not set here: the caller sets it afterwards, and both
 * printers emit it only when it is present. to_json_value builds a tree that a caller can still
 * add members to, while write_json streams the members straight into a pretty printer.
 */
#include "converter/mod/conversion_report.hpp"

namespace veltrane::converter {

namespace {

// One note per language. The empty text is reached only for a value outside the four cases, and
// even then it is still added to standardization_notes as an empty entry.
const char* standardization_note(SourceLanguage language) {
    switch (language) {
        case SourceLanguage::Ja:
            return "Section headings follow JIS Z 7253:2019. Section 1 uses '化学品及び会社情報' (JIS Z "
                   "7253:2019); older source documents that use '製品及び会社情報' are normalised automatically.";
        case SourceLanguage::En: return "Section headings follow GHS Rev.10 / ISO 11014.";
        case SourceLanguage::ZhCn: return "Section headings follow GB/T 16483-2012.";
        case SourceLanguage::ZhTw: return "Section headings follow CNS 15030.";
    }
    return "";
}

// A single-record section counts as filled once it is present. Overload resolution picks the
// overload below for list sections, and that one also needs at least one record, so a present but
// empty list is reported in empty_sections.
template <class T>
bool filled(const std::optional<T>& section) {
    return section.has_value();
}
template <class T>
bool filled(const std::optional<std::vector<T>>& section) {
    return section.has_value() && !section->empty();
}

json::Value text_array(const std::vector<std::string>& items) {
    json::Value a = json::Value::array();
    for (const auto& s : items) a.push_back(s);
    return a;
}

}  // namespace

ConversionReport build_conversion_report(const model::SdsRoot& d, SourceLanguage language,
                                         bool language_auto_detected, std::vector<std::string> warnings) {
    ConversionReport report;
    // The sixteen sections in SDS order: every field of the document but its header.
    model::for_each_field<model::SdsRoot>([&](auto fd) {
        using Fd = decltype(fd);
        // Compared at compile time, so the header is never listed. For example, a present
        // HazardIdentification goes to populated_sections and an absent Composition goes to
        // empty_sections.
        if constexpr (Fd::key != "Datasheet") {
            (filled(d.*Fd::member) ? report.populated_sections : report.empty_sections).emplace_back(Fd::key);
        }
    });
    report.source_language = std::string(language_code(language));
    report.language_auto_detected = language_auto_detected;
    report.standardization_notes.emplace_back(standardization_note(language));
    report.warnings = std::move(warnings);
    return report;
}

// The path road uses this tree form because it adds enrichment_warnings to the tree before
// printing.
json::Value ConversionReport::to_json_value(const ConversionReport& r) {
    json::Value v = json::Value::object();
    v["source_language"] = r.source_language;
    v["language_auto_detected"] = r.language_auto_detected;
    v["populated_sections"] = text_array(r.populated_sections);
    v["empty_sections"] = text_array(r.empty_sections);
    v["standardization_notes"] = text_array(r.standardization_notes);
    v["warnings"] = text_array(r.warnings);
    if (r.compliance_diff) v["compliance_diff"] = ComplianceDiff::to_json_value(*r.compliance_diff);
    return v;
}

// The bytes road uses this streaming form, which leaves no place to add members after
// compliance_diff.
void ConversionReport::write_json(const ConversionReport& r, json::PrettyWriter& out) {
    out.begin_object();
    out.key("source_language");
    out.string(r.source_language);
    out.key("language_auto_detected");
    out.boolean(r.language_auto_detected);
    out.key("populated_sections");
    out.string_list(r.populated_sections);
    out.key("empty_sections");
    out.string_list(r.empty_sections);
    out.key("standardization_notes");
    out.string_list(r.standardization_notes);
    out.key("warnings");
    out.string_list(r.warnings);
    if (r.compliance_diff) {
        out.key("compliance_diff");
        ComplianceDiff::write_json(*r.compliance_diff, out);
    }
    out.end_object();
}

}  // namespace veltrane::converter
