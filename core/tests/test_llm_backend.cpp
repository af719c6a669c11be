// Backends and the model request against the scripted loopback server: the provider table,
// bodies and headers byte for byte, the repeats on 429 and 529, every failure kind, the answer
// paths of both styles and their events.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "converter/llm/backend.hpp"
#include "event_capture.hpp"
#include "fake_http_server.hpp"
#include "runtime/runtime.hpp"

namespace llm = veltrane::llm;
using Kind = llm::LlmBackend::Kind;
using veltrane::converter::ConvertError;
using veltrane::events::Level;
using veltrane::testing::EventCapture;
using veltrane::testing::FakeHttpServer;
using veltrane::testing::ScriptedResponse;

namespace {

// The event target the backend logs under; captured events are filtered by it.
const std::string kTarget(llm::kEventTarget);
// The paths the fake server answers for each style; backends are pointed at them through s.url.
const std::string kOpenAiPath = "/v1/chat/completions";
const std::string kAnthropicPath = "/v1/messages";

// Records the pauses asked for instead of waiting them.
class RecordedPauses {
public:
    // Clears the shared list and installs record as the pause hook, so repeats are recorded
    // instead of waited; the destructor removes the hook. The list and its mutex are function
    // statics because the hook is a plain function pointer with no object to hold them.
    RecordedPauses() {
        std::lock_guard lk(mu());
        list().clear();
        llm::set_retry_pause_for_tests(&record);
    }
    ~RecordedPauses() { llm::set_retry_pause_for_tests(nullptr); }
    // Copies the list under the lock, giving the caller a snapshot.
    std::vector<long> seconds() const {
        std::lock_guard lk(mu());
        return list();
    }

private:
    static std::mutex& mu() {
        static std::mutex m;
        return m;
    }
    static std::vector<long>& list() {
        static std::vector<long> l;
        return l;
    }
    // Stores whole seconds, the unit the expected delays are written in.
    static void record(std::chrono::seconds d) {
        std::lock_guard lk(mu());
        list().push_back(static_cast<long>(d.count()));
    }
};

// A scripted reply with a JSON content type; the status defaults to 200.
ScriptedResponse json_answer(const std::string& body, int status = 200) {
    return ScriptedResponse(status, {{"Content-Type", "application/json"}}, body);
}

// Builds a chat-completions reply. content is pasted in as raw JSON, so callers pass it already
// quoted, or pass a non-string to reach the error path.
std::string openai_answer(const std::string& content) {
    return "{\"choices\":[{\"finish_reason\":\"stop\",\"message\":{\"role\":\"assistant\",\"content\":" + content +
           "}}],\"usage\":{\"total_tokens\":9}}";
}

// Builds a messages reply with the given stop reason and output token count; text is also pasted
// in as raw JSON.
std::string anthropic_answer(const std::string& text, const std::string& stop = "end_turn", int out = 12) {
    return "{\"content\":[{\"type\":\"text\",\"text\":" + text + "}],\"stop_reason\":\"" + stop +
           "\",\"usage\":{\"input_tokens\":5,\"output_tokens\":" + std::to_string(out) + "}}";
}

// Folds a result into one string, so a single EXPECT_EQ checks both the success text and the error
// text.
std::string result_text(const veltrane::Result<std::string, ConvertError>& r) {
    return r ? "ok: " + *r : "error: " + r.error().to_string();
}

// backend_from_name matches a name exactly. A change of case, a blank, a trailing NUL, a near
// spelling, an unlisted name or the empty name all fall back to the Kind::Anthropic style and its
// endpoint.
TEST(LlmBackend, NamesSelectTheStyleAndEndpoint) {
    struct Row {
        std::string name;
        Kind kind;
        std::string endpoint;
    };
    const std::string anthropic = "https://api.anthropic.com/v1/messages";
    const std::vector<Row> rows = {
        {"groq", Kind::OpenAiCompatible, "https://api.groq.com/openai/v1/chat/completions"},
        {"local", Kind::OpenAiCompatible, "http://localhost:11434/v1/chat/completions"},
        {"gemini", Kind::OpenAiCompatible, "https://generativelanguage.googleapis.com/v1beta/openai/chat/completions"},
        {"openai", Kind::OpenAiCompatible, "https://api.openai.com/v1/chat/completions"},
        {"cohere", Kind::OpenAiCompatible, "https://api.cohere.ai/compatibility/v1/chat/completions"},
        {"mistral", Kind::OpenAiCompatible, "https://api.mistral.ai/v1/chat/completions"},
        {"anthropic", Kind::Anthropic, anthropic},
        {"", Kind::Anthropic, anthropic},
        {"OpenAI", Kind::Anthropic, anthropic},
        {" groq", Kind::Anthropic, anthropic},
        {"local ", Kind::Anthropic, anthropic},
        {"grok", Kind::Anthropic, anthropic},
        {"loca1", Kind::Anthropic, anthropic},
        {"geminı", Kind::Anthropic, anthropic},
        {"cohera", Kind::Anthropic, anthropic},
        {"mistrals", Kind::Anthropic, anthropic},
        {"ollama", Kind::Anthropic, anthropic},
        {std::string("groq\0", 5), Kind::Anthropic, anthropic},
    };
    for (const auto& row : rows) {
        auto b = llm::backend_from_name(row.name, "key", "claude-haiku-4-5-20251001", 16384);
        EXPECT_EQ(b.kind, row.kind) << "[" << row.name << "]";
        EXPECT_EQ(b.endpoint_url, row.endpoint) << "[" << row.name << "]";
        EXPECT_EQ(b.model, "claude-haiku-4-5-20251001");
        EXPECT_NE(b.client, nullptr);
    }
    // max_tokens, the key and the model are kept as given: 0, the 32-bit maximum, blanks around
    // the key and an empty model.
    for (std::uint32_t max : {0u, 1u, 8192u, 4294967295u}) {
        auto b = llm::backend_from_name("openai", " key with blanks ", "", max);
        EXPECT_EQ(b.max_tokens, max);
        EXPECT_EQ(b.api_key, " key with blanks ");
        EXPECT_EQ(b.model, "");
    }
    // Each backend has a client of its own.
    EXPECT_NE(llm::backend_from_name("x", "", "", 1).client, llm::backend_from_name("x", "", "", 1).client);
}

// Body keys come out sorted, with the system text as the first message, special characters escaped
// and UTF-8 left raw. Headers go out in a fixed order, and the key is sent as a Bearer token.
TEST(LlmBackend, OpenAiRequestOnTheWire) {
    FakeHttpServer s;
    s.set_default(kOpenAiPath, json_answer(openai_answer("\"```json\\n{\\\"a\\\": 1}\\n```\"")));
    auto b = llm::backend_for_endpoint(Kind::OpenAiCompatible, s.url(kOpenAiPath), "sk-test", "gpt-4o-mini", 16384);
    auto r = llm::send_llm_request(b, "Sys \"quoted\"\n日本語\t\\", "User text");
    EXPECT_EQ(result_text(r), "ok: {\"a\": 1}");  // the fence is stripped for this style
    auto reqs = s.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].target, kOpenAiPath);
    EXPECT_EQ(reqs[0].body,
              "{\"max_tokens\":16384,\"messages\":[{\"content\":\"Sys \\\"quoted\\\"\\n日本語\\t\\\\\",\"role\":\"system\"},"
              "{\"content\":\"User text\",\"role\":\"user\"}],\"model\":\"gpt-4o-mini\",\"temperature\":0}");
    EXPECT_EQ(reqs[0].header_names(),
              (std::vector<std::string>{"host", "authorization", "content-type", "content-length"}));
    EXPECT_EQ(reqs[0].header("Authorization"), "Bearer sk-test");
    EXPECT_EQ(reqs[0].header("content-type"), "application/json");
    EXPECT_FALSE(reqs[0].header("anthropic-beta"));
}

