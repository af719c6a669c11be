/*
 * Runs the correction pass from start to end. It collects candidates and repairs CAS check digits
 * locally first. Any remaining hazard and precautionary code candidates go to the model in a
 * single request, and the parsed answer is applied. When the request or the parse fails, the
 * failure becomes one event and one warning, and the codes stay as they were, while CAS repairs
 * already made remain in the document and the outcome.
 */
#include "converter/corrector/corrector.hpp"
#include "util/events.hpp"

namespace veltrane::corrector {

CorrectionOutcome run_correction_pass(model::SdsRoot& document, std::string_view source_text,
                                      const llm::LlmBackend& backend) {
    CorrectionOutcome outcome;
    std::vector<CorrectionCandidate> candidates = collect_correction_candidates(document);
    // A document with nothing to correct returns an empty outcome and sends no request.
    if (candidates.empty()) return outcome;

    // CAS repairs come before the request and do not depend on it, so they survive a failed or
    // unparsable answer.
    repair_cas_numbers(document, candidates, outcome);

    // Moves the hazard and precautionary candidates out in their collected order; the moved-from
    // elements of candidates are not read again.
    std::vector<CorrectionCandidate> code_candidates;
    for (auto& candidate : candidates)
        if (!std::holds_alternative<CasCandidate>(candidate)) code_candidates.push_back(std::move(candidate));
    // If only CAS numbers needed work, no request is made.
    if (code_candidates.empty()) return outcome;

    std::string excerpt = extract_section2_excerpt(source_text);
    // The array is written by our own printer into memory; nothing in it can fail.
    std::string codes = build_codes_array(code_candidates);
    std::string user_prompt = build_correction_user_prompt(excerpt, codes);

    std::string failure;
    // Both failure routes, a failed request and an answer that cannot be parsed, leave their text
    // in failure and fall through to the shared warning below.
    auto answer = llm::send_llm_request(backend, CORRECTION_SYSTEM_PROMPT, user_prompt);
    if (!answer) {
        failure = answer.error().to_string();
    } else {
        auto entries = parse_correction_entries(answer.value());
        if (entries) {
            // The only path that returns without a failure warning; apply_code_corrections adds
            // one warning per code candidate.
            apply_code_corrections(document, code_candidates, entries.value(), outcome.warnings);
            return outcome;
        }
        failure = std::move(entries.error());
    }

    events::emit(events::Level::Warn, kEventTarget, "correction pass: LLM call failed \u2014 " + failure);
    // This warning comes after any CAS warnings already in the outcome and tells the reader that
    // no H/P code was changed.
    outcome.warnings.push_back("Correction pass: LLM call failed (" + failure + "); H/P-code corrections skipped.");
    return outcome;
}

}  // namespace veltrane::corrector
