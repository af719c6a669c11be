// Checks of the converted document against the text it was extracted from:
// names and CAS numbers the source does not hold, kana the source lacks.
#pragma once

#include <cstdint>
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

// How many source texts the checks have normalised in this process: one per
// verify_against_source call at most, whatever the number of names (the tests count it).
std::uint64_t source_normalisation_count();

}  // namespace veltrane::validator
