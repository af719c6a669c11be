// The HTTP client that fetches web pages, on libcurl: one process-wide instance with a shared
// connection pool, a total time limit per request, no redirects followed (other users of the
// client may ask for some), and a bound on the body that is enforced while it arrives.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "url/url.hpp"
#include "util/result.hpp"

namespace veltrane::http {

struct ClientSettings {
    std::chrono::milliseconds total_timeout{60'000};
    // Redirects followed per request; 0 hands a 3xx answer back as it is. Every hop connects
    // under the request's policy.
    int max_redirects = 0;
};

// What one request may do beyond the client's settings.
struct RequestPolicy {
    // Refuses a connection before it is made (checked for every address the client connects to).
    std::function<bool(const sockaddr*, socklen_t)> address_refused;
    // The most body bytes accepted, announced or received.
    std::uint64_t max_body_bytes = 52'428'800;
    // Fixed name-to-address entries ("host:port:address"), in place of name resolution.
    std::vector<std::string> resolve;
};

struct Response {
    long status = 0;
    std::string reason;
    std::string body;
};

struct FetchError {
    enum class Kind {
        Builder,          // the request could not be made (a scheme other than http or https)
        Send,             // no answer: connection, name resolution, TLS, time limit
        Body,             // the answer's body could not be read
        RefusedAddress,   // a connection to a refused address was stopped
        Status,           // the answer's status is not 2xx
        TooLarge,         // the body exceeds the bound; `size` is the announced or received length
    };
    Kind kind;
    std::string text;  // the client's description, with " for url (...)" where it applies
    long status = 0;
    std::uint64_t size = 0;
};

class HttpClient {
public:
    // Throws std::runtime_error when libcurl cannot be set up.
    explicit HttpClient(ClientSettings settings);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // One GET of the URL as serialised by our parser, with no header of its own and no body. A
    // status other than 2xx stops the transfer once the headers have arrived; a 3xx with a
    // Location is followed instead when the settings allow redirects (too many is a send failure).
    Result<Response, FetchError> get(const url::Url& url, const RequestPolicy& policy) const;

private:
    struct Shared;
    ClientSettings settings_;
    std::unique_ptr<Shared> shared_;
};

// Built on the first call (thread-safe), then only read; never torn down. Throws
// std::runtime_error("failed to build shared HTTP client") when it cannot be built.
const HttpClient& shared_http_client();

}  // namespace veltrane::http
