// Requests through an https proxy on loopback: the proxy's answer to CONNECT is never taken as the
// origin's answer. A tunnel that fails is a transport failure for the model client (an Http error,
// at once, never repeated) and for the page client (a send failure), whatever status the proxy
// gives.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "converter/extractor/url_fetch.hpp"
#include "converter/llm/backend.hpp"
#include "event_capture.hpp"
#include "fake_http_server.hpp"
#include "http/client.hpp"
#include "http/model_client.hpp"
#include "proxy_environment.hpp"
#include "runtime/runtime.hpp"
#include "url/guard.hpp"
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

// The proxy variables of both schemes set to one proxy, the exemptions and the fallback cleared.
struct ProxyForAllSchemes : veltrane::testing::ProxyEnvironment {
    explicit ProxyForAllSchemes(const std::string& proxy_url)
        : ProxyEnvironment(proxy_url, {"http_proxy", "https_proxy", "HTTPS_PROXY"},
                           {"all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {}
};

// Connections the page client tried to open outside loopback (none is ever let through).
std::atomic<int> g_outside{0};

bool refuse_outside_loopback(const sockaddr* addr, socklen_t len) {
    bool loopback = false;
    if (addr->sa_family == AF_INET && len >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        loopback = (ntohl(reinterpret_cast<const sockaddr_in*>(addr)->sin_addr.s_addr) >> 24) == 127;
    } else if (addr->sa_family == AF_INET6 && len >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        loopback = IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr);
    }
    if (!loopback) ++g_outside;
    return !loopback;
}

// The production check, and nothing outside loopback.
bool refuse_private_or_outside_loopback(const sockaddr* addr, socklen_t len) {
    return refuse_outside_loopback(addr, len) || veltrane::url::is_private_address(addr, len);
}

// With a proxy in the environment the page's host is still resolved and checked here: a private
// address is refused before the proxy hears of the request, whether or not the connect-time check
// would let the connection to the proxy through.
TEST(PageProxy, PrivateOriginIsRefusedBeforeTheProxySeesIt) {
    FakeHttpServer proxy;
    proxy.set_fallback({200, {{"Content-Type", "text/html"}}, "<p>proxied secret</p>"});
    ProxyForAllSchemes env(proxy.base_url());
    g_outside = 0;
    struct Case {
        const char* url;
        const char* resolve;
    };
    const Case cases[] = {
        {"http://inside.test/sds", "inside.test:80:10.1.2.3"},
        {"https://inside.test/sds", "inside.test:443:10.1.2.3"},
        {"http://inside.test:8080/sds", "inside.test:8080:198.51.100.4,93.184.216.34"},
        {"http://meta.test/latest/meta-data/", "meta.test:80:169.254.169.254"},
        {"http://mapped.test/", "mapped.test:80:[::ffff:0.0.0.0]"},
        {"http://loop.test/", "loop.test:80:127.0.0.1"},
        {"http://10.1.2.3/sds", nullptr},
        {"http://[fd00::1]/sds", nullptr},
    };
    for (auto connect_check : {&veltrane::url::is_private_address, &refuse_outside_loopback}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.url);
            auto policy = veltrane::extractor::guarded_page_policy();
            policy.request.address_refused = connect_check;
            if (c.resolve) policy.request.resolve = {c.resolve};
            auto r = veltrane::extractor::fetch_page_text(c.url, 1000, page_client(), policy);
            EXPECT_EQ(r ? "text: " + *r : r.error().to_string(),
                      "Extraction failed: URL points to a private/reserved address");
        }
    }
    EXPECT_EQ(proxy.request_count(), 0u);
    EXPECT_EQ(proxy.connection_count(), 0u);
    EXPECT_EQ(g_outside.load(), 0);
}

// A proxy on loopback is the user's own choice: the connect-time check lets the connection to it
// through once the page's own addresses have passed, for a proxy named by address or by name.
TEST(PageProxy, ProxyOnLoopbackCarriesAllowedPages) {
    for (const char* proxy_host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(proxy_host);
        FakeHttpServer proxy;
        proxy.set_fallback({200, {{"Content-Type", "text/html"}}, "<h1>Proxied SDS</h1>"});
        proxy.set_default(kTunnelTarget, {403, {}, "tunnel refused"});
        ProxyForAllSchemes env(std::string("http://") + proxy_host + ":" + std::to_string(proxy.port()));
        g_outside = 0;
        auto policy = veltrane::extractor::guarded_page_policy();
        policy.request.address_refused = &refuse_private_or_outside_loopback;
        policy.request.resolve = {"origin.test:80:93.184.216.34", "origin.test:443:93.184.216.34"};

        auto r = veltrane::extractor::fetch_page_text("http://origin.test/sds.html", 1000, page_client(), policy);
        EXPECT_EQ(r ? *r : r.error().to_string(), "\nProxied SDS\n");
        // Through the tunnel: the proxy is reached, and its refusal is a failure to send.
        r = veltrane::extractor::fetch_page_text("https://origin.test/sds.html", 1000, page_client(), policy);
        const std::string shown = r ? "text: " + *r : r.error().to_string();
        EXPECT_TRUE(shown.starts_with(
            "Extraction failed: HTTP GET failed: error sending request for url (https://origin.test/sds.html): "))
            << shown;

        auto reqs = proxy.requests();
        ASSERT_EQ(reqs.size(), 2u);
        EXPECT_EQ(reqs[0].method + " " + reqs[0].target, "GET http://origin.test/sds.html");
        EXPECT_EQ(reqs[1].method + " " + reqs[1].target, std::string("CONNECT ") + kTunnelTarget);
        EXPECT_EQ(g_outside.load(), 0);
    }
}

// A model service on this machine is reached directly, never through a proxy from the
// environment (the key and the document would cross it in clear); other services still go
// through it.
TEST(ModelProxy, LoopbackServiceIsNeverProxied) {
    FakeHttpServer service;
    service.set_default("/v1/chat/completions", {200, {}, "{\"direct\":true}"});
    FakeHttpServer proxy;
    proxy.set_fallback({200, {}, "{\"proxied\":true}"});
    ProxyForAllSchemes env(proxy.base_url());
    vh::ModelClient client;
    const std::string port = std::to_string(service.port());
    for (const std::string host : {"localhost", "127.0.0.1", "LocalHost"}) {
        SCOPED_TRACE(host);
        service.clear_requests();
        auto r = client.post("http://" + host + ":" + port + "/v1/chat/completions",
                             {{"Authorization", "Bearer sk-local"}, {"Content-Type", "application/json"}}, "{\"doc\":1}");
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->body, "{\"direct\":true}");
        ASSERT_EQ(service.request_count(), 1u);
        EXPECT_EQ(service.requests()[0].header("authorization"), "Bearer sk-local");
    }
    EXPECT_EQ(proxy.request_count(), 0u);

    auto r = client.post("http://model.test/v1/chat/completions", {{"Content-Type", "application/json"}}, "{}");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->body, "{\"proxied\":true}");
    auto reqs = proxy.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].target, "http://model.test/v1/chat/completions");
}

}  // namespace
