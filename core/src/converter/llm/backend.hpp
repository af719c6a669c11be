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

// Sends one system-plus-user prompt and returns the answer text, repeating on 429 and 529 with
// pauses on the runtime's timer. Blocks the calling thread until the answer is in; callers run
// it inside a runtime (block_on or a task), and two calls may run at once on one backend.
Result<std::string, converter::ConvertError> send_llm_request(const LlmBackend& backend,
                                                              std::string_view system_prompt,
                                                              std::string_view user_prompt);

// Test seam: replaces the timer wait between repeats (nullptr restores the runtime's timer).
using RetryPause = void (*)(std::chrono::seconds);
void set_retry_pause_for_tests(RetryPause pause);

}  // namespace veltrane::llm
