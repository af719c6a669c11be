/*
 * Implements the steps of the correction pass. collect_correction_candidates finds unknown hazard
 * and precautionary codes and CAS numbers with a wrong check digit, and repair_cas_numbers
 * rewrites those CAS texts in place. extract_section2_excerpt, build_codes_array and
 * build_correction_user_prompt produce the request text. apply_code_corrections maps the parsed
 * answer back onto the statements, using positions recorded at collection and deferring every
 * deletion to its end.
 */
#include "converter/corrector/corrector.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "converter/validator/ghs_codes.hpp"
#include "json/format.hpp"
#include "util/unicode.hpp"

namespace veltrane::corrector {

using model::PrecautionaryGroup;

// The prompt asks for a bare array; parse_correction_entries still accepts fences and surrounding
// prose.
const std::string_view CORRECTION_SYSTEM_PROMPT =
    "You are a GHS hazard/precautionary code validator. Respond ONLY with a valid JSON array \u2014 no "
    "markdown, no prose, no code fences.";

// The two "{}" pairs are filled by plain text search in build_correction_user_prompt, not by a
// format library. The braces of the example object line never form a "{}" pair, so they are left
// as written.
const std::string_view CORRECTION_USER_PROMPT =
    "Source document excerpt (Section 2, \u2264500 chars):\n"
    "<excerpt>\n"
    "{}\n"
    "</excerpt>\n"
    "\n"
    "The following GHS codes were extracted but are not in the official GHS code list:\n"
    "{}\n"
    "\n"
    "For each invalid code, reply with exactly one JSON object:\n"
    "{\"original\": \"<invalid>\", \"corrected\": \"<valid GHS code>\", \"reason\": \"<brief>\"}\n"
    "If no valid GHS code can be determined from the document, use null for \"corrected\".\n"
    "Reply ONLY with the JSON array.";

// The earliest occurrence of any of these markers is taken as the start of section 2.
const std::vector<std::string_view> SECTION2_HEADINGS = {
    "\u7b2c2", "Section 2", "2.", "\u5371\u967a\u6709\u5bb3\u6027\u306e\u8981\u7d04", "Hazard Identification",
    "\u5371\u9669\u6027\u6982\u8ff0", "\u5371\u5bb3\u8fa8\u8b58"};
const std::vector<std::string_view> SECTION3_HEADINGS = {"\u7b2c3", "Section 3", "3.", "\u7d44\u6210",
                                                          "Composition", "\u6210\u5206"};

namespace {

// kExcerptSpan is the fallback length used when no section 3 heading qualifies, and kExcerptMax is
// the final cap in bytes. A section 3 heading counts only when it lies more than
// kSection3MinDistance bytes after the start.
constexpr std::size_t kExcerptSpan = 1000;
constexpr std::size_t kExcerptMax = 500;
constexpr std::size_t kSection3MinDistance = 10;

// Hazard codes are checked part by part, so a combined code such as H300+H310+H330 is known
// when each of its parts is.
bool known_hazard_code(std::string_view code) {
    // Upper-casing first makes "h225" count as known when "H225" is.
    return validator::is_known_h_code_combined(unicode::to_upper(code));
}
bool known_precautionary_code(std::string_view code) { return validator::is_known_p_code(unicode::to_upper(code)); }

// Both collection and removal walk the groups in this fixed order.
constexpr PrecautionaryGroup kGroups[] = {PrecautionaryGroup::Prevention, PrecautionaryGroup::Response,
                                          PrecautionaryGroup::Storage, PrecautionaryGroup::Disposal};

// Calls fn with the group's list (an optional vector; the four element types differ by name).
template <class Statements, class Fn>
void with_group(Statements& statements, PrecautionaryGroup group, Fn&& fn) {
    switch (group) {
        case PrecautionaryGroup::Prevention: fn(statements.Prevention); break;
        case PrecautionaryGroup::Response: fn(statements.Response); break;
        case PrecautionaryGroup::Storage: fn(statements.Storage); break;
        case PrecautionaryGroup::Disposal: fn(statements.Disposal); break;
    }
}

// UTF-8 continuation bytes have the form 10xxxxxx; stopping on one would split a character.
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Removes the flagged elements, keeping the order of the others.
template <class X>
void remove_flagged(std::optional<std::vector<X>>& list, const std::vector<bool>& flagged) {
    // An absent list is left alone. Flags shorter than the list leave the rest kept: for a list of
    // 3 and flags {false, true}, elements 0 and 2 remain.
    if (!list) return;
    std::vector<X> kept;
    kept.reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i)
        if (i >= flagged.size() || !flagged[i]) kept.push_back(std::move((*list)[i]));
    *list = std::move(kept);
}

// Adds the quotes only; quotes inside the text are not escaped.
std::string single_quoted(std::string_view text) {
    std::string s = "'";
    s += text;
    s += "'";
    return s;
}

}  // namespace

