// The validator's rule set over one document: completeness of the sixteen
// sections and the consistency rules, as ordered message texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"
#include "model/document.hpp"

namespace veltrane::validator {

// Texts that mark a classification entry as naming no hazard class.
extern const std::vector<std::string_view> NOT_CLASSIFIED_MARKERS;

std::vector<std::string> validate_datasheet(const model::SdsRoot& document);

void check_values_have_units(const json::Value& value, std::vector<std::string>& messages);
void collect_value_strings(const json::Value& value, std::vector<std::string>& out);
bool is_placeholder_name(std::string_view text);
bool looks_like_date(std::string_view text);

// True when a trimmed, lower-cased text names a hazard class (no marker found).
bool is_real_hazard_class(std::string_view text);

// A number in the shortest form that reads back, without exponent or ".0".
std::string plain_number(double value);

}  // namespace veltrane::validator
