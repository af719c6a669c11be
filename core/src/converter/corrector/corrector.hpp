// The correction pass: CAS check digits repaired by computation, and hazard and precautionary
// codes that are not in the GHS lists sent to the model in one request, whose answer decides
// code by code whether a code is replaced, deleted or kept. The pass never fails: everything it
// does, failures included, becomes a warning text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "converter/corrector/correction_reply.hpp"
#include "converter/llm/backend.hpp"
#include "model/document.hpp"

namespace veltrane::corrector {

inline constexpr std::string_view kEventTarget = "veltrane_core::converter::corrector";

// "You are a GHS hazard/precautionary code validator. ..." (the request's system prompt)
extern const std::string_view CORRECTION_SYSTEM_PROMPT;
// The user prompt; its two "{}" take the excerpt and the codes array, in this order.
extern const std::string_view CORRECTION_USER_PROMPT;

extern const std::vector<std::string_view> SECTION2_HEADINGS;
extern const std::vector<std::string_view> SECTION3_HEADINGS;

// One thing the pass may correct.
struct HazardCodeCandidate {
    std::string code;  // as written in the document
    std::optional<std::string> full_text;
    std::size_t position = 0;  // in HazardStatement
};
struct PrecautionaryCodeCandidate {
    std::string code;
    std::optional<std::string> full_text;
    std::size_t position = 0;  // in its group's list
    model::PrecautionaryGroup group = model::PrecautionaryGroup::Prevention;
};
struct CasCandidate {
    std::string cas;  // as written
    std::size_t entry = 0;  // in CompositionAndConcentration
    std::uint32_t expected_digit = 0;
};
using CorrectionCandidate = std::variant<HazardCodeCandidate, PrecautionaryCodeCandidate, CasCandidate>;

struct CorrectionOutcome {
    std::vector<std::string> warnings;               // in the order produced
    std::vector<std::string> corrected_cas_numbers;  // the new CAS texts, in repair order
};

// Hazard codes, then precautionary codes (Prevention, Response, Storage, Disposal), then CAS
// numbers with a wrong check digit; each in list order.
std::vector<CorrectionCandidate> collect_correction_candidates(const model::SdsRoot& document);

// The text without its last character, followed by the digit.
std::string replace_cas_check_digit(std::string_view text, std::uint32_t digit);

// Rewrites every text of the candidates' composition entries that equals a CAS candidate's text
// with the computed check digit, in candidate order, with one warning and one new text each.
void repair_cas_numbers(model::SdsRoot& document, const std::vector<CorrectionCandidate>& candidates,
                        CorrectionOutcome& outcome);

// The part of the source text that holds section 2: at most 500 bytes, whole characters only.
std::string extract_section2_excerpt(std::string_view source_text);

// The compact JSON array of the code candidates sent to the model (CAS candidates are skipped).
std::string build_codes_array(const std::vector<CorrectionCandidate>& code_candidates);

// The user prompt with the excerpt and the codes array filled in.
std::string build_correction_user_prompt(std::string_view excerpt, std::string_view codes_array);

// Applies the model's corrections to the statements the code candidates were collected from and
// appends one warning per candidate. Positions refer to the lists as collected, also after
// earlier removals.
void apply_code_corrections(model::SdsRoot& document, const std::vector<CorrectionCandidate>& code_candidates,
                            const std::vector<CorrectionEntry>& corrections, std::vector<std::string>& warnings);

// The whole pass. Sends at most one request, and only when some code is unknown; blocks until
// its answer is in (run it inside the runtime).
CorrectionOutcome run_correction_pass(model::SdsRoot& document, std::string_view source_text,
                                      const llm::LlmBackend& backend);

}  // namespace veltrane::corrector