// Skips non-CAS candidates and entries whose index or CAS path no longer exists. Every matching
// text in the entry is rewritten. Example: FullText ["64-17-6","64-17-6"] yields two candidates;
// the first rewrites both with two warnings, and the second then matches nothing.
void repair_cas_numbers(model::SdsRoot& document, const std::vector<CorrectionCandidate>& candidates,
                        CorrectionOutcome& outcome) {
    for (const auto& candidate : candidates) {
        const auto* cas = std::get_if<CasCandidate>(&candidate);
        if (!cas || !document.Composition || !document.Composition->CompositionAndConcentration) continue;
        auto& entries = *document.Composition->CompositionAndConcentration;
        if (cas->entry >= entries.size()) continue;
        auto& ids = entries[cas->entry].SubstanceIdentifiers;
        if (!ids || !ids->SubstanceIdentity || !ids->SubstanceIdentity->CASno ||
            !ids->SubstanceIdentity->CASno->FullText)
            continue;
        for (std::string& text : *ids->SubstanceIdentity->CASno->FullText) {
            if (text != cas->cas) continue;
            // Example: "64-17-6" with expected digit 5 becomes "64-17-5".
            std::string repaired = replace_cas_check_digit(text, cas->expected_digit);
            outcome.warnings.push_back("CAS corrected: " + single_quoted(text) + " \u2192 " + single_quoted(repaired) +
                                       " (composition[" + std::to_string(cas->entry) + "])");
            outcome.corrected_cas_numbers.push_back(repaired);
            text = std::move(repaired);
        }
    }
}

// Statements without a code are skipped but still count toward positions, so a position is always
// the index in the list as it stands.
std::vector<CorrectionCandidate> collect_correction_candidates(const model::SdsRoot& document) {
    std::vector<CorrectionCandidate> out;
    if (document.HazardIdentification && document.HazardIdentification->HazardLabelling) {
        const auto& labelling = *document.HazardIdentification->HazardLabelling;
        if (labelling.HazardStatement) {
            const auto& statements = *labelling.HazardStatement;
            for (std::size_t i = 0; i < statements.size(); ++i) {
                const auto& code = statements[i].HazardStatementCode;
                if (code && !known_hazard_code(*code))
                    out.emplace_back(HazardCodeCandidate{*code, statements[i].FullText, i});
            }
        }
        if (labelling.PrecautionaryStatements) {
            for (PrecautionaryGroup group : kGroups) {
                with_group(*labelling.PrecautionaryStatements, group, [&](const auto& list) {
                    if (!list) return;
                    for (std::size_t i = 0; i < list->size(); ++i) {
                        const auto& code = (*list)[i].PrecautionaryStatementCode;
                        if (code && !known_precautionary_code(*code))
                            out.emplace_back(PrecautionaryCodeCandidate{*code, (*list)[i].FullText, i, group});
                    }
                });
            }
        }
    }
    if (document.Composition && document.Composition->CompositionAndConcentration) {
        const auto& entries = *document.Composition->CompositionAndConcentration;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& ids = entries[i].SubstanceIdentifiers;
            if (!ids || !ids->SubstanceIdentity || !ids->SubstanceIdentity->CASno ||
                !ids->SubstanceIdentity->CASno->FullText)
                continue;
            for (const std::string& text : *ids->SubstanceIdentity->CASno->FullText) {
                // Only a wrong check digit makes a candidate; other kinds of check result are not
                // collected.
                validator::CasCheck check = validator::check_cas_number(text);
                if (check.kind == validator::CasCheck::Kind::BadCheckDigit)
                    out.emplace_back(CasCandidate{text, i, check.expected});
            }
        }
    }
    return out;
}

