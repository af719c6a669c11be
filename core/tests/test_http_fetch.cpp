#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <ifaddrs.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>
#include <thread>

#include "converter/extractor/extractor.hpp"
#include "converter/extractor/url_fetch.hpp"
#include "url/guard.hpp"

using veltrane::extractor::fetch_page_text;
using veltrane::extractor::guarded_page_policy;
using veltrane::extractor::PageFetchPolicy;

namespace {

// A small HTTP server on 127.0.0.1 that answers each path with a canned response and closes.
class LoopbackServer {
public:
    // sin_port stays zero from value-initialisation, so the kernel picks a free port, read back
    // with getsockname before the thread starts.
    explicit LoopbackServer(std::map<std::string, std::string> answers) : answers_(std::move(answers)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 16);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        // shutdown on the listening socket makes the blocked accept fail, so serve returns and
        // join can finish; stop_ covers a wakeup between connections.
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }

private:
    // Serves one connection at a time, reading only up to the header end and ignoring any request
    // body. The path is the text between the first two spaces, query included, and an unmatched
    // path gets a 500. Closing afterwards makes each canned answer the only response on its
    // connection.
    void serve() {
        while (!stop_) {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string req;
            char buf[4096];
            while (req.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0) break;
                req.append(buf, static_cast<std::size_t>(n));
            }
            std::size_t sp = req.find(' ');
            std::string path = req.substr(sp + 1, req.find(' ', sp + 1) - sp - 1);
            auto it = answers_.find(path);
            std::string resp = it != answers_.end() ? it->second : "HTTP/1.1 500 Nope\r\nContent-Length: 0\r\n\r\n";
            std::size_t done = 0;
            // send may write only part of the buffer, above all for the 50 MB bodies, so the loop
            // resumes from done.
            while (done < resp.size()) {
                ssize_t n = send(c, resp.data() + done, resp.size() - done, MSG_NOSIGNAL);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            close(c);
        }
    }
    std::map<std::string, std::string> answers_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Builds a 200 text/html reply whose Content-Length matches the body exactly.
std::string ok(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Returns false for every host; loopback_policy installs it as the host predicate, and fetches
// under that policy reach 127.0.0.1.
bool allow_host(std::string_view) { return false; }

// The seam of these tests: loopback hosts and addresses are allowed.
PageFetchPolicy loopback_policy() {
    PageFetchPolicy p{&allow_host, {}};
    return p;
}

const veltrane::http::HttpClient& test_client() {
    // A function-local static, built once on first use and shared by every test.
    static veltrane::http::HttpClient client(veltrane::http::ClientSettings{std::chrono::milliseconds(5000)});
    return client;
}

// Folds the result into one string so tests can compare error texts directly; the default max is
// 80000.
std::string fetch(const std::string& url, const PageFetchPolicy& policy = loopback_policy(), std::size_t max = 80000) {
    auto r = fetch_page_text(url, max, test_client(), policy);
    return r ? *r : "<error: " + r.error().to_string() + ">";
}

TEST(HttpFetch, PageBecomesCleanText) {
    LoopbackServer s({{"/sds", ok("<html><body><nav>menu</nav><h1>SDS</h1><table><tr><td>CAS</td><td>67-64-1</td></tr>"
                                  "</table><script>x()</script></body></html>")},
                      {"/bad-utf8", ok("<p>caf\xE9 \xF0\x9F\x98</p>")}});
    // nav and script content are dropped, the heading gets its own line, and table cells are
    // tab-separated.
    EXPECT_EQ(fetch(s.url("/sds")), "\nSDS\nCAS\t67-64-1\n");
    // The lone \xE9 and the truncated four-byte sequence each become U+FFFD (EF BF BD).
    EXPECT_EQ(fetch(s.url("/bad-utf8")), "\ncaf\xEF\xBF\xBD \xEF\xBF\xBD\n");
}

TEST(HttpFetch, NonSuccessStatusIsAnHttpError) {
    LoopbackServer s({{"/missing", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"},
                      {"/moved", "HTTP/1.1 301 Moved Permanently\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n"}});
    EXPECT_EQ(fetch(s.url("/missing")), "<error: HTTP error: status 404 Not Found for url (" + s.url("/missing") + ")>");
    // Redirects are not followed; a 301 is reported like any other non-success status.
    EXPECT_EQ(fetch(s.url("/moved")),
              "<error: HTTP error: status 301 Moved Permanently for url (" + s.url("/moved") + ")>");
}

TEST(HttpFetch, SizeLimitAnnouncedAndWhileReading) {
    // 52,428,800 bytes is 50 × 1024 × 1024, the "50 MB" limit in the message, so this body sits
    // exactly at the limit.
    const std::string at_limit(52'428'800, 'a');
    LoopbackServer s({{"/announced", "HTTP/1.1 200 OK\r\nContent-Length: 52428801\r\n\r\nshort"},
                      {"/limit", ok(at_limit)},
                      {"/unannounced", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + at_limit + "b"}});
    // A Content-Length one byte over the limit is refused before the body is read.
    EXPECT_EQ(fetch(s.url("/announced")), "<error: Extraction failed: URL response too large (52428801 bytes, limit 50 MB)>");
    // A body at the limit is accepted, then the text is cut to max = 5 characters and followed by
    // the truncation marker line.
    EXPECT_EQ(fetch(s.url("/limit"), loopback_policy(), 5), "aaaaa\n[テキスト省略]\n");
    // With no Content-Length the limit has to be enforced while reading; one byte over fails.
    std::string r = fetch(s.url("/unannounced"));
    EXPECT_EQ(r.rfind("<error: Extraction failed: URL response too large (", 0), 0u) << r;
}

TEST(HttpFetch, ClientFailures) {
    int closed_port;
    {
        // The server's scope ends here, so its port is closed and the connection attempt below
        // fails.
        LoopbackServer gone(std::map<std::string, std::string>{});
        closed_port = gone.port();
    }
    std::string r = fetch("http://u:pw@127.0.0.1:" + std::to_string(closed_port) + "/x");
    EXPECT_EQ(r.rfind("<error: Extraction failed: HTTP GET failed: error sending request for url (http://127.0.0.1:" +
                          std::to_string(closed_port) + "/x)",
                      0),
              0u)
        << r;
    // The userinfo u:pw must not appear in the error text; the URL in it is shown without
    // credentials.
    EXPECT_EQ(r.find("pw"), std::string::npos);
    EXPECT_EQ(fetch("ftp://127.0.0.1/file"),
              "<error: Extraction failed: HTTP GET failed: builder error for url (ftp://127.0.0.1/file)>");
    // 1000 bytes are announced but only 11 are sent before close, so reading the body fails.
    LoopbackServer s(std::map<std::string, std::string>{{"/cut", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly a part"}});
    r = fetch(s.url("/cut"));
    EXPECT_EQ(r.rfind("<error: Extraction failed: response body failed: request or response body error for url (", 0), 0u) << r;
}

TEST(HttpFetch, GuardRefusesBeforeAndAtConnect) {
    LoopbackServer s(std::map<std::string, std::string>{{"/", ok("<p>secret</p>")}});
    PageFetchPolicy guarded = guarded_page_policy();
    EXPECT_EQ(fetch(s.url("/"), guarded), "<error: Extraction failed: URL points to a private/reserved address>");
    // A public-looking name that resolves to loopback is refused when the client connects.
    guarded.request.resolve = {"sds.example.test:" + std::to_string(s.port()) + ":127.0.0.1"};
    EXPECT_EQ(fetch("http://sds.example.test:" + std::to_string(s.port()) + "/", guarded),
              "<error: Extraction failed: URL points to a private/reserved address>");
    PageFetchPolicy names_only = loopback_policy();
    // Host names are let through here, but address_refused still checks the address actually
    // connected to.
    names_only.request.address_refused = &veltrane::url::is_private_address;
    names_only.request.resolve = guarded.request.resolve;
    EXPECT_EQ(fetch("http://sds.example.test:" + std::to_string(s.port()) + "/", names_only),
              "<error: Extraction failed: URL points to a private/reserved address>");
}

// This machine's IPv4 addresses outside the loopback range.
std::vector<std::string> own_ipv4_addresses() {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        out.emplace_back(text);
    }
    freeifaddrs(list);
    return out;
}

// Addresses that land on this machine without naming loopback: IPv4-mapped forms of 0.0.0.0
// (Linux delivers them locally) and the addresses of the machine's own interfaces, as URL hosts
// and as what a name resolves to.
TEST(HttpFetch, GuardRefusesAddressesThatLandOnThisMachine) {
    LoopbackServer s(std::map<std::string, std::string>{{"/", ok("<p>secret</p>")}});
    const std::string port = std::to_string(s.port());
    const std::string refused = "<error: Extraction failed: URL points to a private/reserved address>";
    PageFetchPolicy names_only = loopback_policy();
    names_only.request.address_refused = &veltrane::url::is_private_address;

    for (const char* host : {"[::ffff:0:0]", "[::ffff:0.0.0.0]", "[::0.0.0.0]", "[::ffff:0.0.0.1]"}) {
        EXPECT_EQ(fetch(std::string("http://") + host + ":" + port + "/", guarded_page_policy()), refused) << host;
    }
    std::vector<std::string> targets = {"[::ffff:0.0.0.0]", "0.0.0.0", "[::ffff:127.0.0.1]"};
    for (const auto& own : own_ipv4_addresses()) {
        targets.push_back(own);
        targets.push_back("[::ffff:" + own + "]");
    }
    for (const auto& address : targets) {
        // The policy is a per-iteration copy, so the resolve override set below does not carry
        // over.
        for (PageFetchPolicy policy : {names_only, guarded_page_policy()}) {
            policy.request.resolve = {"lands.example.test:" + port + ":" + address};
            EXPECT_EQ(fetch("http://lands.example.test:" + port + "/", policy), refused) << address;
        }
    }
}

TEST(HttpFetch, ProductionRoadRefusesLoopback) {
    // The production entry point applies its own guard, so a loopback URL is refused with no test
    // policy involved.
    auto r = veltrane::extractor::extract_text_from_url("http://127.0.0.1:9/", 100);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), "Extraction failed: URL points to a private/reserved address");
    // An unparseable URL fails as an invalid URL, not as a fetch error.
    r = veltrane::extractor::extract_text_from_url("not a url", 100);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), "Extraction failed: Invalid URL: relative URL without a base");
}

}  // namespace
