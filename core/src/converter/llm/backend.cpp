#include "converter/llm/backend.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>

#include "converter/extractor/utf8.hpp"
#include "converter/llm/repair.hpp"
#include "http/model_client.hpp"
#include "json/printer.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"
#include "runtime/runtime.hpp"

namespace veltrane::llm {

namespace {

using converter::ConvertError;

struct Provider {
    std::string_view name;
    std::string_view endpoint;
};

// Matched as exact byte strings; every other name selects the Anthropic Messages API.
constexpr std::array<Provider, 6> kProviders = {{
    {"groq", "https://api.groq.com/openai/v1/chat/completions"},
    {"local", "http://localhost:11434/v1/chat/completions"},
    {"gemini", "https://generativelanguage.googleapis.com/v1beta/openai/chat/completions"},
    {"openai", "https://api.openai.com/v1/chat/completions"},
    // Cohere's OpenAI-compatible endpoint: its native chat endpoint answers in another shape.
    {"cohere", "https://api.cohere.ai/compatibility/v1/chat/completions"},
    {"mistral", "https://api.mistral.ai/v1/chat/completions"},
}};

constexpr std::string_view kAnthropicEndpoint = "https://api.anthropic.com/v1/messages";

constexpr int kMaxRepeats = 3;

std::shared_ptr<const http::ModelClient> build_client() {
    try {
        return std::make_shared<const http::ModelClient>(http::ModelClientSettings{});
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("building the model service's HTTP client failed: ") + e.what());
    }
}

json::Value message(std::string_view role, std::string_view content) {
    return json::Value::object({{"content", std::string(content)}, {"role", std::string(role)}});
}

std::string request_body(const LlmBackend& b, std::string_view system_prompt, std::string_view user_prompt) {
    json::Value body = json::Value::object();
    body["max_tokens"] = b.max_tokens;
    body["model"] = b.model;
    body["temperature"] = 0;
    if (b.kind == LlmBackend::Kind::OpenAiCompatible) {
        body["messages"] = json::Value::array({message("system", system_prompt), message("user", user_prompt)});
    } else {
        body["messages"] = json::Value::array({message("user", user_prompt)});
        json::Value block = json::Value::object();
        block["cache_control"] = json::Value::object({{"type", "ephemeral"}});
        block["text"] = std::string(system_prompt);
        block["type"] = "text";
        body["system"] = json::Value::array({std::move(block)});
    }
    return json::print_compact(body);
}

http::HeaderList request_headers(const LlmBackend& b) {
    if (b.kind == LlmBackend::Kind::OpenAiCompatible) {
        return {{"Authorization", "Bearer " + b.api_key}, {"content-type", "application/json"}};
    }
    std::string beta = b.max_tokens > 8192 ? "extended-cache-ttl-2025-04-11,output-128k-2025-02-19"
                                           : "extended-cache-ttl-2025-04-11";
    return {{"x-api-key", b.api_key},
            {"anthropic-version", "2023-06-01"},
            {"anthropic-beta", std::move(beta)},
            {"content-type", "application/json"}};
}

std::atomic<RetryPause> g_pause_override{nullptr};

// How long the timer before the next attempt runs: the pause, or nothing when a test records it.
std::chrono::steady_clock::duration timer_for(std::chrono::seconds pause) {
    if (RetryPause p = g_pause_override.load()) {
        p(pause);
        return std::chrono::steady_clock::duration::zero();
    }
    return pause;
}

LlmAnswer read_answer(const LlmBackend& backend, http::ModelResponse& resp);

// One request with its repeats: each attempt runs as a blocking task; after a 429 or 529 a timer
// starts the next one, after 2, 4 and 8 seconds. The final answer completes `end`.
struct Exchange {
    Exchange(runtime::Runtime& r, const LlmBackend& b, std::string_view system_prompt, std::string_view user_prompt)
        : rt(r), backend(b), headers(request_headers(b)), body(request_body(b, system_prompt, user_prompt)) {}

    runtime::Runtime& rt;
    const LlmBackend backend;
    const http::HeaderList headers;
    const std::string body;  // the same bytes for every attempt
    int attempt = 0;
    runtime::ChainEnd<LlmAnswer> end;
};

void run_attempt(const std::shared_ptr<Exchange>& ex) {
    try {
        auto r = ex->backend.client->post(ex->backend.endpoint_url, ex->headers, ex->body);
        if (!r) return ex->end.complete(fail(ConvertError::http(std::move(r.error()))));
        const long status = r->status;
        if ((status == 429 || status == 529) && ex->attempt < kMaxRepeats) {
            const int attempt = ++ex->attempt;
            const long secs = 1L << attempt;
            emit_event(events::Level::Warn, "HTTP " + std::to_string(status) + " (attempt " + std::to_string(attempt) +
                                                "/" + std::to_string(kMaxRepeats) + "), retrying in " +
                                                std::to_string(secs) + "s");
            // The answer is dropped unread; this thread is free again while the timer runs.
            ex->rt.post_blocking_after(timer_for(std::chrono::seconds(secs)), [ex] { run_attempt(ex); });
            return;
        }
        ex->end.complete(read_answer(ex->backend, *r));
    } catch (...) {
        ex->end.complete_with_current_exception();
    }
}

// The member of an object, or nullptr (also when the value is no object).
const json::Value* member(const json::Value* v, const char* key) {
    if (v == nullptr || !v->is_object()) return nullptr;
    auto it = v->find(key);
    return it == v->end() ? nullptr : &*it;
}

// The first element of a non-empty array, or nullptr.
const json::Value* first(const json::Value* v) {
    if (v == nullptr || !v->is_array() || v->empty()) return nullptr;
    return &(*v)[0];
}

}  // namespace

