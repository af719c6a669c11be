#include "enrichment/pubchem.hpp"

#include <set>
#include <stdexcept>
#include <utility>

#include "converter/validator/ghs_codes.hpp"
#include "http/client.hpp"
#include "json/reader.hpp"
#include "runtime/runtime.hpp"
#include "url/url.hpp"
#include "util/events.hpp"
#include "util/unicode.hpp"

namespace veltrane::enrichment {

namespace {

constexpr std::chrono::milliseconds kTotalTimeout{30'000};

void pause(std::chrono::milliseconds d) {
    runtime::Runtime* rt = runtime::Runtime::current();
    (rt ? *rt : runtime::shared_runtime()).sleep(d).get();
}

converter::ConvertError lookup_error(std::string text) { return converter::ConvertError::extraction(std::move(text)); }

std::string_view reason_phrase(long status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 102: return "Processing";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 207: return "Multi-Status";
        case 208: return "Already Reported";
        case 226: return "IM Used";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        default: return {};
    }
}

// The distinct lower-cased words of a name, split at runs of white space.
std::set<std::string> word_set(std::string_view name) {
    std::string lower = unicode::to_lower(name);
    std::set<std::string> words;
    std::string_view s = lower;
    std::size_t i = 0;
    std::size_t word_start = std::string_view::npos;
    while (i < s.size()) {
        std::size_t at = i;
        char32_t cp = unicode::next_code_point(s, i);
        if (unicode::is_white_space(cp)) {
            if (word_start != std::string_view::npos) words.emplace(s.substr(word_start, at - word_start));
            word_start = std::string_view::npos;
        } else if (word_start == std::string_view::npos) {
            word_start = at;
        }
    }
    if (word_start != std::string_view::npos) words.emplace(s.substr(word_start));
    return words;
}

// The first of IupacName, CasInventoryName, GenericName that is present, even when empty.
std::string sds_name_of(const model::CompositionCompositionAndConcentration& entry) {
    if (!entry.SubstanceIdentifiers || !entry.SubstanceIdentifiers->SubstanceNames) return {};
    const auto& names = *entry.SubstanceIdentifiers->SubstanceNames;
    if (names.IupacName) return *names.IupacName;
    if (names.CasInventoryName) return *names.CasInventoryName;
    if (names.GenericName) return *names.GenericName;
    return {};
}

const std::vector<std::string>* cas_texts_of(const model::CompositionCompositionAndConcentration& entry) {
    const auto& ids = entry.SubstanceIdentifiers;
    if (!ids || !ids->SubstanceIdentity || !ids->SubstanceIdentity->CASno || !ids->SubstanceIdentity->CASno->FullText)
        return nullptr;
    return &*ids->SubstanceIdentity->CASno->FullText;
}

}  // namespace

// ---------------------------------------------------------------------------
// The client.

struct PubChemClient::Impl {
    http::HttpClient http{http::ClientSettings{kTotalTimeout}};
};

PubChemClient::PubChemClient(PubChemSettings settings) : settings_(std::move(settings)) {
    impl_ = std::make_unique<Impl>();
}

PubChemClient::~PubChemClient() = default;

Result<PubChemClient::Answer, PubChemClient::TransportError> PubChemClient::get(std::string_view path) const {
    std::string target = settings_.base_url;
    target += path;
    auto url = url::parse(target);
    if (!url) return fail(TransportError{TransportError::Kind::Send, "builder error: " + url.error()});
    auto response = impl_->http.get(*url, http::RequestPolicy{});
    if (response) return Answer{response->status, std::move(response->body)};
    const http::FetchError& e = response.error();
    switch (e.kind) {
        case http::FetchError::Kind::Status: return Answer{e.status, {}};
        case http::FetchError::Kind::Body:
        case http::FetchError::Kind::TooLarge: return fail(TransportError{TransportError::Kind::Body, e.text});
        default: return fail(TransportError{TransportError::Kind::Send, e.text});
    }
}

// ---------------------------------------------------------------------------
// Lookups.

std::string describe_status(long status) {
    std::string_view reason = reason_phrase(status);
    if (reason.empty()) return "<unknown status code>";
    return std::to_string(status) + " " + std::string(reason);
}

Result<CompoundLookup, converter::ConvertError> lookup_compound_properties(const PubChemClient& client,
                                                                           std::string_view cas) {
    if (!validator::is_valid_cas(cas)) return fail(lookup_error("Invalid CAS number: " + std::string(cas)));

    // A valid CAS text holds only digits and hyphens, so it goes into the path as it is.
    const std::string path =
        "/rest/pug/compound/name/" + std::string(cas) + "/property/IUPACName,MolecularFormula,CID/JSON";

    auto answer = client.get(path);
    if (!answer && answer.error().kind == PubChemClient::TransportError::Kind::Send)
        return fail(lookup_error("PubChem request failed: " + answer.error().text));
    if (answer && answer->status == 429) {
        pause(client.settings().pause_before_retry);
        answer = client.get(path);
        if (!answer && answer.error().kind == PubChemClient::TransportError::Kind::Send)
            return fail(lookup_error("PubChem request failed (retry): " + answer.error().text));
    }
    if (!answer) return fail(lookup_error("PubChem JSON parse failed: " + answer.error().text));

    const long status = answer->status;
    if (status == 404) return CompoundLookup{false, std::nullopt};
    if (status < 200 || status > 299) return fail(lookup_error("PubChem returned HTTP " + describe_status(status)));

    auto body = json::parse_value(answer->body);
    if (!body) return fail(lookup_error("PubChem JSON parse failed: " + body.error()));

    CompoundLookup found{true, std::nullopt};
    // The first property record, /PropertyTable/Properties/0; a missing one counts as empty.
    const json::Value* record = nullptr;
    if (const json::Value& root = *body; root.is_object()) {
        auto table = root.find("PropertyTable");
        if (table != root.end() && table->is_object()) {
            auto properties = table->find("Properties");
            if (properties != table->end() && properties->is_array() && !properties->empty()) {
                record = &(*properties)[0];
            } else if (properties != table->end() && properties->is_object()) {
                auto first = properties->find("0");  // a pointer token names an object member too
                if (first != properties->end()) record = &*first;
            }
        }
    }
    if (record && record->is_object()) {
        auto name = record->find("IUPACName");
        if (name != record->end() && name->is_string()) found.iupac_name = name->get<std::string>();
    }
    return found;
}

bool names_similar(std::string_view first, std::string_view second) {
    std::set<std::string> a = word_set(first);
    std::set<std::string> b = word_set(second);
    if (a.empty() || b.empty()) return false;
    std::size_t common = 0;
    for (const auto& w : a) common += b.count(w);
    const std::size_t either = a.size() + b.size() - common;
    return static_cast<double>(common) / static_cast<double>(either) >= 0.5;
}

// ---------------------------------------------------------------------------
// The enrichment.

Result<std::vector<CasWarning>> enrich_composition(const model::SdsRoot& document) {
    return enrich_composition(document, PubChemSettings{});
}

Result<std::vector<CasWarning>> enrich_composition(const model::SdsRoot& document, const PubChemSettings& settings) {
    std::unique_ptr<PubChemClient> client;
    try {
        client = std::make_unique<PubChemClient>(settings);
    } catch (const std::exception& e) {
        return fail(std::string(e.what()));
    }

    std::vector<CasWarning> warnings;
    if (!document.Composition || !document.Composition->CompositionAndConcentration) return warnings;

    for (const auto& entry : *document.Composition->CompositionAndConcentration) {
        const std::string sds_name = sds_name_of(entry);
        const std::vector<std::string>* cas_texts = cas_texts_of(entry);
        if (!cas_texts) continue;
        for (const std::string& cas : *cas_texts) {
            auto lookup = lookup_compound_properties(*client, cas);
            if (!lookup) {
                events::emit(events::Level::Warn, kEventTarget,
                             "PubChem lookup error for CAS " + cas + ": " + lookup.error().to_string());
            } else if (!lookup->found) {
                warnings.emplace_back(CasWarning::NotFound{cas});
            } else if (lookup->iupac_name && !sds_name.empty() && !names_similar(*lookup->iupac_name, sds_name)) {
                warnings.emplace_back(CasWarning::NameMismatch{cas, *lookup->iupac_name, sds_name});
            }
            pause(settings.pause_after_lookup);
        }
    }
    return warnings;
}

}  // namespace veltrane::enrichment
