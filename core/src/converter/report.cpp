/*
 * Serializes the report records in two ways. to_json_value builds a json::Value tree, while
 * write_json streams the same keys in the same order straight into a PrettyWriter. ComplianceDiff
 * delegates each gap to ComplianceGap's method of the same kind. print_findings uses the streaming
 * path for a whole list of findings.
 */
#include "converter/report.hpp"

namespace veltrane::converter {

json::Value ValidationFinding::to_json_value(const ValidationFinding& f) {
    return json::Value::object({{"level", f.level}, {"rule", f.rule}, {"message", f.message}});
}

void ValidationFinding::write_json(const ValidationFinding& f, json::PrettyWriter& out) {
    out.begin_object();
    out.key("level");
    out.string(f.level);
    out.key("rule");
    out.string(f.rule);
    out.key("message");
    out.string(f.message);
    out.end_object();
}

json::Value ComplianceGap::to_json_value(const ComplianceGap& g) {
    json::Value v = json::Value::object();
    // Widened because the section is a one-byte integer; this way it is written as a number, not a
    // character.
    v["section"] = static_cast<std::uint64_t>(g.section);
    v["field"] = g.field;
    v["severity"] = g.severity;
    v["requirement"] = g.requirement;
    v["recommendation"] = g.recommendation;
    return v;
}

void ComplianceGap::write_json(const ComplianceGap& g, json::PrettyWriter& out) {
    out.begin_object();
    out.key("section");
    out.unsigned_integer(g.section);
    out.key("field");
    out.string(g.field);
    out.key("severity");
    out.string(g.severity);
    out.key("requirement");
    out.string(g.requirement);
    out.key("recommendation");
    out.string(g.recommendation);
    out.end_object();
}

json::Value ComplianceDiff::to_json_value(const ComplianceDiff& d) {
    json::Value v = json::Value::object();
    v["target_country"] = d.target_country;
    v["standard"] = d.standard;
    // gap_count is written as stored, not recounted from gaps; build_compliance_diff sets it to
    // gaps.size() before returning.
    v["gap_count"] = d.gap_count;
    json::Value gaps = json::Value::array();
    for (const auto& g : d.gaps) gaps.push_back(ComplianceGap::to_json_value(g));
    v["gaps"] = std::move(gaps);
    return v;
}

void ComplianceDiff::write_json(const ComplianceDiff& d, json::PrettyWriter& out) {
    out.begin_object();
    out.key("target_country");
    out.string(d.target_country);
    out.key("standard");
    out.string(d.standard);
    out.key("gap_count");
    out.unsigned_integer(d.gap_count);
    out.key("gaps");
    out.begin_array();
    for (const auto& g : d.gaps) ComplianceGap::write_json(g, out);
    out.end_array();
    out.end_object();
}

std::string print_findings(const std::vector<ValidationFinding>& findings) {
    std::string text;
    // Only an initial capacity; an empty findings list still prints as an empty array.
    text.reserve(128);
    json::PrettyWriter out(text);
    out.begin_array();
    for (const auto& f : findings) ValidationFinding::write_json(f, out);
    out.end_array();
    return text;
}

}  // namespace veltrane::converter
