// The HTTP client of the model service, on libcurl: POST requests with the caller's headers and
// body, a connect and a total time limit, redirects followed only within the request's origin (a
// key in the headers never leaves for another host), proxies from the usual environment
// variables, TLS with the system's root certificates, and no header of its own beyond what HTTP
// needs (host, content length). One client per conversion call; safe for concurrent requests
// (one easy handle each, one shared connection pool).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace veltrane::http {

struct ModelClientSettings {
    std::chrono::milliseconds connect_timeout{10'000};
    // From sending until the whole answer is read, redirects included.
    std::chrono::milliseconds total_timeout{120'000};
    int max_redirects = 10;
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct ModelResponse {
    long status = 0;
    std::string body;  // the bytes as received
    // Set when the status and headers arrived but the body could not be read whole; `body` then
    // holds what came.
    std::optional<std::string> body_error;
};

class ModelClient {
public:
    // Throws std::runtime_error when libcurl cannot be set up.
    explicit ModelClient(ModelClientSettings settings = {});
    ~ModelClient();
    ModelClient(const ModelClient&) = delete;
    ModelClient& operator=(const ModelClient&) = delete;

    // One POST of `body` to `url` with exactly these headers, in this order. Fails with the
    // client's error text when no final status arrives: a bad URL or header value (nothing is
    // sent; a value holding CR, LF or NUL is refused), connection, TLS, time limits, a redirect to
    // another origin, too many redirects.
    Result<ModelResponse, std::string> post(std::string_view url, const HeaderList& headers,
                                            std::string_view body) const;

    const ModelClientSettings& settings() const { return settings_; }

private:
    struct Shared;
    ModelClientSettings settings_;
    std::unique_ptr<Shared> shared_;
};

}  // namespace veltrane::http
