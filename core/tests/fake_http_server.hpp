// A scripted HTTP/1.1 server on 127.0.0.1 for tests.
//
// Each path has a queue of scripted responses, answered in order; when a path's queue is empty
// its default answers (set_default), else the server-wide fallback (404 with an empty body unless
// changed). Every request is recorded (method, target, headers in arrival order, body) for
// assertions. Connections are served concurrently, one thread each, with keep-alive unless the
// request or the scripted response says "Connection: close". Request bodies may come with
// Content-Length or chunked; "Expect: 100-continue" is answered with an interim 100.
//
//   veltrane::testing::FakeHttpServer server;
//   server.enqueue("/v1/messages", {429, {{"retry-after", "1"}}, "slow down"});
//   server.set_default("/v1/messages", {200, {{"Content-Type", "application/json"}}, "{}"});
//   ... request server.url("/v1/messages") ...
//   auto reqs = server.requests();  // reqs[0].body, reqs[0].header("x-api-key"), ...
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace veltrane::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct ScriptedResponse {
    int status = 200;
    // Headers sent as given, in order. Content-Length is added from the body unless present here.
    HeaderList headers;
    std::string body;
    // Close the connection after this response (a "Connection: close" header is added).
    bool close = false;
    // Wait this long before answering (after the request has been read); stop() cuts it short.
    std::chrono::milliseconds delay{0};
    // Answer only once the server has received at least this many requests in all (0: at once),
    // or after `hold_timeout` has passed. Lets a test see that requests are in flight together.
    std::size_t hold_until_requests = 0;
    std::chrono::milliseconds hold_timeout{5000};
    // When non-empty, these bytes are sent verbatim in place of the response built from the
    // fields above, and the connection is closed afterwards (for malformed or cut answers).
    std::string raw;

    ScriptedResponse() = default;
    ScriptedResponse(int status_, HeaderList headers_ = {}, std::string body_ = {})
        : status(status_), headers(std::move(headers_)), body(std::move(body_)) {}
};

struct RecordedRequest {
    std::string method;
    std::string target;  // as sent on the request line: path and query
    std::string path;    // target without the query
    std::string version;
    HeaderList headers;  // in arrival order, names as sent
    std::string body;    // decoded (chunked bodies are joined)
    std::string head;    // the raw request line and header block, up to and including CRLFCRLF
    std::size_t connection = 0;  // serial number of the connection it came on (1, 2, ...)

    // The first header of that name (case-insensitive), if any.
    std::optional<std::string> header(std::string_view name) const;
    // Header names in arrival order, lower-cased.
    std::vector<std::string> header_names() const;
};

class FakeHttpServer {
public:
    // Listens on a free port.
    FakeHttpServer();
    // Listens on the given port (throws std::runtime_error when it cannot bind).
    explicit FakeHttpServer(std::uint16_t port);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string base_url() const;
    // base_url() + path
    std::string url(std::string_view path) const;

    // Appends a response to the path's queue. `path` matches the request target exactly, or the
    // target's path when no queue or default has the whole target.
    void enqueue(const std::string& path, ScriptedResponse response);
    // The answer for the path once its queue is empty.
    void set_default(const std::string& path, ScriptedResponse response);
    // The answer for paths with neither a queue nor a default.
    void set_fallback(ScriptedResponse response);

    // A copy of every request received so far, in arrival order.
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests_for(std::string_view path) const;
    std::size_t request_count() const;
    // Number of connections accepted so far.
    std::size_t connection_count() const;
    // Waits until at least n requests have been received; false on timeout.
    bool wait_for_requests(std::size_t n, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;
    // Forgets the recorded requests (the scripts stay).
    void clear_requests();

    // Stops accepting, closes every open connection and joins the threads. Idempotent; the
    // destructor calls it. After stop() the port refuses connections.
    void stop();

private:
    void start(std::uint16_t port);
    void accept_loop();
    void serve_connection(int fd, std::size_t serial);
    ScriptedResponse next_response(const std::string& target, const std::string& path);

    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread accept_thread_;

    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    std::map<std::string, std::deque<ScriptedResponse>> queues_;
    std::map<std::string, ScriptedResponse> defaults_;
    ScriptedResponse fallback_{404};
    std::vector<RecordedRequest> requests_;
    std::size_t connections_ = 0;
    std::vector<int> open_fds_;
    std::vector<std::thread> connection_threads_;
};

}  // namespace veltrane::testing
