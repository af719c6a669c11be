// The scripted test server itself, spoken to over raw sockets.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>

#include "fake_http_server.hpp"

using veltrane::testing::FakeHttpServer;
using veltrane::testing::ScriptedResponse;

namespace {

int connect_to(std::uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// MSG_NOSIGNAL stops a send to an already closed peer from raising SIGPIPE; a failing ASSERT_EQ
// here only returns from this helper, not from the calling test.
void send_text(int fd, const std::string& s) { ASSERT_EQ(send(fd, s.data(), s.size(), MSG_NOSIGNAL), ssize_t(s.size())); }

// Reads one response with a Content-Length body.
std::string read_response(int fd) {
    std::string buf;
    char c[4096];
    for (;;) {
        // The body length is taken from the first exact-case "Content-Length: " in the buffer, so
        // a missing or lowercased header counts as 0; e.g. headers ending at offset 60 with length
        // 4 return the first 68 bytes.
        std::size_t end = buf.find("\r\n\r\n");
        if (end != std::string::npos) {
            std::size_t at = buf.find("Content-Length: ");
            std::size_t len = at == std::string::npos ? 0 : std::stoul(buf.substr(at + 16));
            if (buf.size() >= end + 4 + len) return buf.substr(0, end + 4 + len);
        }
        ssize_t n = recv(fd, c, sizeof c, 0);
        // On EOF or error whatever has arrived is returned, which is how a truncated reply is
        // still seen whole.
        if (n <= 0) return buf;
        buf.append(c, static_cast<std::size_t>(n));
    }
}

// One request per fresh connection, closed after the reply.
std::string exchange(std::uint16_t port, const std::string& request) {
    int fd = connect_to(port);
    if (fd < 0) return "<refused>";
    send_text(fd, request);
    std::string r = read_response(fd);
    close(fd);
    return r;
}

// A queued answer is used once, then the default takes over; an unscripted path gets an empty 404.
// The query string is ignored for matching but kept in target, header lookup ignores case, and
// names are recorded lowercased in arrival order.
TEST(FakeHttpServer, QueueThenDefaultThenFallback) {
    FakeHttpServer s;
    s.enqueue("/a", {429, {{"retry-after", "1"}}, "slow"});
    s.set_default("/a", {200, {}, "fine"});
    const std::string get = "GET /a?x=1 HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(exchange(s.port(), get),
              "HTTP/1.1 429 Too Many Requests\r\nretry-after: 1\r\nContent-Length: 4\r\nConnection: close\r\n\r\nslow");
    EXPECT_EQ(exchange(s.port(), get), "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nfine");
    EXPECT_EQ(exchange(s.port(), "GET /b HTTP/1.1\r\nConnection: close\r\n\r\n"),
              "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    auto reqs = s.requests_for("/a");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].target, "/a?x=1");
    EXPECT_EQ(reqs[0].header("HOST"), "h");
    EXPECT_EQ(reqs[0].header_names(), (std::vector<std::string>{"host", "connection"}));
}

TEST(FakeHttpServer, RecordsBodiesOnOneKeptAliveConnection) {
    FakeHttpServer s;
    s.set_default("/p", {200, {}, "ok"});
    int fd = connect_to(s.port());
    ASSERT_GE(fd, 0);
    // With Expect: 100-continue the server must send the interim reply before the body is sent.
    send_text(fd, "POST /p HTTP/1.1\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n");
    std::string interim(25, '\0');
    // MSG_WAITALL waits for exactly the 25 bytes of the interim status line plus blank line, so no
    // byte of the final response is consumed here.
    ASSERT_EQ(recv(fd, interim.data(), interim.size(), MSG_WAITALL), 25);
    EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
    send_text(fd, "hello");
    // Replies on this kept-alive connection carry no Connection: close header.
    EXPECT_EQ(read_response(fd), "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    // Chunks of 3 and 2 bytes and the closing 0 chunk must be decoded into the body "abcde".
    send_text(fd, "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n");
    EXPECT_EQ(read_response(fd), "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    close(fd);
    auto reqs = s.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].body, "hello");
    EXPECT_EQ(reqs[1].body, "abcde");
    EXPECT_EQ(reqs[0].connection, reqs[1].connection);
    EXPECT_EQ(s.connection_count(), 1u);
}

TEST(FakeHttpServer, HeldResponsesShowConcurrentRequests) {
    FakeHttpServer s;
    ScriptedResponse held(200, {}, "both");
    // The reply is withheld until two requests for the path have arrived, or until the 60 s hold
    // timeout passes.
    held.hold_until_requests = 2;
    held.hold_timeout = std::chrono::milliseconds(60000);
    s.set_default("/g", held);
    const std::string get = "GET /g HTTP/1.1\r\nConnection: close\r\n\r\n";
    auto start = std::chrono::steady_clock::now();
    auto one = std::async(std::launch::async, [&] { return exchange(s.port(), get); });
    auto two = std::async(std::launch::async, [&] { return exchange(s.port(), get); });
    EXPECT_NE(one.get().find("both"), std::string::npos);
    EXPECT_NE(two.get().find("both"), std::string::npos);
    // Neither waited for the hold timeout: both requests were in at once (the margin holds on a
    // busy machine under the sanitizers).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30000));
    EXPECT_EQ(s.connection_count(), 2u);
}

TEST(FakeHttpServer, RawAnswerAndStop) {
    FakeHttpServer s;
    ScriptedResponse cut;
    // raw goes out verbatim and announces 100 bytes but sends 4; the expected partial string shows
    // the connection ends after it.
    cut.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart";
    s.enqueue("/cut", cut);
    EXPECT_EQ(exchange(s.port(), "GET /cut HTTP/1.1\r\n\r\n"), "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart");
    // An idle kept-alive connection does not keep stop() waiting.
    int idle = connect_to(s.port());
    ASSERT_GE(idle, 0);
    // The port is saved first because the refused check runs after stop().
    std::uint16_t port = s.port();
    s.stop();
    close(idle);
    EXPECT_EQ(exchange(port, "GET / HTTP/1.1\r\n\r\n"), "<refused>");
}

}  // namespace
