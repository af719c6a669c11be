// Checks of the converted document against the text it was extracted from:
// names and CAS numbers the source does not hold, kana the source lacks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/document.hpp"

namespace veltrane::validator {

std::vector<std::string> verify_against_source(const model::SdsRoot& document, std::string_view source,
                                               const std::vector<std::string>& corrected_cas_numbers);
bool source_contains(std::string_view source, std::string_view value);
std::string normalize_for_matching(std::string_view text);
bool name_found_in_source(std::string_view source, std::string_view name);

}  // namespace veltrane::validator
