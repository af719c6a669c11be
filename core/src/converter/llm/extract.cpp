#include "converter/llm/extract.hpp"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

#include "converter/llm/prompts.hpp"
#include "converter/llm/sections.hpp"
#include "model/engine.hpp"
#include "runtime/runtime.hpp"
#include "util/events.hpp"

namespace veltrane::llm {

namespace {

using RequestResult = Result<std::string, converter::ConvertError>;

template <class Keys>
bool has_key(const Keys& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A request whose attempt threw is a fault of the program, not of the service.
RequestResult joined_result(runtime::Joined<RequestResult> joined) {
    if (!joined) throw std::runtime_error("model request task failed: " + joined.error().description);
    return std::move(*joined);
}

// The results of both requests, waited for together.
std::pair<RequestResult, RequestResult> join_group_requests(RequestFuture& a, RequestFuture& b) {
    auto joined_a = a.get();
    auto joined_b = b.get();
    if (!joined_a) throw std::runtime_error("model request task failed: " + joined_a.error().description);
    if (!joined_b) throw std::runtime_error("model request task failed: " + joined_b.error().description);
    return {std::move(*joined_a), std::move(*joined_b)};
}

void trace(std::string_view label, const std::string& answer) {
    if (!events::enabled()) return;
    std::string message(label);
    message += answer;
    events::emit(events::Level::Trace, kLlmEventTarget, message);
}

void warn(const std::string& message) { events::emit(events::Level::Warn, kLlmEventTarget, message); }

}  // namespace

model::SdsRoot merge_section_results(model::SdsRoot first, model::SdsRoot second,
                                     std::span<const std::string_view> asked_of_second) {
    model::SdsRoot merged;
    model::for_each_field<model::SdsRoot>([&](auto fd) {
        using Fd = decltype(fd);
        auto& a = first.*Fd::member;
        auto& b = second.*Fd::member;
        auto& preferred = has_key(asked_of_second, Fd::key) ? b : a;
        auto& other = has_key(asked_of_second, Fd::key) ? a : b;
        if (preferred)
            merged.*Fd::member = std::move(preferred);
        else if (other)
            merged.*Fd::member = std::move(other);
    });
    return merged;
}

std::vector<std::string> still_absent_sections(const model::SdsRoot& document,
                                               std::span<const std::string> candidates) {
    std::vector<std::string> out;
    model::for_each_field<model::SdsRoot>([&](auto fd) {
        using Fd = decltype(fd);
        if (!(document.*Fd::member).has_value() && has_key(candidates, Fd::key)) out.emplace_back(Fd::key);
    });
    return out;
}

std::vector<std::string> format_skipped_section_warnings(const std::vector<std::string>& skipped) {
    std::vector<std::string> out;
    out.reserve(skipped.size());
    for (const auto& key : skipped) out.push_back(key + ": skipped (schema mismatch — check logs for details)");
    return out;
}

Result<SectionExtraction, converter::ConvertError> extract_section_groups(
    std::string_view text, const LlmBackend& backend, std::optional<converter::SourceLanguage> language,
    std::optional<converter::TargetCountry> country) {
    return extract_section_groups_with(&send_llm_request_async, text, backend, language, country);
}

Result<SectionExtraction, converter::ConvertError> extract_section_groups_with(
    const RequestSender& send, std::string_view text, const LlmBackend& backend,
    std::optional<converter::SourceLanguage> language, std::optional<converter::TargetCountry> country) {
    const std::string system_prompt = build_system_prompt(language, country);
    const std::string hint = language_hint(language);
    const std::string document = escape_document(text);
    const std::string prompt_a = build_group_prompt(hint, join_section_keys(GROUP_A_SECTIONS), document);
    const std::string prompt_b = build_group_prompt(hint, join_section_keys(GROUP_B_SECTIONS), document);

    // Both requests run to completion, each with its own repeats, whatever the other's outcome.
    // An attempt holds a blocking thread only while its request is on the wire; the pauses between
    // attempts are timers, so a pause in one request never holds up the other. This thread only
    // waits for the two results.
    auto future_a = send(backend, system_prompt, prompt_a);
    RequestFuture future_b;
    try {
        future_b = send(backend, system_prompt, prompt_b);
    } catch (...) {
        (void)future_a.get();  // the call ends only once every request it started has finished
        throw;
    }
    auto [answer_a, answer_b] = join_group_requests(future_a, future_b);
    if (!answer_a) return fail(std::move(answer_a).error());
    if (!answer_b) return fail(std::move(answer_b).error());

    trace("Group A JSON:\n", *answer_a);
    trace("Group B JSON:\n", *answer_b);

    auto parsed_a = parse_llm_sections(*answer_a);
    if (!parsed_a) return fail(std::move(parsed_a).error());
    auto parsed_b = parse_llm_sections(*answer_b);
    if (!parsed_b) return fail(std::move(parsed_b).error());

    // Each section comes from the group that asked for it; the other group's copy fills a gap only.
    model::SdsRoot merged = merge_section_results(std::move(parsed_a->document), std::move(parsed_b->document),
                                                  GROUP_B_SECTIONS);
    std::vector<std::string> rejected = std::move(parsed_a->skipped);
    rejected.insert(rejected.end(), parsed_b->skipped.begin(), parsed_b->skipped.end());
    // A rejected section the other group delivered is not missing.
    std::vector<std::string> skipped = still_absent_sections(merged, rejected);

    if (!skipped.empty()) {
        const std::string keys = join_section_keys(skipped);
        warn("Retrying " + std::to_string(skipped.size()) + " skipped sections: " + keys);
        const std::string prompt_retry = build_retry_prompt(hint, keys, document);
        auto retry = joined_result(send(backend, system_prompt, prompt_retry).get());
        if (!retry) {
            warn("LLM retry call failed: " + retry.error().to_string());
        } else {
            trace("Retry JSON:\n", *retry);
            auto parsed_retry = parse_llm_sections(*retry);
            if (!parsed_retry) {
                warn("Retry JSON parse failed: " + parsed_retry.error().to_string());
            } else {
                std::vector<std::string_view> asked(skipped.begin(), skipped.end());
                merged = merge_section_results(std::move(merged), std::move(parsed_retry->document), asked);
                // Still missing: every retried key the retry did not deliver, and any section the
                // retry sent unasked in a shape its reader rejected.
                rejected = std::move(skipped);
                rejected.insert(rejected.end(), parsed_retry->skipped.begin(), parsed_retry->skipped.end());
                skipped = still_absent_sections(merged, rejected);
            }
        }
    }

    return SectionExtraction{std::move(merged), format_skipped_section_warnings(skipped)};
}

}  // namespace veltrane::llm
