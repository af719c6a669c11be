// Section extraction through the model: two concurrent requests over two groups of sections,
// each answer read section by section, the two merged, one retry for the sections whose reading
// failed, and a warning for each section still missing for that reason.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "converter/error.hpp"
#include "converter/llm/backend.hpp"
#include "converter/options.hpp"
#include "converter/report.hpp"
#include "model/document.hpp"
#include "util/result.hpp"

namespace veltrane::llm {

// The first nine keys of SECTION_KEYS.
inline constexpr std::array<std::string_view, 9> GROUP_A_SECTIONS{
    "Datasheet",        "Identification",       "HazardIdentification",      "Composition",
    "FirstAidMeasures", "FireFightingMeasures", "AccidentalReleaseMeasures", "HandlingAndStorage",
    "ExposureControlPersonalProtection",
};

// The other eight.
inline constexpr std::array<std::string_view, 8> GROUP_B_SECTIONS{
    "PhysicalChemicalProperties", "StabilityReactivity",  "ToxicologicalInformation", "EcologicalInformation",
    "DisposalConsiderations",     "TransportInformation", "RegulatoryInformation",    "OtherInformation",
};

struct SectionExtraction {
    model::SdsRoot document;
    // One text per section the model sent in a shape its reader rejected and that is still absent.
    std::vector<std::string> warnings;
};

// Runs inside the runtime (block_on or a task): the two group requests and the retry are
// asynchronous requests on the runtime the caller is in, and the calling thread waits for their
// results. `language` is the caller's option unchanged (absent: the model detects it); `country`
// is the resolved target country.
Result<SectionExtraction, converter::ConvertError> extract_section_groups(
    std::string_view text, const LlmBackend& backend, std::optional<converter::SourceLanguage> language,
    std::optional<converter::TargetCountry> country);

// How one model request is started: send_llm_request_async, or (in tests) a function that routes
// each prompt to a server of its own. What runs after it returns must not read the prompts.
using RequestFuture = runtime::Future<runtime::Joined<LlmAnswer>>;
using RequestSender = std::function<RequestFuture(const LlmBackend& backend, std::string_view system_prompt,
                                                  std::string_view user_prompt)>;

// extract_section_groups with its requests sent through `send`.
Result<SectionExtraction, converter::ConvertError> extract_section_groups_with(
    const RequestSender& send, std::string_view text, const LlmBackend& backend,
    std::optional<converter::SourceLanguage> language, std::optional<converter::TargetCountry> country);

// Section by section: a key in `asked_of_second` takes second's section when present, every other
// key takes first's when present; the other side only fills a gap.
model::SdsRoot merge_section_results(model::SdsRoot first, model::SdsRoot second,
                                     std::span<const std::string_view> asked_of_second);

// The keys of `candidates` whose section is absent in `document`, once each, in SECTION_KEYS order.
std::vector<std::string> still_absent_sections(const model::SdsRoot& document,
                                               std::span<const std::string> candidates);

// "{key}: skipped (schema mismatch — check logs for details)" per key, in order.
std::vector<std::string> format_skipped_section_warnings(const std::vector<std::string>& skipped);

}  // namespace veltrane::llm
