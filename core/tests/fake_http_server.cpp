/*
 * Runs a loopback HTTP/1.1 server for tests. start() binds and listens, then a background accept
 * thread gives each accepted socket its own serving thread. Each serving thread loops over
 * keep-alive requests: it reads the head up to CRLFCRLF, reads the body by chunked framing or
 * Content-Length, records the request under mu_ and notifies cv_, then picks a scripted answer
 * through next_response. mu_ guards the scripts, the recorded requests, the connection counter and
 * the open sockets, while stopping_ is an atomic flag read without it. stop() joins the accept
 * thread before it takes the list of connection threads, so no thread is added after that list is
 * swapped out.
 */
#include "fake_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace veltrane::testing {

namespace {

// ASCII-only lower-casing: bytes outside A-Z, including UTF-8 sequences, pass through unchanged.
// It is used to compare header names and values without regard to case.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Strips spaces and tabs at both ends, and also a trailing CR. For example, the header value part
// "  text/plain \t" becomes "text/plain".
std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return std::string(s);
}

// Any status not listed gets the generic phrase "Status", so every integer still yields a
// well-formed status line, e.g. 418 gives "HTTP/1.1 418 Status".
std::string_view reason_phrase(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 529: return "Site Overloaded";
        default: return "Status";
    }
}

// Loops because send may write only part of the data. MSG_NOSIGNAL turns a write to a closed peer
// into an error return instead of SIGPIPE ending the test process. EINTR is retried, and any other
// error or a zero-byte write returns false.
bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads from the connection into `buf` until it holds at least `want` bytes; false on EOF/error.
bool fill(int fd, std::string& buf, std::size_t want) {
    // recv may return more bytes than `want` needs; the surplus stays in `buf` and becomes the
    // start of the next request on a keep-alive connection.
    char chunk[16384];
    while (buf.size() < want) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buf.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}

// Reads until `buf` contains `marker` at or after `from`; returns its position or npos.
std::size_t fill_until(int fd, std::string& buf, std::string_view marker, std::size_t from = 0) {
    for (;;) {
        std::size_t at = buf.find(marker, from);
        if (at != std::string::npos) return at;
        // Asks for one byte more than is buffered, so each pass blocks until at least one more
        // recv arrives. The search restarts from `from` each time, so a marker split across two
        // reads is still found.
        if (!fill(fd, buf, buf.size() + 1)) return std::string::npos;
    }
}

}  // namespace

// Linear scan over the lowered names, where the first match wins and later duplicates are never
// returned. Values come back already trimmed by the parser.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    std::string want = lower(name);
    for (const auto& [k, v] : headers)
        if (lower(k) == want) return v;
    return std::nullopt;
}

// A name sent twice appears twice, in its arrival positions.
std::vector<std::string> RecordedRequest::header_names() const {
    std::vector<std::string> out;
    for (const auto& h : headers) out.push_back(lower(h.first));
    return out;
}

// Port 0 lets the kernel choose a free port, and start() reads the chosen one back.
FakeHttpServer::FakeHttpServer() { start(0); }

FakeHttpServer::FakeHttpServer(std::uint16_t port) { start(port); }

FakeHttpServer::~FakeHttpServer() { stop(); }

void FakeHttpServer::start(std::uint16_t port) {
    // SOCK_CLOEXEC keeps the listening socket out of any process a test starts.
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) throw std::runtime_error("fake server: socket failed");
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_fd_, 64) != 0) {
        ::close(listen_fd_);
        listen_fd_ = -1;
        throw std::runtime_error("fake server: cannot listen on port " + std::to_string(port));
    }
    // After binding port 0, getsockname reports the port the kernel actually assigned, and port_
    // stores it in host byte order.
    socklen_t len = sizeof a;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // The thread starts last, after port_ is set and the socket is listening.
    accept_thread_ = std::thread([this] { accept_loop(); });
}

