// The model service's HTTP client against the scripted loopback server: what goes on the wire,
// refused header values, redirects kept to one origin, time limits, concurrency and cut bodies.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "fake_http_server.hpp"
#include "http/model_client.hpp"

using veltrane::http::ModelClient;
using veltrane::http::ModelClientSettings;
using veltrane::testing::FakeHttpServer;
using veltrane::testing::ScriptedResponse;

namespace {

// Every test shares one client, a function-local static built with default settings on first use.
// The concurrency test needs that sharing to show that parallel posts through one client do not
// wait on each other.
const ModelClient& client() {
    static ModelClient c;
    return c;
}

// A redirect answer with the given status, a Location header and a short body.
ScriptedResponse redirect(int status, const std::string& location) {
    return ScriptedResponse(status, {{"Location", location}}, "moved");
}

// The 5000-byte body would normally make libcurl add an Expect header. The list of header names
// shows that no such header, and no other header the caller did not give, is sent; names arrive in
// the given order with host first and content-length last. An empty value is still written as a
// header line.
TEST(ModelClient, SendsOnlyTheGivenHeadersAndTheBody) {
    FakeHttpServer s;
    s.set_default("/v1/messages", {200, {}, "{\"ok\":true}"});
    const std::string body(5000, 'b');  // large enough that libcurl would ask for 100-continue
    auto r = client().post(s.url("/v1/messages"),
                           {{"x-api-key", ""}, {"anthropic-version", "2023-06-01"}, {"content-type", "application/json"}},
                           body);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "{\"ok\":true}");
    EXPECT_FALSE(r->body_error);
    auto reqs = s.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].target, "/v1/messages");
    EXPECT_EQ(reqs[0].body, body);
    EXPECT_EQ(reqs[0].header_names(),
              (std::vector<std::string>{"host", "x-api-key", "anthropic-version", "content-type", "content-length"}));
    EXPECT_NE(reqs[0].head.find("\r\nx-api-key:"), std::string::npos);  // sent, though empty
    EXPECT_EQ(reqs[0].header("x-api-key"), "");
    EXPECT_EQ(reqs[0].header("content-length"), "5000");
}

// No content type is added on the client's own when the caller's list has none, even though the
// request carries a body.
TEST(ModelClient, NoFormContentTypeWhenNoneIsGiven) {
    FakeHttpServer s;
    s.set_default("/p", {204});
    auto r = client().post(s.url("/p"), {{"Authorization", "Bearer k"}}, "{}");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->status, 204);
    auto reqs = s.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].header_names(), (std::vector<std::string>{"host", "authorization", "content-length"}));
}

// Each key holds CR, LF or, in the 6-byte case, an embedded NUL, and each is refused with a
// builder error that names the header. A header name containing a space is refused too. The zero
// counts show that no connection was even opened.
TEST(ModelClient, UnsafeHeaderValuesAreRefusedBeforeSending) {
    FakeHttpServer s;
    s.set_default("/p", {200});
    for (const std::string& key : {std::string("sk-1\r\nX-Evil: 1"), std::string("sk-1\n"), std::string("sk\r"),
                                   std::string("sk-\0-1", 6)}) {
        auto r = client().post(s.url("/p"), {{"x-api-key", key}, {"content-type", "application/json"}}, "{}");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "builder error for url (" + s.url("/p") + "): invalid header `x-api-key`");
    }
    auto r = client().post(s.url("/p"), {{"bad name", "v"}}, "{}");
    ASSERT_FALSE(r);
    EXPECT_EQ(s.request_count(), 0u);
    EXPECT_EQ(s.connection_count(), 0u);
}

