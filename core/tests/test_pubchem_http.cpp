// PubChem's HTTP road: redirects are followed, at most ten, with the address check of the request
// policy on every hop; and through an https proxy, a proxy that refuses the tunnel gives a request
// failure rather than an answer PubChem never gave.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <vector>

#include "enrichment/pubchem.hpp"
#include "fake_http_server.hpp"
#include "http/client.hpp"
#include "proxy_environment.hpp"
#include "runtime/runtime.hpp"
#include "url/url.hpp"

namespace ve = veltrane::enrichment;
namespace vh = veltrane::http;
using veltrane::testing::FakeHttpServer;
using veltrane::testing::ScriptedResponse;

namespace {

// Builds the name-lookup path with the CAS number spliced in as given, so "64-17-5" yields
// "/rest/pug/compound/name/64-17-5/property/IUPACName,MolecularFormula,CID/JSON"; the fake server
// matches request targets against this exact string.
std::string property_path(const std::string& cas) {
    return "/rest/pug/compound/name/" + cas + "/property/IUPACName,MolecularFormula,CID/JSON";
}

// Where PubChem might send a name lookup: the compound's record by its CID.
const std::string kByCid = "/rest/pug/compound/cid/702/property/IUPACName,MolecularFormula,CID/JSON";

// The name is pasted into the JSON text without escaping, so it must hold no quote or backslash;
// the record always carries CID 702.
ScriptedResponse iupac_answer(const std::string& name) {
    return ScriptedResponse(200, {{"Content-Type", "application/json"}},
                            R"({"PropertyTable":{"Properties":[{"CID":702,"IUPACName":")" + name + R"("}]}})");
}

// A redirect whose only header is Location; the caller picks the status, so one helper serves 301,
// 302, 307 and 308.
ScriptedResponse moved(int status, const std::string& location) {
    return ScriptedResponse(status, {{"Location", location}}, "moved");
}

// Millisecond pauses keep each lookup and retry from slowing the tests.
ve::PubChemSettings settings_for(const std::string& base_url) {
    ve::PubChemSettings s;
    s.base_url = base_url;
    s.pause_after_lookup = std::chrono::milliseconds(1);
    s.pause_before_retry = std::chrono::milliseconds(10);
    return s;
}

// Runs the lookup on the shared runtime through block_on and flattens every outcome into one
// string, so a single EXPECT_EQ compares an error, a miss, a named hit or an unnamed hit alike.
std::string lookup(const ve::PubChemClient& client, const std::string& cas) {
    auto r = veltrane::runtime::shared_runtime().block_on([&] { return ve::lookup_compound_properties(client, cas); });
    if (!r) return "error: " + r.error().to_string();
    if (!r->found) return "not found";
    return r->iupac_name ? "found: " + *r->iupac_name : "found without a name";
}

TEST(PubChemHttp, RedirectsAreFollowed) {
    struct Row {
        int status;
        bool absolute;  // the Location names the server, else only the path
        ScriptedResponse final_answer;
        std::string outcome;
    };
    // Each status is paired with a relative or an absolute Location; the 301 and 308 rows end in a
    // 404, with and without a Fault body, and both read as "not found" rather than an error.
    const std::vector<Row> rows = {
        {301, false, ScriptedResponse(404, {}, R"({"Fault":{"Code":"PUGREST.NotFound"}})"), "not found"},
        {302, true, iupac_answer("ethanol"), "found: ethanol"},
        {307, false, iupac_answer("oxidane"), "found: oxidane"},
        {308, true, ScriptedResponse(404), "not found"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        FakeHttpServer server;
        // The absolute form needs the server's own address, known only after it is constructed.
        server.enqueue(property_path("64-17-5"), moved(row.status, row.absolute ? server.url(kByCid) : kByCid));
        server.enqueue(kByCid, row.final_answer);
        ve::PubChemClient client(settings_for(server.base_url()));
        EXPECT_EQ(lookup(client, "64-17-5"), row.outcome);
        std::vector<std::string> targets;
        for (const auto& r : server.requests()) {
            EXPECT_EQ(r.method, "GET");
            EXPECT_TRUE(r.body.empty());
            targets.push_back(r.target);
        }
        // Exactly two requests, both bodiless GETs: the redirect is followed once and nothing is
        // retried.
        EXPECT_EQ(targets, (std::vector<std::string>{property_path("64-17-5"), kByCid}));
    }
}

TEST(PubChemHttp, AtMostTenRedirects) {
    for (int redirects : {10, 11}) {
        SCOPED_TRACE(redirects);
        FakeHttpServer server;
        server.enqueue(property_path("64-17-5"), moved(301, "/hop"));
        // With 10, the 301 plus nine 302s make ten redirects, and the eleventh request gets the
        // answer; with 11, ten 302s are queued, so the eleventh request still gets a 302, which is
        // not followed.
        for (int i = 1; i < redirects; ++i) server.enqueue("/hop", moved(302, "/hop"));
        server.enqueue("/hop", iupac_answer("ethanol"));
        ve::PubChemClient client(settings_for(server.base_url()));
        const std::string outcome = lookup(client, "64-17-5");
        if (redirects == 10) {
            EXPECT_EQ(outcome, "found: ethanol");
        } else {
            // The error names the URL first asked for, not the last hop.
            EXPECT_TRUE(outcome.starts_with("error: Extraction failed: PubChem request failed: error following redirect "
                                            "for url (" + server.url(property_path("64-17-5")) + "): "))
                << outcome;
        }
        // The first request and ten hops; an eleventh redirect is not followed.
        EXPECT_EQ(server.request_count(), 11u);
    }
}

TEST(PubChemHttp, EveryRedirectHopPassesTheAddressCheck) {
    FakeHttpServer first;
    FakeHttpServer second;
    // Default answers serve every request to that path, so both loop passes reuse the same servers
    // after clear_requests resets their counts.
    first.set_default("/here", moved(301, second.url("/there")));
    second.set_default("/there", ScriptedResponse(200, {}, "arrived"));
    auto target = veltrane::url::parse(first.url("/here"));
    ASSERT_TRUE(target);
    for (bool refuse_second : {false, true}) {
        SCOPED_TRACE(refuse_second ? "second address refused" : "every address allowed");
        first.clear_requests();
        second.clear_requests();
        std::vector<int> checked_ports;
        vh::RequestPolicy policy;
        // Called with each address before connecting; returning true refuses it. The port tells
        // the two servers apart, and the cast assumes an IPv4 address.
        policy.address_refused = [&](const sockaddr* addr, socklen_t) {
            const int port = ntohs(reinterpret_cast<const sockaddr_in*>(addr)->sin_port);
            checked_ports.push_back(port);
            return refuse_second && port == second.port();
        };
        vh::ClientSettings settings;
        settings.total_timeout = std::chrono::milliseconds(5000);
        settings.max_redirects = 10;
        vh::HttpClient client(settings);  // a new pool: every hop opens its own connection
        auto r = client.get(*target, policy);
        // Both ports are checked in either pass: the first hop is allowed, and the refusal comes
        // only on the second.
        EXPECT_EQ(checked_ports, (std::vector<int>{first.port(), second.port()}));
        EXPECT_EQ(first.request_count(), 1u);
        if (refuse_second) {
            // A refused hop gives an error naming the starting URL, and the second server never
            // sees a request.
            EXPECT_EQ(r ? "answer " + std::to_string(r->status) : r.error().text,
                      "refused address for url (" + first.url("/here") + ")");
            EXPECT_TRUE(!r && r.error().kind == vh::FetchError::Kind::RefusedAddress);
            EXPECT_EQ(second.request_count(), 0u);
        } else {
            EXPECT_EQ(r ? std::to_string(r->status) + " " + r->body : r.error().text, "200 arrived");
            EXPECT_EQ(second.request_count(), 1u);
        }
    }
}

TEST(PubChemHttp, RefusedTunnelIsARequestFailure) {
    using namespace veltrane::testing;
    // The lookup targets the origin, while ProxyEnvironment routes it through the fake proxy,
    // which receives a CONNECT for kTunnelTarget.
    const std::string url = std::string(kTunnelOrigin) + property_path("64-17-5");
    for (const auto& failure : tunnel_failures()) {
        SCOPED_TRACE("proxy answers " + failure.name);
        FakeHttpServer proxy;
        // Every tunnel failure from tunnel_failures is served as the proxy's answer to that
        // CONNECT, so the lookup never reaches the origin.
        proxy.set_default(kTunnelTarget, failure.answer);
        ProxyEnvironment env(proxy.base_url());
        ve::PubChemClient client(settings_for(kTunnelOrigin));
        const std::string outcome = lookup(client, "64-17-5");
        EXPECT_TRUE(outcome.starts_with("error: Extraction failed: PubChem request failed: error sending request for "
                                        "url (" + url + "): "))
            << outcome;
        // One CONNECT: a proxy's 429 is not PubChem's, so there is no second request.
        auto reqs = proxy.requests();
        EXPECT_EQ(reqs.size(), 1u);
        for (const auto& r : reqs) EXPECT_EQ(r.method + " " + r.target, std::string("CONNECT ") + kTunnelTarget);
    }
}

}  // namespace
