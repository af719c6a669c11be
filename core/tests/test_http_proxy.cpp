// Requests through an https proxy on loopback: the proxy's answer to CONNECT is never taken as the
// origin's answer. A tunnel that fails is a transport failure for the model client (an Http error,
// at once, never repeated) and for the page client (a send failure), whatever status the proxy
// gives.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "converter/extractor/url_fetch.hpp"
#include "converter/llm/backend.hpp"
#include "event_capture.hpp"
#include "fake_http_server.hpp"
#include "http/client.hpp"
#include "proxy_environment.hpp"
#include "runtime/runtime.hpp"
#include "url/url.hpp"

namespace llm = veltrane::llm;
namespace vh = veltrane::http;
using veltrane::converter::ConvertError;
using veltrane::testing::FakeHttpServer;
using veltrane::testing::kTunnelOrigin;
using veltrane::testing::kTunnelTarget;
using veltrane::testing::ProxyEnvironment;
using veltrane::testing::tunnel_failures;

namespace {

// Counts the pauses asked for between repeats instead of waiting them.
std::atomic<int> g_pauses{0};
void count_pause(std::chrono::seconds) { ++g_pauses; }

struct CountedPauses {
    CountedPauses() {
        g_pauses = 0;
        llm::set_retry_pause_for_tests(&count_pause);
    }
    ~CountedPauses() { llm::set_retry_pause_for_tests(nullptr); }
    int count() const { return g_pauses.load(); }
};

void expect_only_connects(const FakeHttpServer& proxy, std::size_t n) {
    auto reqs = proxy.requests();
    EXPECT_EQ(reqs.size(), n);
    for (const auto& r : reqs) EXPECT_EQ(r.method + " " + r.target, std::string("CONNECT ") + kTunnelTarget);
}

bool refuse_no_host(std::string_view) { return false; }

const vh::HttpClient& page_client() {
    static vh::HttpClient client(vh::ClientSettings{std::chrono::milliseconds(5000)});
    return client;
}

TEST(ProxyTunnel, ModelRequestFailsAtOnceWhenTheTunnelFails) {
    const std::string endpoint = std::string(kTunnelOrigin) + "/v1/messages";
    for (const auto& failure : tunnel_failures()) {
        SCOPED_TRACE("proxy answers " + failure.name);
        FakeHttpServer proxy;
        proxy.set_default(kTunnelTarget, failure.answer);
        ProxyEnvironment env(proxy.base_url());
        CountedPauses pauses;
        veltrane::testing::EventCapture events;
        auto b = llm::backend_for_endpoint(llm::LlmBackend::Kind::Anthropic, endpoint, "k", "m", 100);
        auto r = veltrane::runtime::shared_runtime().block_on([&] { return llm::send_llm_request(b, "s", "u"); });
        const std::string shown = r ? "answer: " + *r : r.error().to_string();
        EXPECT_TRUE(!r && r.error().is<ConvertError::Http>()) << shown;
        EXPECT_TRUE(shown.starts_with("HTTP error: error sending request for url (" + endpoint + "): ")) << shown;
        EXPECT_EQ(shown.find("tunnel refused"), std::string::npos) << shown;
        EXPECT_EQ(pauses.count(), 0);
        EXPECT_TRUE(events.with(std::string(llm::kEventTarget), veltrane::events::Level::Warn).empty());
        expect_only_connects(proxy, 1);
    }
}

TEST(ProxyTunnel, PageFetchIsASendFailureWhenTheTunnelFails) {
    const std::string page = std::string(kTunnelOrigin) + "/sds.html";
    const veltrane::extractor::PageFetchPolicy open_policy{&refuse_no_host, {}};
    for (const auto& failure : tunnel_failures()) {
        SCOPED_TRACE("proxy answers " + failure.name);
        FakeHttpServer proxy;
        proxy.set_default(kTunnelTarget, failure.answer);
        ProxyEnvironment env(proxy.base_url());

        auto target = veltrane::url::parse(page);
        ASSERT_TRUE(target);
        auto r = page_client().get(*target, vh::RequestPolicy{});
        const std::string shown = r ? "answer " + std::to_string(r->status) : r.error().text;
        EXPECT_TRUE(!r && r.error().kind == vh::FetchError::Kind::Send) << shown;
        EXPECT_TRUE(shown.starts_with("error sending request for url (" + page + "): ")) << shown;

        auto text = veltrane::extractor::fetch_page_text(page, 1000, page_client(), open_policy);
        const std::string message = text ? "text: " + *text : text.error().to_string();
        EXPECT_TRUE(message.starts_with("Extraction failed: HTTP GET failed: error sending request for url (" + page +
                                        "): "))
            << message;
        expect_only_connects(proxy, 2);
    }
}

}  // namespace