TEST(ModelClient, RedirectsStayWithinTheOrigin) {
    FakeHttpServer a;
    FakeHttpServer b;
    b.set_default("/steal", {200, {}, "stolen"});
    const veltrane::http::HeaderList headers = {{"x-api-key", "secret"}, {"content-type", "application/json"}};

    // 307 repeats the POST with its body and headers; a relative Location is resolved.
    a.enqueue("/first", redirect(307, "/second"));
    a.set_default("/second", {200, {}, "here"});
    auto r = client().post(a.url("/first"), headers, "{\"x\":1}");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->body, "here");
    auto reqs = a.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].method, "POST");
    EXPECT_EQ(reqs[1].body, "{\"x\":1}");
    EXPECT_EQ(reqs[1].header("x-api-key"), "secret");

    // 303 turns it into a GET without body or content type.
    a.clear_requests();
    a.enqueue("/see", redirect(303, a.url("/second")));
    r = client().post(a.url("/see"), headers, "{\"x\":1}");
    ASSERT_TRUE(r) << r.error();
    reqs = a.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].method, "GET");
    EXPECT_EQ(reqs[1].body, "");
    EXPECT_FALSE(reqs[1].header("content-type"));

    // Another port is another origin, and so is another host name for the same server: the key
    // never reaches it.
    for (const std::string& elsewhere : {b.url("/steal"), "http://localhost:" + std::to_string(a.port()) + "/second"}) {
        a.clear_requests();
        a.enqueue("/away", redirect(307, elsewhere));
        r = client().post(a.url("/away"), headers, "{}");
        ASSERT_FALSE(r) << elsewhere;
        EXPECT_EQ(r.error(), "error following redirect for url (" + a.url("/away") + "): redirect to another origin refused");
        // Only the first request reached a: the redirect to another origin is refused before it is
        // sent.
        EXPECT_EQ(a.request_count(), 1u);
    }
    EXPECT_EQ(b.request_count(), 0u);

    // At most ten redirects are followed.
    a.clear_requests();
    a.set_default("/loop", redirect(308, "/loop"));
    r = client().post(a.url("/loop"), headers, "{}");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "error following redirect for url (" + a.url("/loop") + "): too many redirects");
    // There are 11 requests, the first one and ten followed redirects. The eleventh redirect
    // answer is the one that is refused.
    EXPECT_EQ(a.request_count(), 11u);

    // A redirect status without a Location is an answer like any other.
    a.enqueue("/noloc", {302, {}, "where?"});
    r = client().post(a.url("/noloc"), headers, "{}");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->status, 302);
    EXPECT_EQ(r->body, "where?");
}

// hold_until_requests keeps the answer back until two requests have arrived. If the client sent
// them one at a time, the first would sit out the 60 s hold. Two connections show that the posts
// really ran side by side.
TEST(ModelClient, ConcurrentRequestsShareOneClient) {
    FakeHttpServer s;
    ScriptedResponse both(200, {}, "together");
    both.hold_until_requests = 2;
    both.hold_timeout = std::chrono::milliseconds(60000);
    s.set_default("/g", both);
    auto start = std::chrono::steady_clock::now();
    auto post = [&] { return client().post(s.url("/g"), {{"content-type", "application/json"}}, "{}"); };
    auto one = std::async(std::launch::async, post);
    auto two = std::async(std::launch::async, post);
    auto r1 = one.get(), r2 = two.get();
    ASSERT_TRUE(r1) << r1.error();
    ASSERT_TRUE(r2) << r2.error();
    EXPECT_EQ(r1->body, "together");
    EXPECT_EQ(r2->body, "together");
    // One after the other, the first answer would wait out its 60 s hold.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30000));
    EXPECT_EQ(s.connection_count(), 2u);

    // Afterwards the pool hands a kept-alive connection to the next request.
    s.set_default("/g", {200, {}, "again"});
    ASSERT_TRUE(post());
    EXPECT_EQ(s.connection_count(), 2u);
}

// The settings are given in their positional order; together they cut the 30 s delay short well
// under 15 s. The failure counts as a sending error whose text mentions the time-out.
TEST(ModelClient, TimeLimitAndClientFailures) {
    FakeHttpServer s;
    ScriptedResponse slow(200, {}, "late");
    slow.delay = std::chrono::milliseconds(30000);
    s.set_default("/slow", slow);
    ModelClient quick(ModelClientSettings{std::chrono::milliseconds(1000), std::chrono::milliseconds(300), 10});
    auto start = std::chrono::steady_clock::now();
    auto r = quick.post(s.url("/slow"), {}, "{}");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind("error sending request for url (" + s.url("/slow") + "): ", 0), 0u) << r.error();
    EXPECT_NE(r.error().find("timed out"), std::string::npos) << r.error();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15000));

    // The server is started and destroyed inside the block, so its port is known and nothing
    // listens on it any more. A post there fails at the sending stage.
    std::uint16_t closed;
    {
        FakeHttpServer gone;
        closed = gone.port();
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(closed) + "/v1/chat/completions";
    r = client().post(url, {}, "{}");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind("error sending request for url (" + url + "): ", 0), 0u) << r.error();

    // A scheme other than http fails while the request is built, and the message carries nothing
    // after the URL.
    r = client().post("ftp://127.0.0.1/x", {}, "{}");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "builder error for url (ftp://127.0.0.1/x)");
}

// The raw answer promises 100 body bytes but sends only "partial". The result is still a success
// with the status and the partial body, and body_error holds the reading failure.
TEST(ModelClient, BodyCutAfterTheHeadersKeepsTheStatus) {
    FakeHttpServer s;
    ScriptedResponse cut;
    cut.raw = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 100\r\n\r\npartial";
    s.enqueue("/cut", cut);
    auto r = client().post(s.url("/cut"), {}, "{}");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(r->body, "partial");
    ASSERT_TRUE(r->body_error);
    EXPECT_EQ(r->body_error->rfind("error reading response body for url (" + s.url("/cut") + "): ", 0), 0u)
        << *r->body_error;
}

}  // namespace
