/*
 * Looks up each CAS text of a document's composition at PubChem and turns unknown numbers and
 * dissimilar IUPAC names into CasWarning records. A lookup is a chain of runtime tasks:
 * first_request runs at once, second_request follows on a timer only after a 429, and
 * read_lookup_answer reduces either answer to found, not found or an error.
 * enrich_composition_async collects the items, then record and look_up_next alternate, with a
 * timed pause between them, until the last item completes the end. lookup_compound_properties runs
 * the lookup steps alone and waits for them.
 */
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

// The runtime the caller runs in (the shared one outside any).
runtime::Runtime& current_runtime() {
    runtime::Runtime* rt = runtime::Runtime::current();
    return rt ? *rt : runtime::shared_runtime();
}

// Every lookup failure, from an invalid CAS text to a bad JSON body, is reported as an extraction
// error.
converter::ConvertError lookup_error(std::string text) { return converter::ConvertError::extraction(std::move(text)); }

std::string_view reason_phrase(long status) {
    // Any code not listed yields an empty view, which describe_status turns into its
    // unknown-status text.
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
    // Lower-casing comes first so that words compare without regard to case. Word bounds are then
    // found code point by code point, and each word is kept as the bytes between them, e.g. "
    // Sodium  chloride " gives {"sodium", "chloride"}.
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
    // A name that does not end in white space leaves its last word open until here; an empty or
    // all-space name yields an empty set.
    if (word_start != std::string_view::npos) words.emplace(s.substr(word_start));
    return words;
}

// The first of IupacName, CasInventoryName, GenericName that is present, even when empty.
std::string sds_name_of(const model::CompositionCompositionAndConcentration& entry) {
    // Without the identifiers or the names block the result is empty, and record then issues no
    // NameMismatch for the entry.
    if (!entry.SubstanceIdentifiers || !entry.SubstanceIdentifiers->SubstanceNames) return {};
    const auto& names = *entry.SubstanceIdentifiers->SubstanceNames;
    if (names.IupacName) return *names.IupacName;
    if (names.CasInventoryName) return *names.CasInventoryName;
    if (names.GenericName) return *names.GenericName;
    return {};
}

// Points into the document's own vector, so the pointer is valid only as long as the entry;
// enrich_composition_async copies the texts before it returns.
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
    // Redirects are followed, at most ten of them per request.
    static constexpr int kMaxRedirects = 10;
    // Built once per PubChemClient with the 30-second total time-out and the redirect limit; every
    // get goes through it.
    http::HttpClient http{http::ClientSettings{kTotalTimeout, kMaxRedirects}};
};

PubChemClient::PubChemClient(PubChemSettings settings) : settings_(std::move(settings)) {
    impl_ = std::make_unique<Impl>();
}

// Defined here, where Impl is complete, because the unique_ptr's deleter needs the full type.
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
        // The HTTP client refuses every non-2xx final status. Turning that refusal back into an
        // answer with an empty body lets 404 and 429 reach the lookups as ordinary statuses.
        case http::FetchError::Kind::Status: return Answer{e.status, {}};
        case http::FetchError::Kind::Body:
        // A body that broke off or exceeded the policy's limit is a Body error; anything else,
        // such as a refused address, counts as nothing sent.
        case http::FetchError::Kind::TooLarge: return fail(TransportError{TransportError::Kind::Body, e.text});
        default: return fail(TransportError{TransportError::Kind::Send, e.text});
    }
}

// ---------------------------------------------------------------------------
// Lookups.

std::string describe_status(long status) {
    // For example, 503 gives "503 Service Unavailable", while a code without a phrase gives only
    // the placeholder, without its number.
    std::string_view reason = reason_phrase(status);
    if (reason.empty()) return "<unknown status code>";
    return std::to_string(status) + " " + std::string(reason);
}

namespace {

using Lookup = Result<CompoundLookup, converter::ConvertError>;
using Answer = Result<PubChemClient::Answer, PubChemClient::TransportError>;

// A valid CAS text holds only digits and hyphens, so it goes into the path as it is.
std::string property_path(std::string_view cas) {
    return "/rest/pug/compound/name/" + std::string(cas) + "/property/IUPACName,MolecularFormula,CID/JSON";
}

// The outcome of the answer that counts, after any repeat.
Lookup read_lookup_answer(Answer answer) {
    // Both callers turn Send errors away before this point, so a failure here is a Body one,
    // reported with the same wording as an unparsable body.
    if (!answer) return fail(lookup_error("PubChem JSON parse failed: " + answer.error().text));

    const long status = answer->status;
    // PubChem's 404 means the name is unknown, which is an outcome, not an error.
    if (status == 404) return CompoundLookup{false, std::nullopt};
    // Any other non-2xx status fails the lookup. This includes a 429 answered to the repeat, e.g.
    // "PubChem returned HTTP 429 Too Many Requests".
    if (status < 200 || status > 299) return fail(lookup_error("PubChem returned HTTP " + describe_status(status)));

    auto body = json::parse_value(answer->body);
    if (!body) return fail(lookup_error("PubChem JSON parse failed: " + body.error()));

    // From here the compound counts as found, even when the body holds no usable record or name.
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
        // A non-string IUPACName is ignored, leaving a found compound without a name, for which
        // record issues no warning.
        if (name != record->end() && name->is_string()) found.iupac_name = name->get<std::string>();
    }
    return found;
}