void set_retry_pause_for_tests(RetryPause pause) { g_pause_override.store(pause); }

LlmBackend backend_from_name(std::string_view name, std::string api_key, std::string model, std::uint32_t max_tokens) {
    LlmBackend b;
    b.kind = LlmBackend::Kind::Anthropic;
    b.endpoint_url = std::string(kAnthropicEndpoint);
    for (const auto& p : kProviders) {
        if (p.name == name) {
            b.kind = LlmBackend::Kind::OpenAiCompatible;
            b.endpoint_url = std::string(p.endpoint);
            break;
        }
    }
    b.api_key = std::move(api_key);
    b.model = std::move(model);
    b.max_tokens = max_tokens;
    b.client = build_client();
    return b;
}

LlmBackend backend_for_endpoint(LlmBackend::Kind kind, std::string endpoint_url, std::string api_key,
                                std::string model, std::uint32_t max_tokens) {
    LlmBackend b;
    b.kind = kind;
    b.endpoint_url = std::move(endpoint_url);
    b.api_key = std::move(api_key);
    b.model = std::move(model);
    b.max_tokens = max_tokens;
    b.client = build_client();
    return b;
}

runtime::Future<runtime::Joined<LlmAnswer>> send_llm_request_async(const LlmBackend& backend,
                                                                   std::string_view system_prompt,
                                                                   std::string_view user_prompt) {
    runtime::Runtime* current = runtime::Runtime::current();
    runtime::Runtime& rt = current ? *current : runtime::shared_runtime();
    auto ex = std::make_shared<Exchange>(rt, backend, system_prompt, user_prompt);
    auto future = ex->end.future();
    if (!backend.client) {
        ex->end.complete(fail(ConvertError::http("builder error: the backend has no HTTP client")));
        return future;
    }
    rt.post_blocking([ex] { run_attempt(ex); });
    return future;
}

LlmAnswer send_llm_request(const LlmBackend& backend, std::string_view system_prompt, std::string_view user_prompt) {
    return runtime::wait_rethrowing(send_llm_request_async(backend, system_prompt, user_prompt));
}

namespace {

// The final answer of an exchange: the error for a status outside 2xx, else the answer text at
// the style's path.
LlmAnswer read_answer(const LlmBackend& backend, http::ModelResponse& resp) {
    if (resp.status < 200 || resp.status > 299) {
        std::string text = resp.body_error ? "<body read error: " + *resp.body_error + ">"
                                           : extractor::decode_utf8_lossy(resp.body);
        return fail(ConvertError(ConvertError::LlmApi{static_cast<std::uint16_t>(resp.status), std::move(text)}));
    }
    if (resp.body_error) return fail(ConvertError::http(std::move(*resp.body_error)));
    auto parsed = json::parse_value(resp.body);
    if (!parsed) return fail(ConvertError::http("error decoding response body: " + parsed.error()));
    const json::Value& answer = *parsed;

    if (backend.kind == LlmBackend::Kind::OpenAiCompatible) {
        const json::Value* content = member(member(first(member(&answer, "choices")), "message"), "content");
        if (content == nullptr || !content->is_string()) {
            return fail(ConvertError(ConvertError::LlmParse{"missing choices[0].message.content"}));
        }
        return strip_code_fences(content->get_ref<const std::string&>());
    }

    const json::Value* stop = member(&answer, "stop_reason");
    const std::string stop_reason = stop && stop->is_string() ? stop->get<std::string>() : "<none>";
    std::uint64_t out_tokens = 0;
    if (const json::Value* used = member(member(&answer, "usage"), "output_tokens")) {
        if (used->is_number_unsigned()) out_tokens = used->get<std::uint64_t>();
        else if (used->is_number_integer() && used->get<std::int64_t>() >= 0) out_tokens = used->get<std::uint64_t>();
    }
    emit_event(events::Level::Debug, "Anthropic response",
               {{"stop_reason", stop_reason},
                {"out_tokens", std::to_string(out_tokens)},
                {"max_tokens", std::to_string(backend.max_tokens)}});
    if (stop_reason == "max_tokens") {
        emit_event(events::Level::Warn, "Anthropic API stop_reason=max_tokens \u2014 response truncated (used " +
                                            std::to_string(out_tokens) + " of " + std::to_string(backend.max_tokens) +
                                            " max_tokens).");
    }
    const json::Value* text = member(first(member(&answer, "content")), "text");
    if (text == nullptr || !text->is_string()) return fail(ConvertError(ConvertError::LlmParse{"missing content[0].text"}));
    return text->get<std::string>();
}

}  // namespace

}  // namespace veltrane::llm
