// PubChem enrichment: every CAS number of the composition is looked up at PubChem's REST service;
// numbers PubChem does not know and numbers whose IUPAC name does not resemble the entry's
// substance name become CasWarning records. Lookup errors only become WARN events. The document
// is not changed.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/error.hpp"
#include "enrichment/cas_warning.hpp"
#include "model/document.hpp"
#include "runtime/runtime.hpp"
#include "util/result.hpp"

namespace veltrane::enrichment {

inline constexpr std::string_view kEventTarget = "veltrane_core::enrichment";

// Where the lookups go and how long the pauses last. Only C++ tests change these (a loopback
// server, shorter pauses).
struct PubChemSettings {
    std::string base_url = "https://pubchem.ncbi.nlm.nih.gov";
    std::chrono::milliseconds pause_after_lookup{250};
    std::chrono::milliseconds pause_before_retry{1000};
};

// The HTTP client of one enrichment: a total time-out of 30 seconds per request.
class PubChemClient {
public:
    // Throws std::runtime_error with the client's error text when it cannot be built.
    explicit PubChemClient(PubChemSettings settings = {});
    ~PubChemClient();
    PubChemClient(const PubChemClient&) = delete;
    PubChemClient& operator=(const PubChemClient&) = delete;

    const PubChemSettings& settings() const { return settings_; }

    struct Answer {
        long status = 0;
        std::string body;  // read only for 2xx answers
    };
    struct TransportError {
        enum class Kind { Send, Body } kind;  // no answer at all / the answer's body could not be read
        std::string text;                     // the client's error text
    };
    // One GET of base_url + path, with no header, query or body of our own.
    Result<Answer, TransportError> get(std::string_view path) const;

private:
    struct Impl;
    PubChemSettings settings_;
    std::unique_ptr<Impl> impl_;
};

struct CompoundLookup {
    bool found = false;
    std::optional<std::string> iupac_name;  // when found and PubChem gave one
};

// Not found (HTTP 404), found (with the IUPAC name when there is a string one), or an Extraction
// error. A 429 answer is retried once after a pause. The requests run as blocking tasks of the
// runtime the caller is in (the shared one outside any) and the pause is a timer of it; the
// calling thread waits for the outcome.
Result<CompoundLookup, converter::ConvertError> lookup_compound_properties(const PubChemClient& client,
                                                                           std::string_view cas);

// Jaccard similarity of the two names' lower-cased word sets is at least 0.5.
bool names_similar(std::string_view first, std::string_view second);

// "200 OK", "503 Service Unavailable", or "<unknown status code>" for a code without a standard
// reason phrase.
std::string describe_status(long status);

// The warnings of the composition's CAS numbers, in lookup order. Fails only when the client
// cannot be built, with the client's error text. Blocks for at least 250 ms per CAS text (run
// it inside the runtime): it waits for enrich_composition_async.
Result<std::vector<CasWarning>> enrich_composition(const model::SdsRoot& document);
Result<std::vector<CasWarning>> enrich_composition(const model::SdsRoot& document, const PubChemSettings& settings);

// enrich_composition without waiting. The client is built and the CAS texts are taken from the
// document before it returns (the document need not outlive the call). The lookups run strictly
// one after another as blocking tasks of the runtime the caller is in (the shared one outside
// any); each lookup's pause, and the pause before a repeated 429, is a timer of that runtime whose
// firing starts the next step, so no thread waits out a pause. A step that throws gives a
// JoinError carrying the exception.
runtime::Future<runtime::Joined<Result<std::vector<CasWarning>>>> enrich_composition_async(
    const model::SdsRoot& document, const PubChemSettings& settings);

}  // namespace veltrane::enrichment
