/*
 * Sets up libcurl once per process and builds a share handle whose connection pool, DNS cache and
 * TLS-session cache are each guarded by their own mutex. libcurl calls lock_cb and unlock_cb with
 * this object as user data, so a CurlShare must outlive every easy handle attached to its handle.
 */
#include "http/curl_share.hpp"

#include <stdexcept>

namespace veltrane::http {

void CurlShare::lock_cb(CURL*, curl_lock_data data, curl_lock_access, void* userp) {
    static_cast<CurlShare*>(userp)->locks_[data].lock();
}

void CurlShare::unlock_cb(CURL*, curl_lock_data data, void* userp) {
    static_cast<CurlShare*>(userp)->locks_[data].unlock();
}

CurlShare::CurlShare() {
    // The static local makes curl_global_init run once per process; a failed result is kept, and
    // every later construction throws it again.
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (global != CURLE_OK) throw std::runtime_error(curl_easy_strerror(global));
    share_ = curl_share_init();
    if (share_ == nullptr) throw std::runtime_error("curl_share_init failed");
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, lock_cb);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, unlock_cb);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

CurlShare::~CurlShare() {
    if (share_) curl_share_cleanup(share_);
}

}  // namespace veltrane::http