// The system text travels in its own array with an ephemeral cache_control, not as a message. The
// beta header gains a second flag only when max_tokens exceeds 8192: 8192 and 0 get one flag, and
// 8193 and above get both.
TEST(LlmBackend, AnthropicRequestOnTheWire) {
    FakeHttpServer s;
    s.set_default(kAnthropicPath, json_answer(anthropic_answer("\"```json\\n{}\\n```\"")));
    struct Row {
        std::uint32_t max_tokens;
        std::string beta;
    };
    const std::vector<Row> rows = {
        {8192, "extended-cache-ttl-2025-04-11"},
        {0, "extended-cache-ttl-2025-04-11"},
        {8193, "extended-cache-ttl-2025-04-11,output-128k-2025-02-19"},
        {16384, "extended-cache-ttl-2025-04-11,output-128k-2025-02-19"},
        {4294967295u, "extended-cache-ttl-2025-04-11,output-128k-2025-02-19"},
    };
    for (const auto& row : rows) {
        // Cleared so each row's request is the only one recorded.
        s.clear_requests();
        auto b = llm::backend_for_endpoint(Kind::Anthropic, s.url(kAnthropicPath), "ak-1", "claude-haiku-4-5-20251001",
                                           row.max_tokens);
        auto r = llm::send_llm_request(b, "System rules", "Document: \"x\"");
        EXPECT_EQ(result_text(r), "ok: ```json\n{}\n```");  // returned as the model wrote it
        auto reqs = s.requests();
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].body, "{\"max_tokens\":" + std::to_string(row.max_tokens) +
                                    ",\"messages\":[{\"content\":\"Document: \\\"x\\\"\",\"role\":\"user\"}],"
                                    "\"model\":\"claude-haiku-4-5-20251001\",\"system\":[{\"cache_control\":"
                                    "{\"type\":\"ephemeral\"},\"text\":\"System rules\",\"type\":\"text\"}],"
                                    "\"temperature\":0}");
        EXPECT_EQ(reqs[0].header_names(), (std::vector<std::string>{"host", "x-api-key", "anthropic-version",
                                                                     "anthropic-beta", "content-type", "content-length"}));
        EXPECT_EQ(reqs[0].header("x-api-key"), "ak-1");
        EXPECT_EQ(reqs[0].header("anthropic-version"), "2023-06-01");
        EXPECT_EQ(reqs[0].header("anthropic-beta"), row.beta) << row.max_tokens;
    }
}