// The first request of a lookup: its outcome, or nothing when PubChem answered 429 and the
// request goes out once more after the pause.
std::optional<Lookup> first_request(const PubChemClient& client, std::string_view cas) {
    // An invalid CAS text fails before any request, and no repeat follows.
    if (!validator::is_valid_cas(cas)) return Lookup(fail(lookup_error("Invalid CAS number: " + std::string(cas))));
    auto answer = client.get(property_path(cas));
    if (!answer && answer.error().kind == PubChemClient::TransportError::Kind::Send)
        return Lookup(fail(lookup_error("PubChem request failed: " + answer.error().text)));
    // Only a 429 to the first request is deferred; look_up then schedules second_request after the
    // retry pause.
    if (answer && answer->status == 429) return std::nullopt;
    return read_lookup_answer(std::move(answer));
}

// The one repeat after a 429: its answer replaces the first.
Lookup second_request(const PubChemClient& client, std::string_view cas) {
    auto answer = client.get(property_path(cas));
    if (!answer && answer.error().kind == PubChemClient::TransportError::Kind::Send)
        return fail(lookup_error("PubChem request failed (retry): " + answer.error().text));
    return read_lookup_answer(std::move(answer));
}

// Runs step(chain) as a blocking task, once `delay` has passed when one is given; what the step
// throws ends the chain.
template <class Chain, class Step>
void run_step(const std::shared_ptr<Chain>& chain, Step step,
              std::optional<std::chrono::milliseconds> delay = std::nullopt) {
    // The job holds its own copy of the shared pointer, so the chain lives at least until this job
    // has run, even after every other holder has let go.
    auto job = [chain, step = std::move(step)] {
        try {
            step(chain);
        } catch (...) {
            // A throwing step completes the chain's end with the exception and posts no further
            // step, so the waiting future ends at once.
            chain->end.complete_with_current_exception();
        }
    };
    if (delay) {
        chain->rt.post_blocking_after(*delay, std::move(job));
    } else {
        chain->rt.post_blocking(std::move(job));
    }
}

// One lookup of `cas` as steps of `chain`, called on a blocking thread: the first request at once;
// after a 429 the repeat, on a timer of the retry pause. `done(chain, outcome)` carries on.
template <class Chain, class Done>
void look_up(const std::shared_ptr<Chain>& chain, std::string cas, Done done) {
    std::optional<Lookup> first = first_request(*chain->client, cas);
    if (first) return done(chain, std::move(*first));
    // cas moves into the repeat's job, which outlives this call; done then runs from that job,
    // never also with a first outcome.
    run_step(
        chain,
        [cas = std::move(cas), done](const std::shared_ptr<Chain>& c) { done(c, second_request(*c->client, cas)); },
        chain->client->settings().pause_before_retry);
}

// lookup_compound_properties on its own.
struct SingleLookup {
    // The client is held by pointer; lookup_compound_properties keeps its caller waiting until the
    // chain ends, so the client outlives every step.
    SingleLookup(runtime::Runtime& r, const PubChemClient& c) : rt(r), client(&c) {}
    runtime::Runtime& rt;
    const PubChemClient* client;
    runtime::ChainEnd<Lookup> end;
};

}  // namespace

Result<CompoundLookup, converter::ConvertError> lookup_compound_properties(const PubChemClient& client,
                                                                           std::string_view cas) {
    // The chain takes the caller's runtime, so every step and the retry timer run there.
    auto chain = std::make_shared<SingleLookup>(current_runtime(), client);
    auto future = chain->end.future();
    run_step(chain, [cas = std::string(cas)](const std::shared_ptr<SingleLookup>& c) {
        look_up(c, cas, [](const std::shared_ptr<SingleLookup>& done, Lookup outcome) {
            done->end.complete(std::move(outcome));
        });
    });
    chain.reset();  // the steps own it now: dropped unfinished, it reports a cancelled task
    return runtime::wait_rethrowing(std::move(future));
}

