// The validator's messages as findings (level, rule, message) for validate_json.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "converter/report.hpp"
#include "model/document.hpp"
#include "util/result.hpp"

namespace veltrane::validator {

converter::ValidationFinding parse_finding(std::string_view text);
std::vector<converter::ValidationFinding> validate_to_findings(const model::SdsRoot& document);

// Reads a whole MHLW document and prints its findings as a JSON array; the
// error is the reader's text when the document cannot be read.
Result<std::string> validate_json_text(std::string_view json_text);

}  // namespace veltrane::validator