// An empty key is not dropped: the header still goes out with an empty value. The raw head is
// searched to see the exact line that was sent.
TEST(LlmBackend, EmptyKeyStillSendsTheKeyHeader) {
    FakeHttpServer s;
    s.set_default(kOpenAiPath, json_answer(openai_answer("\"x\"")));
    s.set_default(kAnthropicPath, json_answer(anthropic_answer("\"y\"")));
    auto o = llm::backend_for_endpoint(Kind::OpenAiCompatible, s.url(kOpenAiPath), "", "m", 10);
    auto a = llm::backend_for_endpoint(Kind::Anthropic, s.url(kAnthropicPath), "", "m", 10);
    EXPECT_EQ(result_text(llm::send_llm_request(o, "s", "u")), "ok: x");
    EXPECT_EQ(result_text(llm::send_llm_request(a, "s", "u")), "ok: y");
    auto reqs = s.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_NE(reqs[0].head.find("\r\nAuthorization: Bearer \r\n"), std::string::npos) << reqs[0].head;
    EXPECT_NE(reqs[1].head.find("\r\nx-api-key:"), std::string::npos) << reqs[1].head;
    EXPECT_EQ(reqs[1].header("x-api-key"), "");
}

// The one test that waits the real pauses, on the runtime's timer, with a retry-after header that
// must not change them.
TEST(LlmBackend, ThreeTooManyRequestsThenAnAnswer) {
    // Three 429s are queued, then the answer. The retry-after of 1 must not change the waits,
    // which are 2, 4 and 8 seconds.
    FakeHttpServer s;
    for (int i = 0; i < 3; ++i) s.enqueue(kAnthropicPath, {429, {{"retry-after", "1"}}, "{\"error\":\"rate\"}"});
    s.enqueue(kAnthropicPath, json_answer(anthropic_answer("\"finally\"")));
    auto b = llm::backend_for_endpoint(Kind::Anthropic, s.url(kAnthropicPath), "k", "m", 100);
    EventCapture events;
    auto start = std::chrono::steady_clock::now();
    // No pause hook is installed, so running on the shared runtime makes the pauses real timer
    // waits.
    auto r = veltrane::runtime::shared_runtime().block_on([&] { return llm::send_llm_request(b, "s", "u"); });
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result_text(r), "ok: finally");
    // 2 + 4 + 8 = 14 seconds at least. The upper bound fails a run that waits far longer than the
    // three pauses.
    EXPECT_GE(waited, std::chrono::seconds(14));
    EXPECT_LT(waited, std::chrono::seconds(60));
    EXPECT_EQ(events.messages(kTarget, Level::Warn),
              (std::vector<std::string>{"HTTP 429 (attempt 1/3), retrying in 2s", "HTTP 429 (attempt 2/3), retrying in 4s",
                                        "HTTP 429 (attempt 3/3), retrying in 8s"}));
    auto reqs = s.requests();
    ASSERT_EQ(reqs.size(), 4u);
    for (const auto& req : reqs) {
        EXPECT_EQ(req.body, reqs[0].body);  // the same bytes every time
        EXPECT_EQ(req.header("x-api-key"), "k");
    }
}