bool names_similar(std::string_view first, std::string_view second) {
    // Example: "sodium chloride" and "Sodium Chloride Solution" share 2 of 3 distinct words, 0.67,
    // so they are similar. "acetic acid" and "ethanoic acid" share 1 of 3, 0.33, so they are not.
    std::set<std::string> a = word_set(first);
    std::set<std::string> b = word_set(second);
    // An empty or all-space name never resembles anything, which also keeps the division below
    // from dividing by zero.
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

namespace {

using Enriched = Result<std::vector<CasWarning>>;

// One enrichment: its client, the CAS texts in lookup order with their entry's SDS name, and the
// warnings so far. Its steps run one after another, so only one thread touches it at a time.
struct Enrichment {
    // One CAS text to look up. Every text of an entry carries that entry's SDS name, so an entry
    // with two numbers gives two items.
    struct Item {
        std::string cas;
        std::string sds_name;
    };
    Enrichment(runtime::Runtime& r, std::unique_ptr<PubChemClient> c) : rt(r), client(std::move(c)) {}
    runtime::Runtime& rt;
    std::unique_ptr<PubChemClient> client;
    std::vector<Item> items;
    std::size_t next = 0;
    std::vector<CasWarning> warnings;
    runtime::ChainEnd<Enriched> end;
};

void look_up_next(const std::shared_ptr<Enrichment>& en);

void record(const std::shared_ptr<Enrichment>& en, Lookup lookup) {
    const Enrichment::Item& item = en->items[en->next];
    const std::string& cas = item.cas;
    const std::string& sds_name = item.sds_name;
    // A failed lookup only emits a WARN event and adds no warning, so the enrichment never fails
    // because of it.
    if (!lookup) {
        events::emit(events::Level::Warn, kEventTarget,
                     "PubChem lookup error for CAS " + cas + ": " + lookup.error().to_string());
    } else if (!lookup->found) {
        en->warnings.emplace_back(CasWarning::NotFound{cas});
    } else if (lookup->iupac_name && !sds_name.empty() && !names_similar(*lookup->iupac_name, sds_name)) {
        // Reached only for a found name that is not similar to a non-empty SDS name; a found
        // compound without a name adds nothing.
        en->warnings.emplace_back(CasWarning::NameMismatch{cas, *lookup->iupac_name, sds_name});
    }
    // next advances before the pause is scheduled, so the posted step sees the following item, or
    // the end after the last one.
    ++en->next;
    // The pause follows every CAS text, whatever its outcome; then the next text, or the end.
    run_step(
        en,
        [](const std::shared_ptr<Enrichment>& e) {
            if (e->next < e->items.size()) {
                look_up_next(e);
            } else {
                // The end completes only after the pause that follows the last item, with the
                // warnings in item order.
                e->end.complete(std::move(e->warnings));
            }
        },
        en->client->settings().pause_after_lookup);
}

// Callers post this only while next indexes an item. record is passed as done, so each outcome is
// recorded against that item.
void look_up_next(const std::shared_ptr<Enrichment>& en) { look_up(en, en->items[en->next].cas, &record); }

}  // namespace

Result<std::vector<CasWarning>> enrich_composition(const model::SdsRoot& document, const PubChemSettings& settings) {
    return runtime::wait_rethrowing(enrich_composition_async(document, settings));
}

runtime::Future<runtime::Joined<Result<std::vector<CasWarning>>>> enrich_composition_async(
    const model::SdsRoot& document, const PubChemSettings& settings) {
    std::unique_ptr<PubChemClient> client;
    // A client that cannot be built gives a future already set to a failed result with the
    // exception's text, and no chain starts.
    try {
        client = std::make_unique<PubChemClient>(settings);
    } catch (const std::exception& e) {
        runtime::Promise<runtime::Joined<Enriched>> failed;
        failed.set(Enriched(fail(std::string(e.what()))));
        return failed.future();
    }

    auto en = std::make_shared<Enrichment>(current_runtime(), std::move(client));
    auto future = en->end.future();
    if (document.Composition && document.Composition->CompositionAndConcentration) {
        for (const auto& entry : *document.Composition->CompositionAndConcentration) {
            const std::vector<std::string>* cas_texts = cas_texts_of(entry);
            if (!cas_texts) continue;
            const std::string sds_name = sds_name_of(entry);
            // Duplicate CAS texts are kept, so a number listed twice is looked up twice.
            for (const std::string& cas : *cas_texts) en->items.push_back({cas, sds_name});
        }
    }
    if (en->items.empty()) {
        en->end.complete(std::vector<CasWarning>{});
    } else {
        // Only the first lookup is posted here; each record schedules the next one, so the lookups
        // never overlap.
        run_step(en, &look_up_next);
    }
    return future;
}

}  // namespace veltrane::enrichment