// An IPv4 literal, matching the IPv4-only bind, so clients need no name lookup.
std::string FakeHttpServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string FakeHttpServer::url(std::string_view path) const { return base_url() + std::string(path); }

// Keyed by the exact string. Repeated calls for one key form a FIFO that each matching request
// consumes one at a time.
void FakeHttpServer::enqueue(const std::string& path, ScriptedResponse response) {
    std::lock_guard lk(mu_);
    queues_[path].push_back(std::move(response));
}

// Replaces any earlier default. Unlike a queued response, it is copied on each use, so it answers
// any number of requests.
void FakeHttpServer::set_default(const std::string& path, ScriptedResponse response) {
    std::lock_guard lk(mu_);
    defaults_[path] = std::move(response);
}

void FakeHttpServer::set_fallback(ScriptedResponse response) {
    std::lock_guard lk(mu_);
    fallback_ = std::move(response);
}

// Returns a copy made under the lock, so the caller can inspect it while serving threads keep
// appending.
std::vector<RecordedRequest> FakeHttpServer::requests() const {
    std::lock_guard lk(mu_);
    return requests_;
}

// Matches either the full target or its query-less path, so "/v1/messages" also finds a request to
// "/v1/messages?beta=true".
std::vector<RecordedRequest> FakeHttpServer::requests_for(std::string_view path) const {
    std::lock_guard lk(mu_);
    std::vector<RecordedRequest> out;
    for (const auto& r : requests_)
        if (r.path == path || r.target == path) out.push_back(r);
    return out;
}

std::size_t FakeHttpServer::request_count() const {
    std::lock_guard lk(mu_);
    return requests_.size();
}

// Counts connections accepted since start, not the ones open now; the count never decreases, even
// after clear_requests().
std::size_t FakeHttpServer::connection_count() const {
    std::lock_guard lk(mu_);
    return connections_;
}

// The predicate is rechecked on each notify that a serving thread sends after recording a request.
// It returns true at once when n requests are already present. After clear_requests() the count
// starts again from zero.
bool FakeHttpServer::wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lk(mu_);
    return cv_.wait_for(lk, timeout, [&] { return requests_.size() >= n; });
}

void FakeHttpServer::clear_requests() {
    std::lock_guard lk(mu_);
    requests_.clear();
}