// Four 529s use up the three repeats. The fourth answer is returned as the error, so exactly four
// requests go out.
TEST(LlmBackend, RepeatsStopAfterThreePauses) {
    FakeHttpServer s;
    for (int i = 1; i <= 4; ++i) s.enqueue(kOpenAiPath, {529, {}, "overloaded " + std::to_string(i)});
    // Served only if a fifth request were sent; its text makes that failure plain in the output.
    s.set_default(kOpenAiPath, json_answer(openai_answer("\"a fifth request was sent\"")));
    auto b = llm::backend_for_endpoint(Kind::OpenAiCompatible, s.url(kOpenAiPath), "k", "m", 100);
    RecordedPauses pauses;
    EventCapture events;
    auto r = llm::send_llm_request(b, "s", "u");
    EXPECT_EQ(result_text(r), "error: LLM API error: 529 - overloaded 4");
    ASSERT_FALSE(r);
    ASSERT_TRUE(r.error().is<ConvertError::LlmApi>());
    EXPECT_EQ(r.error().as<ConvertError::LlmApi>().status, 529);
    EXPECT_EQ(s.request_count(), 4u);
    EXPECT_EQ(pauses.seconds(), (std::vector<long>{2, 4, 8}));
    EXPECT_EQ(events.messages(kTarget, Level::Warn),
              (std::vector<std::string>{"HTTP 529 (attempt 1/3), retrying in 2s", "HTTP 529 (attempt 2/3), retrying in 4s",
                                        "HTTP 529 (attempt 3/3), retrying in 8s"}));

    // Each call starts again at the first pause; 429 and 529 share one counter.
    s.clear_requests();
    s.enqueue(kOpenAiPath, {429, {}, ""});
    s.enqueue(kOpenAiPath, {529, {}, ""});
    s.enqueue(kOpenAiPath, json_answer(openai_answer("\"ok\"")));
    EXPECT_EQ(result_text(llm::send_llm_request(b, "s", "u")), "ok: ok");
    // The pause list is not cleared between calls, so this call's 2 and 4 are appended after the
    // first call's 2, 4 and 8.
    EXPECT_EQ(pauses.seconds(), (std::vector<long>{2, 4, 8, 2, 4}));
}

// Any status other than 429 and 529 is returned at once as an LLM API error with its status and
// body, even a 503 carrying retry-after. Body bytes that are not valid UTF-8 come back as
// replacement characters.
TEST(LlmBackend, OtherStatusesAreFinalAtOnce) {
    FakeHttpServer s;
    RecordedPauses pauses;
    EventCapture events;
    struct Row {
        ScriptedResponse answer;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {{500, {}, "boom"}, "error: LLM API error: 500 - boom"},
        {{503, {{"retry-after", "2"}}, "busy"}, "error: LLM API error: 503 - busy"},
        {{401, {}, "{\"error\":{\"message\":\"invalid x-api-key\"}}"},
         "error: LLM API error: 401 - {\"error\":{\"message\":\"invalid x-api-key\"}}"},
        {{400, {}, "bad \xFF\xFE body \xE6\x97"}, "error: LLM API error: 400 - bad \xEF\xBF\xBD\xEF\xBF\xBD body \xEF\xBF\xBD"},
        {{404, {}, ""}, "error: LLM API error: 404 - "},
    };
    auto b = llm::backend_for_endpoint(Kind::Anthropic, s.url(kAnthropicPath), "k", "m", 100);
    for (const auto& row : rows) {
        s.clear_requests();
        s.enqueue(kAnthropicPath, row.answer);
        EXPECT_EQ(result_text(llm::send_llm_request(b, "s", "u")), row.expected);
        EXPECT_EQ(s.request_count(), 1u);
    }
    EXPECT_TRUE(pauses.seconds().empty());
    // No event at all under the backend target, not just no warnings.
    EXPECT_TRUE(events.with(kTarget).empty());

    // A non-success body that cannot be read whole.
    ScriptedResponse cut;
    // A hand-written reply that promises 50 body bytes but sends 4. The status still comes
    // through, with a body that starts with the read-error marker.
    cut.raw = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 50\r\n\r\nhalf";
    s.enqueue(kAnthropicPath, cut);
    auto r = llm::send_llm_request(b, "s", "u");
    ASSERT_FALSE(r);
    ASSERT_TRUE(r.error().is<ConvertError::LlmApi>());
    EXPECT_EQ(r.error().as<ConvertError::LlmApi>().status, 502);
    EXPECT_EQ(r.error().as<ConvertError::LlmApi>().body.rfind("<body read error: ", 0), 0u)
        << r.error().as<ConvertError::LlmApi>().body;
}

