// A libcurl share handle with its locks: one connection pool, DNS cache and TLS-session cache
// used by every easy handle of one client, from any thread.
#pragma once

#include <curl/curl.h>

#include <mutex>

namespace veltrane::http {

class CurlShare {
public:
    // Throws std::runtime_error when libcurl cannot be set up.
    CurlShare();
    ~CurlShare();
    CurlShare(const CurlShare&) = delete;
    CurlShare& operator=(const CurlShare&) = delete;

    CURLSH* handle() const { return share_; }

private:
    static void lock_cb(CURL*, curl_lock_data data, curl_lock_access, void* userp);
    static void unlock_cb(CURL*, curl_lock_data data, void* userp);

    CURLSH* share_ = nullptr;
    std::mutex locks_[CURL_LOCK_DATA_LAST];
};

}  // namespace veltrane::http