std::string replace_cas_check_digit(std::string_view text, std::uint32_t digit) {
    // Drops the last byte, which is the check digit for a well-formed CAS text. An empty text
    // gives just the digit, e.g. "5".
    std::string out(text.substr(0, text.empty() ? 0 : text.size() - 1));
    out += std::to_string(digit);
    return out;
}

std::string extract_section2_excerpt(std::string_view text) {
    std::size_t start = std::string_view::npos;
    // npos is the largest size_t, so min keeps the earliest marker found. If no marker is found,
    // the excerpt starts at 0.
    for (std::string_view marker : SECTION2_HEADINGS) start = std::min(start, text.find(marker));
    if (start == std::string_view::npos) start = 0;

    std::size_t end = std::string_view::npos;
    for (std::string_view marker : SECTION3_HEADINGS) {
        // Section 3 markers are searched from the section 2 start, and the earliest qualifying one
        // ends the excerpt.
        std::size_t at = text.find(marker, start);
        if (at != std::string_view::npos && at > start + kSection3MinDistance) end = std::min(end, at);
    }
    if (end == std::string_view::npos) {
        // The fallback end is 1000 bytes past the start, capped at the text size, then moved back
        // off continuation bytes.
        end = std::min(start + kExcerptSpan, text.size());
        while (end > start && end < text.size() && is_continuation_byte(text[end])) --end;
    }
    // Example: section 2 at byte 200 and section 3 at byte 900 give a 700-byte slice, which
    // prefix_bytes then cuts to 500 bytes.
    return std::string(unicode::prefix_bytes(text.substr(start, end - start), kExcerptMax));
}

// Produces e.g. [{"full_text":"...","invalid":"H999","type":"H-code"}] with no spaces. A missing
// full text becomes "".
std::string build_codes_array(const std::vector<CorrectionCandidate>& candidates) {
    std::string out = "[";
    bool first = true;
    auto member = [&out](std::string_view key, std::string_view value, bool comma) {
        if (comma) out += ',';
        json::append_quoted(out, key);
        out += ':';
        json::append_quoted(out, value);
    };
    for (const auto& candidate : candidates) {
        std::string_view code;
        std::string_view full_text;
        std::string type;
        if (const auto* h = std::get_if<HazardCodeCandidate>(&candidate)) {
            code = h->code;
            full_text = h->full_text ? std::string_view(*h->full_text) : std::string_view();
            type = "H-code";
        } else if (const auto* p = std::get_if<PrecautionaryCodeCandidate>(&candidate)) {
            code = p->code;
            full_text = p->full_text ? std::string_view(*p->full_text) : std::string_view();
            // The group's name comes from model::display.
            type = "P-code (" + std::string(model::display(p->group)) + ")";
        } else {
            continue;
        }
        // The first flag puts commas only between emitted objects, so skipped CAS candidates leave
        // no empty slots.
        if (!first) out += ',';
        first = false;
        out += '{';
        member("full_text", full_text, false);
        member("invalid", code, true);
        member("type", type, true);
        out += '}';
    }
    out += ']';
    return out;
}

// The template holds exactly two "{}" pairs, so both searches succeed. The pieces are spliced in
// order: template head, excerpt, middle text, codes array, template tail.
std::string build_correction_user_prompt(std::string_view excerpt, std::string_view codes_array) {
    std::string_view tpl = CORRECTION_USER_PROMPT;
    std::size_t first = tpl.find("{}");
    std::size_t second = tpl.find("{}", first + 2);
    std::string out;
    out.reserve(tpl.size() + excerpt.size() + codes_array.size());
    out += tpl.substr(0, first);
    out += excerpt;
    out += tpl.substr(first + 2, second - first - 2);
    out += codes_array;
    out += tpl.substr(second + 2);
    return out;
}