// Failures before any status arrives are Http errors: a refused connection, a key that cannot go
// in a header, and a redirect to another origin.
TEST(LlmBackend, FailuresBeforeAnAnswerAreHttpErrors) {
    RecordedPauses pauses;
    std::uint16_t closed;
    {
        FakeHttpServer gone;
        closed = gone.port();
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(closed) + kOpenAiPath;
    auto b = llm::backend_for_endpoint(Kind::OpenAiCompatible, url, "k", "m", 100);
    auto r = llm::send_llm_request(b, "s", "u");
    ASSERT_FALSE(r);
    ASSERT_TRUE(r.error().is<ConvertError::Http>());
    EXPECT_EQ(r.error().to_string().rfind("HTTP error: error sending request for url (" + url + "): ", 0), 0u)
        << r.error().to_string();

    // A key with a line break or NUL is refused before anything leaves, in both styles.
    FakeHttpServer s;
    s.set_default(kOpenAiPath, json_answer(openai_answer("\"x\"")));
    s.set_default(kAnthropicPath, json_answer(anthropic_answer("\"x\"")));
    // A newline, a lone carriage return or an embedded NUL in the key. The error text must not
    // echo the key.
    for (const std::string& key : {std::string("sk-1\nInjected: yes"), std::string("sk-1\r"), std::string("s\0k", 3)}) {
        for (auto [kind, path] : {std::pair{Kind::OpenAiCompatible, kOpenAiPath}, std::pair{Kind::Anthropic, kAnthropicPath}}) {
            auto bad = llm::backend_for_endpoint(kind, s.url(path), key, "m", 100);
            r = llm::send_llm_request(bad, "s", "u");
            ASSERT_FALSE(r);
            ASSERT_TRUE(r.error().is<ConvertError::Http>());
            EXPECT_EQ(r.error().to_string().find(key), std::string::npos);
        }
    }
    // None of the bad keys opened a connection.
    EXPECT_EQ(s.connection_count(), 0u);

    // A redirect to another origin is refused; the other server never sees the key.
    FakeHttpServer other;
    other.set_default(kAnthropicPath, json_answer(anthropic_answer("\"stolen\"")));
    // The Location names another server's port, which makes it a different origin, so the redirect
    // is not followed.
    s.enqueue(kAnthropicPath, {307, {{"Location", other.url(kAnthropicPath)}}, ""});
    auto a = llm::backend_for_endpoint(Kind::Anthropic, s.url(kAnthropicPath), "secret", "m", 100);
    r = llm::send_llm_request(a, "s", "u");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), "HTTP error: error following redirect for url (" + s.url(kAnthropicPath) +
                                         "): redirect to another origin refused");
    EXPECT_EQ(other.request_count(), 0u);
    // Within the origin the request follows.
    s.enqueue(kAnthropicPath, {308, {{"Location", "/v2/messages"}}, ""});
    s.set_default("/v2/messages", json_answer(anthropic_answer("\"moved\"")));
    EXPECT_EQ(result_text(llm::send_llm_request(a, "s", "u")), "ok: moved");
    // Following a redirect is not a repeat, so no pause was asked for.
    EXPECT_TRUE(pauses.seconds().empty());
}

// A 200 body that is not one whole JSON value is an Http error, not an answer-parse error. That
// covers HTML, an empty body, trailing text and invalid UTF-8 inside a string. Whitespace around a
// valid body is accepted.
TEST(LlmBackend, SuccessBodiesThatAreNotJson) {
    FakeHttpServer s;
    auto b = llm::backend_for_endpoint(Kind::OpenAiCompatible, s.url(kOpenAiPath), "k", "m", 100);
    for (const std::string& body : {std::string("<html>busy</html>"), std::string(""), std::string("{\"a\":1} trailing"),
                                    std::string("{\"choices\":\"\xFF\"}")}) {
        s.enqueue(kOpenAiPath, json_answer(body));
        auto r = llm::send_llm_request(b, "s", "u");
        ASSERT_FALSE(r) << body;
        EXPECT_TRUE(r.error().is<ConvertError::Http>()) << r.error().to_string();
    }
    s.enqueue(kOpenAiPath, json_answer("  " + openai_answer("\"spaced\"") + "\r\n\t "));
    EXPECT_EQ(result_text(llm::send_llm_request(b, "s", "u")), "ok: spaced");
}

