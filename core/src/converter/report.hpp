// Records that travel in the conversion report and in the findings of validate_json.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/printer.hpp"
#include "json/value.hpp"

namespace veltrane::converter {

// The country whose SDS standard adds rules.
enum class TargetCountry { Jp, Cn, Tw, Kr };

struct ValidationFinding {
    std::string level;
    std::string rule;
    std::string message;

    static json::Value to_json_value(const ValidationFinding& finding);
    static void write_json(const ValidationFinding& finding, json::PrettyWriter& out);
};

struct ComplianceGap {
    std::uint8_t section = 0;
    std::string field;
    std::string severity;
    std::string requirement;
    std::string recommendation;

    static json::Value to_json_value(const ComplianceGap& gap);
    static void write_json(const ComplianceGap& gap, json::PrettyWriter& out);
};

struct ComplianceDiff {
    std::string target_country;
    std::string standard;
    std::uint64_t gap_count = 0;
    std::vector<ComplianceGap> gaps;

    static json::Value to_json_value(const ComplianceDiff& diff);
    static void write_json(const ComplianceDiff& diff, json::PrettyWriter& out);
};

// The findings as a pretty-printed JSON array, each finding in declaration order.
std::string print_findings(const std::vector<ValidationFinding>& findings);

}  // namespace veltrane::converter