void apply_code_corrections(model::SdsRoot& document, const std::vector<CorrectionCandidate>& candidates,
                            const std::vector<CorrectionEntry>& corrections, std::vector<std::string>& warnings) {
    // Keyed by the model's original text with an exact, case-sensitive match. A later entry for
    // the same original overwrites an earlier one.
    std::map<std::string, std::optional<std::string>, std::less<>> by_original;
    for (const auto& c : corrections) by_original.insert_or_assign(c.original, c.corrected);

    // When labelling is absent, nothing in the document changes, but every candidate still gets
    // its warning.
    model::HazardIdentificationHazardLabelling* labelling =
        document.HazardIdentification && document.HazardIdentification->HazardLabelling
            ? &*document.HazardIdentification->HazardLabelling
            : nullptr;

    // Removals wait until every decision is made, so positions stay those of the collected lists.
    std::vector<bool> remove_hazard;
    // One flag vector per precautionary group, indexed by the group's integer value.
    std::vector<bool> remove_group[4];
    // Grows the vector on demand, so only positions up to the highest flagged one are stored.
    auto flag = [](std::vector<bool>& flags, std::size_t i) {
        if (flags.size() <= i) flags.resize(i + 1, false);
        flags[i] = true;
    };

    for (const auto& candidate : candidates) {
        if (const auto* h = std::get_if<HazardCodeCandidate>(&candidate)) {
            const std::string pos = std::to_string(h->position);
            auto found = by_original.find(h->code);
            // Each candidate has four outcomes. If it is missing from the answer, the code is
            // kept. If corrected is null, the code is flagged for deletion. If the upper-cased
            // suggestion is also unknown, the original is kept. Otherwise the suggestion is
            // written, e.g. "h225" is stored as "H225".
            if (found == by_original.end()) {
                warnings.push_back("H-code " + single_quoted(h->code) + ": not in LLM correction response; kept as-is.");
            } else if (!found->second) {
                flag(remove_hazard, h->position);
                warnings.push_back("H-code " + single_quoted(h->code) + " deleted from HazardStatement[" + pos +
                                   "] (LLM: no valid replacement found)");
            } else if (std::string upper = unicode::to_upper(*found->second); !known_hazard_code(upper)) {
                warnings.push_back("H-code " + single_quoted(h->code) + ": LLM suggested " + single_quoted(*found->second) +
                                   " which is also invalid; kept original.");
            } else {
                // The bounds check makes a stale position a no-op, but the "corrected" warning is
                // still added.
                if (labelling && labelling->HazardStatement && h->position < labelling->HazardStatement->size())
                    (*labelling->HazardStatement)[h->position].HazardStatementCode = upper;
                warnings.push_back("H-code corrected: " + single_quoted(h->code) + " \u2192 " + single_quoted(upper) +
                                   " at HazardStatement[" + pos + "]");
            }
        } else if (const auto* p = std::get_if<PrecautionaryCodeCandidate>(&candidate)) {
            const std::string pos = std::to_string(p->position);
            const std::string group(model::display(p->group));
            auto found = by_original.find(p->code);
            if (found == by_original.end()) {
                warnings.push_back("P-code " + single_quoted(p->code) + ": not in LLM correction response; kept as-is.");
            } else if (!found->second) {
                // The deletion is only flagged here in its group's vector; the element is removed
                // after all decisions.
                flag(remove_group[static_cast<int>(p->group)], p->position);
                warnings.push_back("P-code " + single_quoted(p->code) + " deleted from PrecautionaryStatements." + group +
                                   "[" + pos + "] (LLM: no valid replacement found)");
            } else if (std::string upper = unicode::to_upper(*found->second); !known_precautionary_code(upper)) {
                warnings.push_back("P-code " + single_quoted(p->code) + ": LLM suggested " + single_quoted(*found->second) +
                                   " which is also invalid; kept original.");
            } else {
                // The write goes through with_group so it reaches the same group list the
                // candidate was collected from.
                if (labelling && labelling->PrecautionaryStatements) {
                    with_group(*labelling->PrecautionaryStatements, p->group, [&](auto& list) {
                        if (list && p->position < list->size()) (*list)[p->position].PrecautionaryStatementCode = upper;
                    });
                }
                warnings.push_back("P-code corrected: " + single_quoted(p->code) + " \u2192 " + single_quoted(upper) +
                                   " at PrecautionaryStatements." + group + "[" + pos + "]");
            }
        }
    }

    // Removals run only after every decision, so recorded positions still name the collected
    // elements. Example: flags at 1 and 3 remove original elements 1 and 3, not the ones that
    // shifted into those slots.
    if (!labelling) return;
    remove_flagged(labelling->HazardStatement, remove_hazard);
    if (labelling->PrecautionaryStatements) {
        for (PrecautionaryGroup group : kGroups) {
            with_group(*labelling->PrecautionaryStatements, group,
                       [&](auto& list) { remove_flagged(list, remove_group[static_cast<int>(group)]); });
        }
    }
}

}  // namespace veltrane::corrector