void FakeHttpServer::stop() {
    // exchange lets only the first caller, whether a test or the destructor, perform the teardown.
    if (stopping_.exchange(true)) return;
    // Shutting the listening socket makes the pending poll report it; the accept loop also sees
    // stopping_ within its 100 ms poll timeout.
    if (listen_fd_ >= 0) ::shutdown(listen_fd_, SHUT_RDWR);
    if (accept_thread_.joinable()) accept_thread_.join();
    // Closed only after the join, so the descriptor number cannot be reused while accept_loop may
    // still use it.
    if (listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
    std::vector<std::thread> threads;
    {
        std::lock_guard lk(mu_);
        // shutdown, not close: it wakes a serving thread blocked in recv, and that thread then
        // removes and closes its own descriptor.
        for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
        threads.swap(connection_threads_);
    }
    cv_.notify_all();  // wakes responses held for a request count
    // Joined outside the lock, because each serving thread takes mu_ on its way out to remove its
    // descriptor.
    for (auto& t : threads)
        if (t.joinable()) t.join();
}

// Polls with a 100 ms timeout instead of blocking in accept, so stopping_ is checked at least that
// often.
void FakeHttpServer::accept_loop() {
    while (!stopping_) {
        pollfd p{listen_fd_, POLLIN, 0};
        int pr = ::poll(&p, 1, 100);
        // A timeout or EINTR retries; any other poll error ends the loop.
        if (pr < 0 && errno != EINTR) return;
        if (pr <= 0) continue;
        // An error or hangup on the listening socket, as after the shutdown in stop(), ends the
        // loop.
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return;
        int c = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) {
            // ECONNABORTED means a client gave up between poll and accept, so the loop keeps
            // going.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        // stopping_ is checked again under the lock after accept, so a connection accepted during
        // teardown is closed instead of served.
        std::lock_guard lk(mu_);
        if (stopping_) {
            ::close(c);
            return;
        }
        // Serials start at 1 and follow accept order; each request of the connection records its
        // serial in `connection`.
        std::size_t serial = ++connections_;
        open_fds_.push_back(c);
        connection_threads_.emplace_back([this, c, serial] { serve_connection(c, serial); });
    }
}

// Tries the full target first, then the query-less path, and for each key the queue comes before
// the default. For target "/a?x=1" the order is queue "/a?x=1", default "/a?x=1", queue "/a",
// default "/a", then fallback_. A default on the full target therefore wins over a queue on the
// bare path.
ScriptedResponse FakeHttpServer::next_response(const std::string& target, const std::string& path) {
    std::lock_guard lk(mu_);
    for (const std::string* key : {&target, &path}) {
        auto q = queues_.find(*key);
        if (q != queues_.end() && !q->second.empty()) {
            ScriptedResponse r = std::move(q->second.front());
            q->second.pop_front();
            return r;
        }
        auto d = defaults_.find(*key);
        if (d != defaults_.end()) return d->second;
    }
    return fallback_;
}

void FakeHttpServer::serve_connection(int fd, std::size_t serial) {
    std::string buf;
    for (;;) {
        // `buf` lives across loop passes, so the bytes of a next request read together with this
        // one are kept.
        std::size_t end = fill_until(fd, buf, "\r\n\r\n");
        // End of stream before a complete head, as when a keep-alive client closes, ends the
        // connection quietly.
        if (end == std::string::npos) break;
        RecordedRequest req;
        req.connection = serial;
        // The head keeps its closing blank line. Erasing it from `buf` makes the body start at
        // offset 0.
        req.head = buf.substr(0, end + 4);
        buf.erase(0, end + 4);

        // Request line and headers.
        std::size_t line_end = req.head.find("\r\n");
        // If the head has only the request line, its first CRLF is the one at `end`, so this still
        // cuts the line correctly.
        std::string line = req.head.substr(0, line_end);
        std::size_t sp1 = line.find(' ');
        std::size_t sp2 = line.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
        // A request line without two spaces ends the connection with no answer and no record.
        if (sp1 == std::string::npos || sp2 == std::string::npos) break;
        req.method = line.substr(0, sp1);
        req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
        req.version = line.substr(sp2 + 1);
        // The path is the target up to the first '?', e.g. "/v1/m?x=1" gives "/v1/m". Without a
        // '?', find returns npos and substr keeps the whole target.
        req.path = req.target.substr(0, req.target.find('?'));
        // Header lines start after the request line's CRLF. The loop stops at `end`, because the
        // first CRLF of CRLFCRLF closes the last header.
        std::size_t pos = line_end + 2;
        while (pos < end) {
            std::size_t e = req.head.find("\r\n", pos);
            std::string h = req.head.substr(pos, e - pos);
            pos = e + 2;
            std::size_t colon = h.find(':');
            // Lines without a colon are skipped. The name is kept exactly as sent and only the
            // value is trimmed.
            if (colon == std::string::npos) continue;
            req.headers.emplace_back(h.substr(0, colon), trim(std::string_view(h).substr(colon + 1)));
        }

        // The interim 100 is sent before the body is read, because a client expecting it may hold
        // the body back until it arrives.
        if (lower(req.header("expect").value_or("")) == "100-continue") {
            if (!send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n")) break;
        }

        // Body.
        bool ok = true;
        // Chunked framing is checked before Content-Length, so it wins when both are sent. A
        // substring match on the lowered value also accepts e.g. "gzip, chunked".
        if (lower(req.header("transfer-encoding").value_or("")).find("chunked") != std::string::npos) {
            for (;;) {
                std::size_t le = fill_until(fd, buf, "\r\n");
                if (le == std::string::npos) { ok = false; break; }
                // The size line is hex, and stoul stops at the first non-hex byte: "1a" gives 26,
                // and so does "1a;name=v".
                std::size_t size = std::stoul(buf.substr(0, le), nullptr, 16);
                buf.erase(0, le + 2);
                if (size == 0) {
                    // Trailers, up to an empty line.
                    std::size_t te = fill_until(fd, buf, "\r\n");
                    // te == 0 means the line is empty, which ends the trailers. Trailer lines
                    // before it are discarded and never recorded.
                    while (te != std::string::npos && te != 0) {
                        buf.erase(0, te + 2);
                        te = fill_until(fd, buf, "\r\n");
                    }
                    if (te == std::string::npos) ok = false;
                    else buf.erase(0, 2);
                    break;
                }
                // The chunk data and its closing CRLF must both be buffered; the CRLF is erased
                // from `buf` but not appended to the body.
                if (!fill(fd, buf, size + 2)) { ok = false; break; }
                req.body.append(buf, 0, size);
                buf.erase(0, size + 2);
            }
        } else if (auto cl = req.header("content-length")) {
            // With neither framing header the body stays empty, as for a typical GET.
            std::size_t size = std::stoul(*cl);
            if (!fill(fd, buf, size)) ok = false;
            else {
                req.body = buf.substr(0, size);
                buf.erase(0, size);
            }
        }
        // A body cut short by the peer ends the connection without recording the request.
        if (!ok) break;

        // HTTP/1.0 is treated as closing after one answer, whatever its headers say.
        bool client_close = lower(req.header("connection").value_or("")) == "close" || req.version == "HTTP/1.0";
        // Copied because `req` is moved into requests_ just below.
        const std::string target = req.target, path = req.path;
        {
            std::lock_guard lk(mu_);
            // The request is recorded before its answer is chosen. So hold_until_requests counts
            // this request too, and wait_for_requests can return while this answer is still held
            // or delayed.
            requests_.push_back(std::move(req));
        }
        cv_.notify_all();

        ScriptedResponse resp = next_response(target, path);
        // With hold_until_requests = 2 and two connections, the first waits until the second
        // request is recorded, then both answer. Once hold_timeout passes, the answer goes out
        // anyway.
        if (resp.hold_until_requests > 0) {
            std::unique_lock lk(mu_);
            cv_.wait_for(lk, resp.hold_timeout,
                         [&] { return stopping_ || requests_.size() >= resp.hold_until_requests; });
        }
        // The delay runs after any hold and ends early only when stopping_ is set.
        if (resp.delay.count() > 0) {
            std::unique_lock lk(mu_);
            cv_.wait_for(lk, resp.delay, [&] { return stopping_.load(); });
        }
        // During stop() no answer is sent at all.
        if (stopping_) break;

        // Raw bytes go out as given and the connection closes, whether or not the send succeeded.
        if (!resp.raw.empty()) {
            send_all(fd, resp.raw);
            break;
        }
        std::string out = "HTTP/1.1 " + std::to_string(resp.status) + " " + std::string(reason_phrase(resp.status)) + "\r\n";
        bool has_length = false;
        for (const auto& [k, v] : resp.headers) {
            if (lower(k) == "content-length") has_length = true;
            out += k + ": " + v + "\r\n";
        }
        // Added only when no scripted header has that name, so keep-alive clients can find where
        // the body ends. A scripted Content-Length is sent unchanged.
        if (!has_length) out += "Content-Length: " + std::to_string(resp.body.size()) + "\r\n";
        bool close_after = resp.close || client_close;
        if (close_after) out += "Connection: close\r\n";
        out += "\r\n";
        out += resp.body;
        // A failed send or a closing answer ends the loop; otherwise the next request is read from
        // the same socket.
        if (!send_all(fd, out) || close_after) break;
    }
    {
        // The descriptor leaves open_fds_ before it is closed, so stop() never shuts down a number
        // that has been closed and possibly reused.
        std::lock_guard lk(mu_);
        open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace veltrane::testing
