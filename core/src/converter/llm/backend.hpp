// The model service of one conversion call: which request style, where, with which key, model
// and answer limit, and the call's own HTTP client.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "converter/error.hpp"
#include "runtime/runtime.hpp"
#include "util/events.hpp"
#include "util/result.hpp"

namespace veltrane::http {
class ModelClient;
}

namespace veltrane::llm {

// The target of every diagnostic event of the model requests and the reading of their answers.
inline constexpr std::string_view kEventTarget = "veltrane_core::converter::llm";

inline void emit_event(events::Level level, std::string_view message,
                       std::initializer_list<events::Field> fields = {}) {
    events::emit(level, kEventTarget, message, fields);
}

struct LlmBackend {
    enum class Kind { OpenAiCompatible, Anthropic };
    Kind kind = Kind::Anthropic;
    std::string api_key;
    std::string model;
    std::uint32_t max_tokens = 16384;
    // The full URL requests go to: the row's endpoint for the OpenAI style, the fixed Messages
    // endpoint for Anthropic. Only C++ tests set another one (a loopback server).
    std::string endpoint_url;
    std::shared_ptr<const http::ModelClient> client;
};

// Builds the call's backend and its HTTP client; an unknown name selects the Anthropic kind.
// Throws std::runtime_error when the client cannot be built (the binding layer raises it as its
// panic exception).
LlmBackend backend_from_name(std::string_view name, std::string api_key, std::string model,
                             std::uint32_t max_tokens);

// A backend of the given kind that sends to `endpoint_url` (tests point it at a loopback server).
LlmBackend backend_for_endpoint(LlmBackend::Kind kind, std::string endpoint_url, std::string api_key,
                                std::string model, std::uint32_t max_tokens);

using LlmAnswer = Result<std::string, converter::ConvertError>;

// Sends one system-plus-user prompt without waiting; the future gets the answer text or the
// error. Each attempt runs as a blocking task of the runtime the caller is in (the shared one
// outside any); a 429 or 529 emits its WARN event and arms a timer of that runtime whose firing
// starts the next attempt, so no thread waits out a pause. The body is built before it returns
// and the backend is copied: neither the prompts nor the backend need outlive the call. An
// attempt that throws gives a JoinError carrying the exception.
runtime::Future<runtime::Joined<LlmAnswer>> send_llm_request_async(const LlmBackend& backend,
                                                                   std::string_view system_prompt,
                                                                   std::string_view user_prompt);

// send_llm_request_async, waited for: returns the answer text or the error, and passes on what an
// attempt threw. Blocks the calling thread (the body's own, as in block_on, or a task's) until
// the answer is in; two calls may run at once on one backend.
LlmAnswer send_llm_request(const LlmBackend& backend, std::string_view system_prompt,
                           std::string_view user_prompt);

// Test seam: called with each pause between repeats in place of waiting it; the next attempt then
// follows on a timer of no length (nullptr restores the real pauses).
using RetryPause = void (*)(std::chrono::seconds);
void set_retry_pause_for_tests(RetryPause pause);

}  // namespace veltrane::llm
