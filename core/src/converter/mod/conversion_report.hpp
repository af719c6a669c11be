// The report of one file conversion: language, filled and empty sections, the heading note,
// every warning in the order collected, and the target country's gap list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "converter/options.hpp"
#include "converter/report.hpp"
#include "json/printer.hpp"
#include "json/value.hpp"
#include "model/document.hpp"

namespace veltrane::converter {

struct ConversionReport {
    std::string source_language;
    bool language_auto_detected = false;
    std::vector<std::string> populated_sections;
    std::vector<std::string> empty_sections;
    std::vector<std::string> standardization_notes;
    std::vector<std::string> warnings;
    std::optional<ComplianceDiff> compliance_diff;

    // Every member (compliance_diff only when present); printed, the keys come out sorted.
    static json::Value to_json_value(const ConversionReport& report);
    // The members in declaration order, straight into the printer's text.
    static void write_json(const ConversionReport& report, json::PrettyWriter& out);
};

ConversionReport build_conversion_report(const model::SdsRoot& document, SourceLanguage language,
                                         bool language_auto_detected, std::vector<std::string> warnings);

}  // namespace veltrane::converter
