// The model's answer to a correction request: a JSON array with one entry per invalid GHS code,
// possibly fenced or surrounded by prose.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.hpp"
#include "util/result.hpp"

namespace veltrane::corrector {

// One correction the model proposes for an invalid code.
struct CorrectionEntry {
    std::string original;                  // the invalid code as the model repeats it
    std::optional<std::string> corrected;  // absent: the model found no valid replacement
    std::optional<std::string> reason;     // never used by the pass

    // Reads one entry in object form (by key) or array form (by position, all three present).
    // Throws json::ReadError.
    static CorrectionEntry from_json_text(json::TextReader& r);
    // "struct CorrectionEntry"
    static std::string_view describe_expected();

    bool operator==(const CorrectionEntry&) const = default;
};

// A JSON array of entries, element by element. Throws json::ReadError.
std::vector<CorrectionEntry> read_list_of_CorrectionEntry(json::TextReader& r);

// The entries of the answer, or the one error text the correction pass reports.
Result<std::vector<CorrectionEntry>> parse_correction_entries(std::string_view answer);

}  // namespace veltrane::corrector