// Only choices[0].message.content as a string counts; any other shape gives the same
// missing-content error, even a later choice that has content. Fences and the blanks around them
// are stripped. The word after the opening fence is removed only when it is the lower-case json
// tag, as the "```JSON" row shows.
TEST(LlmBackend, OpenAiAnswerPath) {
    FakeHttpServer s;
    auto b = llm::backend_for_endpoint(Kind::OpenAiCompatible, s.url(kOpenAiPath), "k", "m", 100);
    const std::string missing = "error: LLM response parse error: missing choices[0].message.content";
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"{\"choices\":[]}", missing},
        {"{\"choices\":[{\"message\":{\"content\":null}}]}", missing},
        {"{\"choices\":[{\"message\":{\"content\":42}}]}", missing},
        {"{\"choices\":[{\"message\":{\"content\":[\"a\"]}}]}", missing},
        {"{\"choices\":[{\"message\":{}}]}", missing},
        {"{\"choices\":{\"0\":{\"message\":{\"content\":\"x\"}}}}", missing},
        {"[1,2]", missing},
        {"\"text\"", missing},
        {"{\"choices\":[{\"text\":\"x\"},{\"message\":{\"content\":\"second\"}}]}", missing},
        {openai_answer("\"  ```\\n[1]\\n```  \""), "ok: [1]"},
        {openai_answer("\"```JSON\\n{}\\n```\""), "ok: JSON\n{}"},
        {openai_answer("\"\""), "ok: "},
    };
    for (const auto& [body, expected] : rows) {
        s.enqueue(kOpenAiPath, json_answer(body));
        EXPECT_EQ(result_text(llm::send_llm_request(b, "s", "u")), expected) << body;
    }
}

TEST(LlmBackend, AnthropicAnswerPathAndEvents) {
    FakeHttpServer s;
    auto b = llm::backend_for_endpoint(Kind::Anthropic, s.url(kAnthropicPath), "k", "m", 8000);
    const std::string missing = "error: LLM response parse error: missing content[0].text";
    struct Row {
        std::string body;
        std::string expected;
        std::string stop_reason;
        std::string out_tokens;
        bool truncated;
    };
    const std::vector<Row> rows = {
        {anthropic_answer("\"  spaced \\n\""), "ok:   spaced \n", "end_turn", "12", false},
        {anthropic_answer("\"cut mid-sent\"", "max_tokens", 8000), "ok: cut mid-sent", "max_tokens", "8000", true},
        {"{\"content\":[{\"type\":\"text\",\"text\":\"no usage\"}],\"stop_reason\":\"end_turn\"}", "ok: no usage",
         "end_turn", "0", false},
        {"{\"content\":[{\"type\":\"text\",\"text\":\"t\"}],\"usage\":{\"output_tokens\":7}}", "ok: t", "<none>", "7", false},
        {"{\"content\":[{\"text\":\"t\"}],\"stop_reason\":5,\"usage\":{\"output_tokens\":-3}}", "ok: t", "<none>", "0",
         false},
        {"{\"content\":[{\"text\":\"t\"}],\"usage\":{\"output_tokens\":2.5}}", "ok: t", "<none>", "0", false},
        {"{\"content\":[{\"type\":\"tool_use\",\"id\":\"x\"},{\"type\":\"text\",\"text\":\"later\"}],"
         "\"stop_reason\":\"tool_use\"}",
         missing, "tool_use", "0", false},
        {"{\"content\":[],\"stop_reason\":\"max_tokens\",\"usage\":{\"output_tokens\":1}}", missing, "max_tokens", "1",
         true},
        {"{\"content\":[{\"text\":null}]}", missing, "<none>", "0", false},
        {"[]", missing, "<none>", "0", false},
    };
    for (const auto& row : rows) {
        // A fresh capture for each row, so each row's events are counted alone.
        EventCapture events;
        s.enqueue(kAnthropicPath, json_answer(row.body));
        EXPECT_EQ(result_text(llm::send_llm_request(b, "s", "u")), row.expected) << row.body;
        auto debug = events.with(kTarget, Level::Debug);
        ASSERT_EQ(debug.size(), 1u) << row.body;
        EXPECT_EQ(debug[0].message, "Anthropic response");
        EXPECT_EQ(debug[0].fields, (std::vector<std::pair<std::string, std::string>>{
                                       {"stop_reason", row.stop_reason}, {"out_tokens", row.out_tokens}, {"max_tokens", "8000"}}))
            << row.body;
        std::vector<std::string> warns;
        if (row.truncated) {
            warns.push_back("Anthropic API stop_reason=max_tokens \u2014 response truncated (used " + row.out_tokens +
                            " of 8000 max_tokens).");
        }
        EXPECT_EQ(events.messages(kTarget, Level::Warn), warns) << row.body;
    }
}

