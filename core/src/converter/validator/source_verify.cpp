/*
 * Checks a converted document against the raw text it came from. It reports product names,
 * substance names and CAS numbers the text does not hold, and kana in the document when the text
 * has none. Each lookup tries the raw text first, then the forms made by normalize_for_matching,
 * which drops white space and maps a fixed set of code points to single replacements. Source pairs
 * the text with a lazily built normalised copy, so one verify_against_source call normalises the
 * source at most once, and a process-wide counter records each such normalisation. Source keeps
 * only a view, so the text must outlive it.
 */
#include "converter/validator/source_verify.hpp"

#include <atomic>
#include <optional>

#include "converter/validator/ghs_codes.hpp"
#include "converter/validator/rules.hpp"
#include "util/unicode.hpp"

namespace veltrane::validator {

namespace {

// Maps a fixed set of code points to one replacement each, so that variant spellings compare equal
// after normalisation; every other code point is returned unchanged.
char32_t matching_form(char32_t c) {
    switch (c) {
        case 0x3001: case 0xFF0C: return U',';
        case 0x3002: case 0xFF0E: return U'.';
        case 0xFF08: return U'(';
        case 0xFF09: return U')';
        case 0xFF0D: return U'-';
        case 0x5291: return 0x5242;
        case 0x6C2B: return 0x6C22;
        case 0x70F4: return 0x70C3;
        case 0x7121: return 0x65E0;
        case 0x74B0: return 0x73AF;
        case 0x7570: return 0x5F02;
        case 0x9209: return 0x94A0;
        case 0x9E7C: return 0x78B1;
        case 0x9240: return 0x94BE;
        case 0x9280: return 0x94F6;
        case 0x9285: return 0x94DC;
        case 0x92C1: return 0x94DD;
        case 0x92C5: return 0x950C;
        case 0x92F0: return 0x9502;
        case 0x9435: return 0x94C1;
        case 0x9E7D: return 0x76D0;
        default: return c;
    }
}

// The first `n` characters of a text.
std::string_view first_chars(std::string_view s, std::size_t n) {
    // Counts code points, not bytes, so the cut never splits a multi-byte character; when n
    // exceeds the length, the whole text is returned.
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < s.size(); ++k) unicode::next_code_point(s, i);
    return s.substr(0, i);
}

// Keeps messages short by quoting only the prefix of up to 60 bytes that unicode::prefix_bytes
// returns.
std::string shown(std::string_view value) { return std::string(unicode::prefix_bytes(value, 60)); }

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    // The next search starts after the inserted text, so a replacement that contains `from` is not
    // replaced again.
    for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

// Relaxed order is enough because the counter is only read as a total and guards no other data.
std::atomic<std::uint64_t> g_source_normalisations{0};

// The source text with its normalised form, made on first need and then kept: one check of a
// document searches it once per name, and normalising it anew each time would cost names × text.
class Source {
public:
    explicit Source(std::string_view text) : text_(text) {}
    std::string_view text() const { return text_; }
    // Declared const so lookups can take const Source&. The first call fills the mutable cache and
    // bumps the counter, and later calls reuse it.
    const std::string& normalised() const {
        if (!normalised_) {
            normalised_ = normalize_for_matching(text_);
            g_source_normalisations.fetch_add(1, std::memory_order_relaxed);
        }
        return *normalised_;
    }

private:
    std::string_view text_;
    mutable std::optional<std::string> normalised_;
};

bool contains(const Source& source, std::string_view value) {
    std::string_view v = unicode::trim(value);
    // Trimmed values under 3 bytes count as found without any search, since they are too short to
    // judge.
    if (v.size() < 3) return true;
    // The raw search runs first, so a verbatim hit never triggers normalisation of the source.
    if (source.text().find(v) != std::string_view::npos) return true;
    std::string nv = normalize_for_matching(v);
    // The normalised value must still have at least 3 bytes; a value made mostly of white space
    // cannot match on a short remainder.
    return nv.size() >= 3 && source.normalised().find(nv) != std::string::npos;
}

bool name_found(const Source& source, std::string_view name) {
    if (contains(source, name)) return true;
    // For names over 40 code points, the prefix up to the first break character within the first
    // 35 code points is tried, with at least 8 code points kept. A break at index 5 cuts at 8, a
    // break at 20 cuts at 20, and no break cuts at 25.
    if (unicode::char_count(name) > 40) {
        std::size_t cut = 25;
        std::size_t i = 0;
        for (std::size_t k = 0; k < 35 && i < name.size(); ++k) {
            char32_t c = unicode::next_code_point(name, i);
            if (c == U'(' || c == U',' || c == U';' || c == 0xFF08) {
                cut = k < 8 ? 8 : k;
                break;
            }
        }
        if (contains(source, first_chars(name, cut))) return true;
    }
    const std::string& nsource = source.normalised();
    std::string nname = normalize_for_matching(name);
    std::size_t skip = 0;
    // Skips leading digits, commas and hyphens so that "2,4-dinitrotoluene" is searched as
    // "dinitrotoluene". The rest must be at least 8 bytes to avoid short false matches.
    while (skip < nname.size() && ((nname[skip] >= '0' && nname[skip] <= '9') || nname[skip] == ',' || nname[skip] == '-'))
        ++skip;
    std::string_view core = std::string_view(nname).substr(skip);
    if (core.size() >= 8 && nsource.find(core) != std::string::npos) return true;
    std::string bare = nname;
    // Stereo and optical marks are removed anywhere in the normalised name before a last search,
    // which again needs at least 8 bytes.
    for (std::string_view mark : {"(-)", "(+)", "(±)", "(R)", "(S)", "(d)", "(l)"}) replace_all(bare, mark, "");
    return bare.size() >= 8 && nsource.find(bare) != std::string::npos;
}

}  // namespace

