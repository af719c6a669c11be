/*
 * Repairs an extracted document in place. One pass breaks CAS number texts that hold several
 * numbers into separate items. The other adds a placeholder hazard-identification section when the
 * section is missing. Each pass only touches multi-valued or absent data, so running it a second
 * time changes nothing more.
 */
#include "converter/mod/normalize.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "util/unicode.hpp"

namespace veltrane::converter {

namespace {

bool is_separator(char c) { return c == '\n' || c == '\r' || c == ',' || c == ';'; }

bool has_separator(std::string_view s) {
    for (char c : s) {
        if (is_separator(c)) return true;
    }
    return false;
}

}  // namespace

void split_cas_number_lists(model::SdsRoot& document) {
    if (!document.Composition || !document.Composition->CompositionAndConcentration) return;
    for (auto& entry : *document.Composition->CompositionAndConcentration) {
        if (!entry.SubstanceIdentifiers || !entry.SubstanceIdentifiers->SubstanceIdentity) continue;
        auto& identity = *entry.SubstanceIdentifiers->SubstanceIdentity;
        if (!identity.CASno || !identity.CASno->FullText || identity.CASno->FullText->empty()) continue;
        auto& texts = *identity.CASno->FullText;
        bool any = false;
        for (const auto& t : texts) any = any || has_separator(t);
        // A list with no separator in any item is left exactly as it was, untrimmed.
        if (!any) continue;
        // The separators are ASCII, so splitting bytes never cuts a character.
        std::vector<std::string> split;
        for (const auto& t : texts) {
            std::size_t start = 0;
            // The loop runs one step past the end so the last piece is flushed. "50-00-0,
            // 64-17-5;" yields "50-00-0" and "64-17-5"; the empty piece after the final ';' is
            // dropped, as is the one between '\r' and '\n'.
            for (std::size_t i = 0; i <= t.size(); ++i) {
                if (i < t.size() && !is_separator(t[i])) continue;
                std::string_view piece = unicode::trim(std::string_view(t).substr(start, i - start));
                if (!piece.empty()) split.emplace_back(piece);
                start = i + 1;
            }
        }
        // Every item of the list is rebuilt, so items without separators are trimmed too, and a
        // list holding only separators ends up empty.
        texts = std::move(split);
    }
}

void ensure_hazard_identification(model::SdsRoot& document) {
    // An existing section is kept as it is, even one without labelling.
    if (document.HazardIdentification) return;
    model::HazardIdentificationHazardLabelling labelling;
    labelling.SignalWord = "N/A";
    labelling.HazardStatement.emplace();
    model::HazardIdentification section;
    section.HazardLabelling = std::move(labelling);
    document.HazardIdentification = std::move(section);
}

}  // namespace veltrane::converter