// The pause before a repeat is a timer, not a sleeping thread: on a runtime with one blocking
// thread, other blocking work runs while the request waits, before its repeat goes out.
TEST(LlmBackend, PauseHoldsNoThread) {
    // One 529 then the answer, so one pause comes between the two requests.
    FakeHttpServer s;
    s.enqueue(kOpenAiPath, {529, {}, "overloaded"});
    s.enqueue(kOpenAiPath, json_answer(openai_answer("\"after the pause\"")));
    auto b = llm::backend_for_endpoint(Kind::OpenAiCompatible, s.url(kOpenAiPath), "k", "m", 100);
    // One worker and one blocking thread: if the pause held a thread, the blocking task spawned
    // below could not run until the repeat was done.
    veltrane::runtime::Runtime::Settings one_blocking;
    one_blocking.worker_threads = 1;
    one_blocking.max_blocking_threads = 1;
    veltrane::runtime::Runtime rt(one_blocking);
    EventCapture events;
    // block_on returns the async request's handle without waiting for the answer, so the test can
    // act while the request is paused.
    auto request = rt.block_on([&] { return llm::send_llm_request_async(b, "s", "u"); });
    // Waits until the first attempt has reached the server, so the pause has begun.
    ASSERT_TRUE(s.wait_for_requests(1));
    // Runs on the pool's only thread, which the request left when its first answer came in.
    auto during_pause = rt.spawn_blocking([&] { return s.request_count(); }).get();
    ASSERT_TRUE(during_pause);
    EXPECT_EQ(*during_pause, 1u);
    // No pause hook is installed, so the real 2-second pause is still running and the answer is
    // not ready.
    EXPECT_FALSE(request.ready());
    auto answer = request.get();
    ASSERT_TRUE(answer);
    EXPECT_EQ(result_text(*answer), "ok: after the pause");
    EXPECT_EQ(s.request_count(), 2u);
    EXPECT_EQ(events.messages(kTarget, Level::Warn),
              std::vector<std::string>{"HTTP 529 (attempt 1/3), retrying in 2s"});
}

// Two requests at once on one backend, each on its own connection. The scripted answer is held
// until both have arrived, so sending them one after the other would stall.
TEST(LlmBackend, TwoRequestsAtOnceOnOneBackend) {
    FakeHttpServer s;
    ScriptedResponse both = json_answer(anthropic_answer("\"together\""));
    // Each reply waits until two requests are in, up to 60 seconds.
    both.hold_until_requests = 2;
    both.hold_timeout = std::chrono::milliseconds(60000);
    s.set_default(kAnthropicPath, both);
    auto b = llm::backend_for_endpoint(Kind::Anthropic, s.url(kAnthropicPath), "k", "m", 100);
    auto& rt = veltrane::runtime::shared_runtime();
    auto start = std::chrono::steady_clock::now();
    auto one = rt.spawn([&] { return llm::send_llm_request(b, "s", "first"); });
    auto two = rt.spawn([&] { return llm::send_llm_request(b, "s", "second"); });
    auto r1 = one.get(), r2 = two.get();
    ASSERT_TRUE(r1 && r2);
    EXPECT_EQ(result_text(*r1), "ok: together");
    EXPECT_EQ(result_text(*r2), "ok: together");
    // One after the other, the first answer would wait out its 60 s hold.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30000));
    // Two connections: the requests did not take turns on one.
    EXPECT_EQ(s.connection_count(), 2u);
}

}  // namespace
