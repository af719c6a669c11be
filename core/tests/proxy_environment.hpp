// Points libcurl's https proxy variables at a loopback proxy for the life of the object and puts
// the environment back as it was afterwards. The target host of a tunnelled request is only named
// in the proxy's CONNECT line, so a name such as "origin.test" needs no resolution and nothing
// leaves loopback.
//
//   veltrane::testing::FakeHttpServer proxy;
//   proxy.set_default(veltrane::testing::kTunnelTarget, {403, {}, "no"});
//   veltrane::testing::ProxyEnvironment env(proxy.base_url());
//   ... request "https://origin.test/..." ...
#pragma once

#include <stdlib.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake_http_server.hpp"

namespace veltrane::testing {

// The CONNECT target of every "https://origin.test/..." request, as a proxy sees it.
inline constexpr const char* kTunnelTarget = "origin.test:443";
inline constexpr const char* kTunnelOrigin = "https://origin.test";

// Proxy answers to CONNECT after which no request reaches the origin: refusals with their status
// (a 429 and a 404 among them, which mean something else when the origin says them), and a tunnel
// that is granted but closed before the origin says anything.
struct TunnelFailure {
    std::string name;
    ScriptedResponse answer;
};

inline std::vector<TunnelFailure> tunnel_failures() {
    ScriptedResponse granted_then_closed;
    granted_then_closed.raw = "HTTP/1.1 200 Connection established\r\n\r\n";
    return {
        {"403", ScriptedResponse(403, {}, "tunnel refused")},
        {"407", ScriptedResponse(407, {{"Proxy-Authenticate", "Basic realm=\"proxy\""}}, "tunnel refused")},
        {"502", ScriptedResponse(502, {}, "tunnel refused")},
        {"429", ScriptedResponse(429, {{"Retry-After", "1"}}, "tunnel refused")},
        {"404", ScriptedResponse(404, {}, "tunnel refused")},
        {"200 then closed", granted_then_closed},
    };
}

class ProxyEnvironment {
public:
    // Sets each of `set` to the proxy and clears each of `cleared`.
    explicit ProxyEnvironment(const std::string& proxy_url,
                              std::initializer_list<const char*> set = {"https_proxy", "HTTPS_PROXY"},
                              std::initializer_list<const char*> cleared = {"no_proxy", "NO_PROXY"}) {
        for (auto names : {set, cleared}) {
            for (const char* name : names) {
                const char* v = ::getenv(name);
                saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            }
        }
        for (const char* name : set) ::setenv(name, proxy_url.c_str(), 1);
        for (const char* name : cleared) ::unsetenv(name);
    }
    ~ProxyEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace veltrane::testing
