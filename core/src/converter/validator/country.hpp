// What the target country's SDS standard asks beyond the MHLW schema: warning
// texts for the report and the compliance gap list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "converter/report.hpp"
#include "model/document.hpp"

namespace veltrane::validator {

extern const std::vector<std::string_view> CHINA_REGULATION_MARKERS;
extern const std::vector<std::string_view> TAIWAN_REGULATION_MARKERS;
extern const std::vector<std::string_view> KOREA_REGULATION_MARKERS;

std::vector<std::string> check_country_requirements(const model::SdsRoot& document, converter::TargetCountry country);
converter::ComplianceDiff build_compliance_diff(const model::SdsRoot& document, converter::TargetCountry country);
bool regulatory_info_mentions_any(const model::SdsRoot& document, const std::vector<std::string_view>& markers);

}  // namespace veltrane::validator
