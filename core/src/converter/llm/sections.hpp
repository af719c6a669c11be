// Reading a model answer section by section: a section that does not fit its type is left out
// and named in the skipped list, so one malformed section costs only that section.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/error.hpp"
#include "json/value.hpp"
#include "model/document.hpp"
#include "util/result.hpp"

namespace veltrane::llm {

inline constexpr std::string_view kLlmEventTarget = "veltrane_core::converter::llm";

// The seventeen top-level keys, in document order: the key table of SdsRoot.
inline constexpr const std::array<std::string_view, 17>& SECTION_KEYS = model::Table<model::SdsRoot>::keys;

// SECTION_KEYS without the two list sections.
inline constexpr std::array<std::string_view, 15> SINGLE_OBJECT_SECTION_KEYS{
    "Datasheet",          "Identification",
    "HazardIdentification", "Composition",
    "FirstAidMeasures",   "FireFightingMeasures",
    "AccidentalReleaseMeasures", "HandlingAndStorage",
    "ExposureControlPersonalProtection", "PhysicalChemicalProperties",
    "StabilityReactivity", "DisposalConsiderations",
    "TransportInformation", "RegulatoryInformation",
    "OtherInformation",
};

// Members whose array of texts is joined into one text before reading.
inline constexpr std::array<std::string_view, 6> JOINED_TEXT_KEYS{
    "FullText", "Substance", "ReactivityDescription", "StabilityDescription", "ConditionsToAvoid", "MaterialsToAvoid",
};

// Text properties that the model tends to send as objects.
inline constexpr std::array<std::string_view, 3> FLATTENED_PROPERTY_KEYS{"Colour", "Odour", "PhysicalState"};

struct ParsedSections {
    model::SdsRoot document;
    // Keys of sections the answer sent but their readers rejected, in SECTION_KEYS order.
    std::vector<std::string> skipped;
};

// The answer text through the repair ladder, then read section by section.
Result<ParsedSections, converter::ConvertError> parse_llm_sections(std::string_view answer);

// The stages after the ladder: normalisation, the object check, the unwrap pass and the reading
// of each section. The normalisation follows the document's types where the answer does, so a
// field declared as a list of texts keeps its array in the object and the array form alike.
Result<ParsedSections, converter::ConvertError> read_llm_sections(json::Value value);

// Joins text arrays of JOINED_TEXT_KEYS and flattens FLATTENED_PROPERTY_KEYS objects, in place;
// `inside_additional_info` is set for the direct value of an "AdditionalInfo" member.
void normalize_text_properties(json::Value& value, bool inside_additional_info);

// The text an object or array stands for, if any.
std::optional<std::string> flatten_text_value(const json::Value& value);

}  // namespace veltrane::llm