std::string normalize_for_matching(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        char32_t c = unicode::next_code_point(text, i);
        // White space is dropped entirely rather than collapsed, so "a b" and "ab" match.
        if (unicode::is_white_space(c)) continue;
        char32_t m = matching_form(c);
        // Unmapped characters are copied as their original bytes; only mapped ones are re-encoded
        // as UTF-8.
        if (m == c)
            out.append(text.data() + start, i - start);
        else
            unicode::append_utf8(out, m);
    }
    return out;
}

std::uint64_t source_normalisation_count() { return g_source_normalisations.load(std::memory_order_relaxed); }

// Each wrapper builds a fresh Source, so every call may normalise the source once on its own.
bool source_contains(std::string_view source, std::string_view value) { return contains(Source(source), value); }

bool name_found_in_source(std::string_view source, std::string_view name) { return name_found(Source(source), name); }

// Messages come in a fixed order: product names, CAS numbers, substance names, then the kana
// checks. The same field can be reported both as not found and for kana.
std::vector<std::string> verify_against_source(const model::SdsRoot& doc, std::string_view source_text,
                                               const std::vector<std::string>& corrected_cas_numbers) {
    std::vector<std::string> out;
    const Source source(source_text);
    // Computed once on the raw text; it decides both the wording of product-name messages and
    // whether the kana checks run.
    const bool source_kana = unicode::has_kana(source_text);
    const model::IdentificationTradeProductIdentity* trade =
        doc.Identification && doc.Identification->TradeProductIdentity ? &*doc.Identification->TradeProductIdentity
                                                                        : nullptr;

    // Product names.
    if (trade) {
        auto check = [&](const std::optional<std::string>& name, std::string_view field, bool japanese) {
            // Absent and placeholder names are skipped here, so only real names are looked up.
            if (!name || is_placeholder_name(*name) || name_found(source, *name)) return;
            // A Japanese name missing from a source with no kana is reported as a probable
            // language error; all other misses get the plain suffix.
            std::string tail = japanese && !source_kana ? " (source has no Japanese — likely a language hallucination)"
                                                        : " — possible hallucination";
            out.push_back("[SourceVerify] Section 1 (" + std::string(field) + "): '" + shown(*name) +
                          "' not found verbatim in source text" + tail + ".");
        };
        check(trade->TradeNameJP, "TradeNameJP", true);
        check(trade->TradeNameEN, "TradeNameEN", false);
    }

    const auto* entries = doc.Composition && doc.Composition->CompositionAndConcentration
                              ? &*doc.Composition->CompositionAndConcentration
                              : nullptr;

    // CAS numbers.
    if (entries) {
        for (std::size_t i = 0; i < entries->size(); ++i) {
            const auto& ids = (*entries)[i].SubstanceIdentifiers;
            if (!ids || !ids->SubstanceIdentity || !ids->SubstanceIdentity->CASno ||
                !ids->SubstanceIdentity->CASno->FullText)
                continue;
            for (const auto& cas : *ids->SubstanceIdentity->CASno->FullText) {
                // Only CAS texts that pass is_valid_cas are looked up; malformed ones are left to
                // the format rules.
                if (!is_valid_cas(cas)) continue;
                bool found = false;
                // A CAS in the corrected list counts as found without searching; the match is
                // exact string equality.
                for (const auto& c : corrected_cas_numbers) found = found || c == cas;
                if (!found) found = source_text.find(cas) != std::string_view::npos;
                if (!found) {
                    std::string wide = cas;
                    // The source may write the hyphens in their wide form, so the CAS is searched
                    // again with each '-' replaced by the wide hyphen.
                    replace_all(wide, "-", "－");
                    found = source_text.find(wide) != std::string_view::npos;
                }
                // Last resort: the source and the CAS are both normalised and compared, which
                // reuses the cached normalised source.
                if (!found) found = source.normalised().find(normalize_for_matching(cas)) != std::string::npos;
                if (!found)
                    out.push_back("[SourceVerify] Section 3 (Composition[" + std::to_string(i) + "] CAS): '" + cas +
                                  "' not found in source text — possible hallucination.");
            }
        }
    }

    // Substance names.
    if (entries) {
        for (std::size_t i = 0; i < entries->size(); ++i) {
            const auto& ids = (*entries)[i].SubstanceIdentifiers;
            if (!ids || !ids->SubstanceNames) continue;
            auto check = [&](const std::optional<std::string>& name, std::string_view field) {
                // Names under 3 bytes after trimming are skipped, in line with the threshold used
                // by contains.
                if (!name || unicode::trim(*name).size() < 3) return;
                if (is_placeholder_name(*name) || name_found(source, *name)) return;
                out.push_back("[SourceVerify] Section 3 (Composition[" + std::to_string(i) + "]." + std::string(field) +
                              "): '" + shown(*name) + "' not found verbatim in source text.");
            };
            check(ids->SubstanceNames->IupacName, "IupacName");
            check(ids->SubstanceNames->GenericName, "GenericName");
        }
    }

    // Kana the source does not have.
    if (!source_kana) {
        if (trade && trade->TradeNameJP && unicode::has_kana(*trade->TradeNameJP))
            out.push_back("[SourceVerify] Section 1 (TradeNameJP): '" + shown(*trade->TradeNameJP) +
                          "' contains Japanese kana but none appears in the source document — likely a "
                          "transliteration hallucination.");
        if (entries) {
            for (std::size_t i = 0; i < entries->size(); ++i) {
                const auto& ids = (*entries)[i].SubstanceIdentifiers;
                if (!ids || !ids->SubstanceNames) continue;
                auto check = [&](const std::optional<std::string>& name, std::string_view field) {
                    if (name && unicode::has_kana(*name))
                        out.push_back("[SourceVerify] Section 3 (Composition[" + std::to_string(i) + "]." +
                                      std::string(field) + "): '" + shown(*name) +
                                      "' contains Japanese kana but source has none — possible language hallucination.");
                };
                check(ids->SubstanceNames->IupacName, "IupacName");
                check(ids->SubstanceNames->GenericName, "GenericName");
            }
        }
        if (doc.Identification && doc.Identification->SupplierInformation &&
            doc.Identification->SupplierInformation->CompanyName &&
            unicode::has_kana(*doc.Identification->SupplierInformation->CompanyName))
            out.push_back("[SourceVerify] Section 1 (SupplierInformation.CompanyName): '" +
                          shown(*doc.Identification->SupplierInformation->CompanyName) +
                          "' contains Japanese kana but source has none — possible language hallucination.");
    }
    return out;
}

}  // namespace veltrane::validator
