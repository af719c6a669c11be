#include "converter/extractor/url_fetch.hpp"

#include "converter/extractor/cleanup.hpp"
#include "converter/extractor/extractor.hpp"
#include "converter/extractor/html.hpp"
#include "converter/extractor/utf8.hpp"
#include "runtime/runtime.hpp"
#include "url/guard.hpp"

namespace veltrane::extractor {

using converter::ConvertError;

PageFetchPolicy guarded_page_policy() {
    PageFetchPolicy p{&url::is_private_host, {}};
    p.request.address_refused = &url::is_private_address;
    p.request.max_body_bytes = kMaxPageBytes;
    return p;
}

Result<std::string, ConvertError> fetch_page_text(std::string_view text, std::size_t max_chars,
                                                  const http::HttpClient& client, const PageFetchPolicy& policy) {
    auto parsed = url::parse_guarded(text, policy.host_refused);
    if (!parsed) return fail(ConvertError::extraction(std::move(parsed.error())));
    const url::Url& target = *parsed;

    // The request runs on a worker thread; the calling thread waits for its answer.
    auto joined = runtime::spawn([&client, &target, &policy] { return client.get(target, policy.request); }).get();
    if (!joined) return fail(ConvertError::extraction("HTTP GET failed: " + joined.error().description));
    auto& answer = *joined;
    if (!answer) {
        const http::FetchError& e = answer.error();
        switch (e.kind) {
            case http::FetchError::Kind::RefusedAddress:
                return fail(ConvertError::extraction(std::string(url::kPrivateAddressMessage)));
            case http::FetchError::Kind::Status:
                return fail(ConvertError::http(e.text));
            case http::FetchError::Kind::TooLarge:
                return fail(ConvertError::extraction("URL response too large (" + std::to_string(e.size) +
                                                     " bytes, limit 50 MB)"));
            case http::FetchError::Kind::Body:
                return fail(ConvertError::extraction("response body failed: " + e.text));
            case http::FetchError::Kind::Builder:
            case http::FetchError::Kind::Send:
                return fail(ConvertError::extraction("HTTP GET failed: " + e.text));
        }
    }
    std::string page = decode_utf8_lossy(answer->body);
    answer->body.clear();
    answer->body.shrink_to_fit();
    return clean_and_truncate_text(html_to_text(page), max_chars);
}

Result<std::string, ConvertError> extract_text_from_url(std::string_view url, std::size_t max_chars) {
    static const PageFetchPolicy policy = guarded_page_policy();
    return fetch_page_text(url, max_chars, http::shared_http_client(), policy);
}

}  // namespace veltrane::extractor
