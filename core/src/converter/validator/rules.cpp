/*
 * Checks one extracted safety data sheet and returns its problems as message texts in a fixed
 * order. The order is: missing sections 1 to 16, then H/P codes and CAS formats, dates,
 * placeholder names, percent ranges, classification against labelling, names against CAS numbers,
 * UN transport fields, repeated codes and section 9 units. validate_datasheet drives every rule.
 * The helpers above it are pure functions over strings or JSON values. Free-form subtrees
 * (Classification, section 9) are walked as JSON through model::to_json_value, and messages are
 * only ever appended, so one fault can yield several messages.
 */
#include "converter/validator/rules.hpp"

#include <charconv>
#include <cmath>
#include <set>

#include "converter/validator/ghs_codes.hpp"
#include "util/unicode.hpp"

namespace veltrane::validator {

// is_real_hazard_class matches these against trimmed, lower-cased text, so entries are written in
// lower case. Any single hit means the text names no hazard class.
const std::vector<std::string_view> NOT_CLASSIFIED_MARKERS = {
    "not classified", "not applicable", "n/a", "na", "分類できない", "分類対象外", "区分外",
    "該当なし", "データなし", "不适用", "不分类", "无资料", "分類不明", "分类不明"};

namespace {

// Appended to section(); for example section(4, "FirstAidMeasures") + kNotExtracted reads "Section
// 4 (FirstAidMeasures): section not extracted — check source document."
const std::string kNotExtracted = ": section not extracted — check source document.";

std::string section(int number, std::string_view key) {
    return "Section " + std::to_string(number) + " (" + std::string(key) + ")";
}

// Only ASCII letters, digits and underscore count, so any non-ASCII code point (kana, kanji,
// punctuation) acts as a word boundary.
bool is_word_char(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Steps back from pos over UTF-8 continuation bytes to the lead byte of the previous character,
// then decodes it. It returns 0 at the start of the text, a case callers also test through pos ==
// 0.
char32_t code_point_before(std::string_view s, std::size_t pos) {
    if (pos == 0) return 0;
    std::size_t start = pos - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    return unicode::next_code_point(s, start);
}

// "na" and "n/a" count only as whole words, so that "narcotic effects" or
// "sodium" stay classifications; the other markers are plain substrings.
bool contains_marker(std::string_view text, std::string_view marker) {
    bool whole_word = marker == "na" || marker == "n/a";
    // After a hit that fails the boundary test, the search resumes at pos + 1 so a later whole
    // word still counts. In "narcotic, na" the hit at 0 fails on the following 'r', and the hit at
    // 10 passes, with a space before it and the text ending after it.
    for (std::size_t pos = text.find(marker); pos != std::string_view::npos; pos = text.find(marker, pos + 1)) {
        // Markers other than "na" and "n/a" accept the first substring hit.
        if (!whole_word) return true;
        std::size_t end = pos + marker.size();
        char32_t before = code_point_before(text, pos);
        char32_t after = 0;
        if (end < text.size()) {
            std::size_t j = end;
            // j is a copy because next_code_point advances the index it is given.
            after = unicode::next_code_point(text, j);
        }
        bool left_ok = pos == 0 || !is_word_char(before);
        bool right_ok = end == text.size() || !is_word_char(after);
        if (left_ok && right_ok) return true;
    }
    return false;
}

// Picks the field at compile time: lists whose entries have HazardStatementCode use it, and all
// others use PrecautionaryStatementCode. An absent list does nothing, and entries without a code
// are skipped.
template <class List, class Fn>
void for_each_code(const std::optional<List>& list, Fn&& fn) {
    if (!list) return;
    for (const auto& entry : *list) {
        if constexpr (requires { entry.HazardStatementCode; }) {
            if (entry.HazardStatementCode) fn(*entry.HazardStatementCode);
        } else {
            if (entry.PrecautionaryStatementCode) fn(*entry.PrecautionaryStatementCode);
        }
    }
}

// Visits Prevention, Response, Storage and Disposal in that order, so the repeated-code rule keeps
// the first occurrence in this order and reports the later ones.
template <class Fn>
void for_each_p_code(const model::HazardIdentificationHazardLabellingPrecautionaryStatements& ps, Fn&& fn) {
    for_each_code(ps.Prevention, fn);
    for_each_code(ps.Response, fn);
    for_each_code(ps.Storage, fn);
    for_each_code(ps.Disposal, fn);
}

// False for an absent list, an empty list or a list of only blank texts; one non-blank text makes
// it true.
bool any_not_blank(const std::optional<std::vector<std::string>>& texts) {
    if (!texts) return false;
    for (const auto& t : *texts)
        if (!unicode::is_blank(t)) return true;
    return false;
}

bool present_not_blank(const std::optional<std::string>& text) { return text && !unicode::is_blank(*text); }

}  // namespace

std::string plain_number(double value) {
    // Zero is handled apart only to keep the sign: the later path formats fabs(value) and tests
    // value < 0, which is false for -0.
    if (value == 0.0) return std::signbit(value) ? "-0" : "0";
    char buf[40];
    // to_chars without a precision gives the shortest scientific digits that read back to the same
    // double, e.g. 150 becomes "1.5e+02".
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t epos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, epos))
        if (c != '.') digits += c;
    // The exponent text keeps its sign, such as "+02" or "-02", which stoi accepts.
    int exp = std::stoi(std::string(sci.substr(epos + 1)));
    std::string out = value < 0 ? "-" : "";
    // Negative exponent: 0.05 gives digits "5", exp -2, so "0." plus one zero plus "5" is "0.05".
    if (exp < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exp - 1), '0');
        out += digits;
    } else if (static_cast<std::size_t>(exp) + 1 >= digits.size()) {
        out += digits;
        out.append(static_cast<std::size_t>(exp) + 1 - digits.size(), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(exp) + 1);
        out += '.';
        out.append(digits, static_cast<std::size_t>(exp) + 1);
    }
    return out;
}

// Lower-casing the trimmed text once lets every marker compare directly. Empty text is no class;
// "not classified" anywhere in the text also yields false.
bool is_real_hazard_class(std::string_view text) {
    std::string t = unicode::to_lower(unicode::trim(text));
    if (t.empty()) return false;
    for (auto marker : NOT_CLASSIFIED_MARKERS)
        if (contains_marker(t, marker)) return false;
    return true;
}

bool is_placeholder_name(std::string_view text) {
    // std::less<> permits lookups with other string types. The whole trimmed, lower-cased text
    // must equal an entry, so "unknown" matches but "unknown solvent" does not.
    static const std::set<std::string, std::less<>> placeholders = {
        "na", "n/a", "unknown", "product", "substance", "chemical substance", "不明", "未定", "物質名", "製品名",
        "化学物質"};
    std::string t = unicode::to_lower(unicode::trim(text));
    // An empty or all-white-space name also counts as a placeholder.
    return t.empty() || placeholders.count(t) > 0;
}

// Scans runs of ASCII digits. A run of 4 or 8 digits whose first digit is 1 or 2 is accepted at
// once; otherwise the text passes only if it has some digit and also contains 年. Runs of lengths
// 2, 2 and 2 without 年 give false.
bool looks_like_date(std::string_view text) {
    std::string_view t = unicode::trim(text);
    bool any_digit = false;
    for (std::size_t i = 0; i < t.size();) {
        if (t[i] < '0' || t[i] > '9') {
            ++i;
            continue;
        }
        std::size_t start = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        any_digit = true;
        std::size_t len = i - start;
        // The leading-digit test rejects runs such as "0000" or "5000".
        if ((len == 4 || len == 8) && (t[start] == '1' || t[start] == '2')) return true;
    }
    return any_digit && t.find("年") != std::string_view::npos;
}

// Depth-first, it appends every string leaf and ignores keys, numbers, booleans and null. The
// order follows the JSON object's own iteration order.
void collect_value_strings(const json::Value& value, std::vector<std::string>& out) {
    if (value.is_string()) {
        out.push_back(value.get<std::string>());
    } else if (value.is_array()) {
        for (const auto& e : value) collect_value_strings(e, out);
    } else if (value.is_object()) {
        for (const auto& [key, child] : value.get_ref<const json::Value::object_t&>()) collect_value_strings(child, out);
    }
}

// An object counts as measured if it has any of the keys ExactValue, UpperValue or LowerValue,
// whatever their values. The Unit is missing when the key is absent, is not a string, or is blank.
// Any AdditionalInfo key suppresses the message. The message text is the same each time, so two
// unitless values give two identical lines.
void check_values_have_units(const json::Value& value, std::vector<std::string>& messages) {
    if (value.is_array()) {
        for (const auto& e : value) check_values_have_units(e, messages);
        return;
    }
    if (!value.is_object()) return;
    const auto& members = value.get_ref<const json::Value::object_t&>();
    bool measured = members.count("ExactValue") || members.count("UpperValue") || members.count("LowerValue");
    auto unit = members.find("Unit");
    bool unit_missing = unit == members.end() || !unit->second.is_string() ||
                        unicode::is_blank(unit->second.get_ref<const std::string&>());
    if (measured && unit_missing && !members.count("AdditionalInfo"))
        messages.push_back(
            "[MED][S9-VALUE-WITHOUT-UNIT] Section 9: numeric physical property value present without a Unit — add "
            "unit (e.g. \"°C\", \"kPa\", \"g/cm³\").");
    // Recursion continues into children even after a report, so nested measured objects are
    // checked too.
    for (const auto& [key, child] : members) check_values_have_units(child, messages);
}

// An empty result means no rule fired. Rules do not stop early, and the message order follows the
// order of the blocks below.
std::vector<std::string> validate_datasheet(const model::SdsRoot& doc) {
    std::vector<std::string> out;

    // Section 1.
    if (!doc.Identification) {
        out.push_back(section(1, "Identification") + kNotExtracted);
    } else {
        const auto& id = *doc.Identification;
        // Either name alone is enough here, and only presence is tested. A present but blank name
        // is caught later by the placeholder rule, since is_placeholder_name accepts empty text.
        if (!id.TradeProductIdentity || (!id.TradeProductIdentity->TradeNameJP && !id.TradeProductIdentity->TradeNameEN))
            out.push_back("Section 1 (Identification): no product name (TradeNameJP/TradeNameEN).");
        if (!id.SupplierInformation) out.push_back("Section 1 (Identification): SupplierInformation is missing.");
    }

    // Section 2.
    if (!doc.HazardIdentification) {
        out.push_back(section(2, "HazardIdentification") + kNotExtracted);
    } else if (!doc.HazardIdentification->HazardLabelling) {
        if (!doc.HazardIdentification->Classification)
            out.push_back("Section 2 (HazardIdentification): neither Classification nor HazardLabelling extracted.");
    } else {
        const auto& labelling = *doc.HazardIdentification->HazardLabelling;
        for_each_code(labelling.HazardStatement, [&](const std::string& code) {
            // Codes are upper-cased for the lookup so "h225" passes, but the message quotes the
            // code as extracted.
            if (!is_known_h_code_combined(unicode::to_upper(code)))
                out.push_back("Section 2 (HazardStatement): unknown H-code '" + code + "'");
        });
        if (labelling.PrecautionaryStatements) {
            for_each_p_code(*labelling.PrecautionaryStatements, [&](const std::string& code) {
                if (!is_known_p_code(unicode::to_upper(code)))
                    out.push_back("Section 2 (PrecautionaryStatement): unknown P-code '" + code + "'");
            });
        }
    }

    // Section 3.
    if (!doc.Composition) {
        out.push_back(section(3, "Composition") + kNotExtracted);
    } else if (!doc.Composition->CompositionAndConcentration || doc.Composition->CompositionAndConcentration->empty()) {
        out.push_back("Section 3 (Composition): CompositionAndConcentration is empty.");
    } else {
        const auto& entries = *doc.Composition->CompositionAndConcentration;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& ids = entries[i].SubstanceIdentifiers;
            // Entries without a CAS list are skipped here; the name/CAS pairing rule further down
            // reports them.
            if (!ids || !ids->SubstanceIdentity || !ids->SubstanceIdentity->CASno ||
                !ids->SubstanceIdentity->CASno->FullText)
                continue;
            for (const auto& cas : *ids->SubstanceIdentity->CASno->FullText) {
                // Each CAS text of an entry is checked on its own. Kinds other than the two tested
                // below add no message.
                CasCheck check = check_cas_number(cas);
                std::string where = "Section 3 (Composition[" + std::to_string(i) + "]): ";
                if (check.kind == CasCheck::Kind::BadFormat) {
                    out.push_back(where + "invalid CAS format '" + cas + "' (expected \\d{2,7}-\\d{2}-\\d)");
                } else if (check.kind == CasCheck::Kind::BadCheckDigit) {
                    // The last byte of the source text is quoted as the digit it has; empty text
                    // is guarded so substr is never asked for a negative offset.
                    std::string last = cas.empty() ? std::string() : cas.substr(cas.size() - 1);
                    out.push_back(where + "CAS check digit mismatch '" + cas + "' (expected check digit " +
                                  std::to_string(check.expected) + ", source has " + last + ")");
                }
            }
        }
    }

    // Sections 4 to 16.
    auto absent = [&](bool missing, int number, std::string_view key) {
        if (missing) out.push_back(section(number, key) + kNotExtracted);
    };
    absent(!doc.FirstAidMeasures, 4, "FirstAidMeasures");
    absent(!doc.FireFightingMeasures, 5, "FireFightingMeasures");
    absent(!doc.AccidentalReleaseMeasures, 6, "AccidentalReleaseMeasures");
    absent(!doc.HandlingAndStorage, 7, "HandlingAndStorage");
    absent(!doc.ExposureControlPersonalProtection, 8, "ExposureControlPersonalProtection");
    absent(!doc.PhysicalChemicalProperties, 9, "PhysicalChemicalProperties");
    absent(!doc.StabilityReactivity, 10, "StabilityReactivity");
    // Runs only when section 10 is present, so a missing section gives only the not-extracted
    // message.
    if (doc.StabilityReactivity && !doc.StabilityReactivity->ReactivityDescription &&
        !doc.StabilityReactivity->StabilityDescription)
        out.push_back(
            "Section 10 (StabilityReactivity): neither StabilityDescription nor ReactivityDescription extracted.");
    absent(!doc.ToxicologicalInformation, 11, "ToxicologicalInformation");
    // Present-but-empty is reported apart from absent; an absent section already got its message
    // from absent() just above.
    if (doc.ToxicologicalInformation && doc.ToxicologicalInformation->empty())
        out.push_back("Section 11 (ToxicologicalInformation): array is present but empty.");
    absent(!doc.EcologicalInformation, 12, "EcologicalInformation");
    if (doc.EcologicalInformation && doc.EcologicalInformation->empty())
        out.push_back("Section 12 (EcologicalInformation): array is present but empty.");
    absent(!doc.DisposalConsiderations, 13, "DisposalConsiderations");
    absent(!doc.TransportInformation, 14, "TransportInformation");
    absent(!doc.RegulatoryInformation, 15, "RegulatoryInformation");
    absent(!doc.OtherInformation, 16, "OtherInformation");

    // Dates of the header.
    if (doc.Datasheet) {
        if (doc.Datasheet->IssueDate && !looks_like_date(*doc.Datasheet->IssueDate))
            out.push_back("Datasheet.IssueDate '" + *doc.Datasheet->IssueDate + "' does not look like a valid date.");
        // RevisionDate is a list, and each entry is checked and reported on its own.
        if (doc.Datasheet->RevisionDate)
            for (const auto& d : *doc.Datasheet->RevisionDate)
                if (!looks_like_date(d)) out.push_back("Datasheet.RevisionDate '" + d + "' does not look like a valid date.");
    }

    // Placeholder product names.
    if (doc.Identification && doc.Identification->TradeProductIdentity) {
        const auto& trade = *doc.Identification->TradeProductIdentity;
        auto placeholder = [&](const std::optional<std::string>& name, std::string_view field) {
            if (name && is_placeholder_name(*name))
                out.push_back("Section 1 (Identification." + std::string(field) + "): value '" + *name +
                              "' looks like a placeholder.");
        };
        placeholder(trade.TradeNameJP, "TradeNameJP");
        placeholder(trade.TradeNameEN, "TradeNameEN");
    }

    // Concentrations given in percent lie within 0 to 100.
    if (doc.Composition && doc.Composition->CompositionAndConcentration) {
        const auto& entries = *doc.Composition->CompositionAndConcentration;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& conc = entries[i].Concentration;
            if (!conc || !conc->NumericRangeWithUnitAndQualifier) continue;
            const auto& range = *conc->NumericRangeWithUnitAndQualifier;
            // Only units containing '%' are range-checked, so a "mg/kg" value of 500 passes.
            if (!range.Unit || range.Unit->find('%') == std::string::npos) continue;
            auto check = [&](const auto& bound) {
                if (!bound || !bound->Value) return;
                double v = *bound->Value;
                // Bounds are inclusive. Each of ExactValue, LowerValue and UpperValue is checked
                // apart, so a range of -5 to 120 % gives two messages, one quoting "-5" and one
                // "120".
                if (v < 0 || v > 100)
                    out.push_back("Section 3 (Composition[" + std::to_string(i) + "]): concentration " +
                                  plain_number(v) + "% is outside the valid range 0-100.");
            };
            check(range.ExactValue);
            check(range.LowerValue);
            check(range.UpperValue);
        }
    }

    // Classification against labelling.
    if (doc.HazardIdentification) {
        const auto& hazard = *doc.HazardIdentification;
        bool real_classification = false;
        if (hazard.Classification) {
            std::vector<std::string> texts;
            // Converting to JSON lets any nesting of the classification be searched. One string
            // that names a real hazard class is enough to mark the classification real.
            collect_value_strings(model::to_json_value(*hazard.Classification), texts);
            for (const auto& t : texts) {
                if (is_real_hazard_class(t)) {
                    real_classification = true;
                    break;
                }
            }
        }
        const auto& labelling = hazard.HazardLabelling;
        // An empty HazardStatement list counts the same as an absent one.
        bool statements = labelling && labelling->HazardStatement && !labelling->HazardStatement->empty();
        if (real_classification && !statements)
            out.push_back(
                "Section 2 (HazardIdentification): Classification is present but HazardStatement is absent — verify "
                "labelling completeness.");
        // With statements present, each missing GHS element (pictogram, signal word,
        // classification) gets its own message.
        if (statements) {
            if (!labelling->HazardPictogram || labelling->HazardPictogram->empty())
                out.push_back(
                    "[HIGH][S2-GHS-INCOMPLETE] Section 2: HazardStatement present but HazardPictogram is empty — GHS "
                    "labelling incomplete.");
            if (!present_not_blank(labelling->SignalWord))
                out.push_back(
                    "[HIGH][S2-GHS-INCOMPLETE] Section 2: HazardStatement present but SignalWord is missing — GHS "
                    "labelling incomplete.");
            if (!hazard.Classification)
                out.push_back(
                    "[HIGH][S2-GHS-INCOMPLETE] Section 2: HazardStatement present but Classification is missing — "
                    "MHLW format requires both.");
        }
    }

    // Names against CAS numbers.
    if (doc.Composition && doc.Composition->CompositionAndConcentration) {
        const auto& entries = *doc.Composition->CompositionAndConcentration;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& ids = entries[i].SubstanceIdentifiers;
            if (!ids) continue;
            // A CAS counts only if at least one of its texts is non-blank. A name counts if the
            // IUPAC or generic name is non-blank, or if any other name is non-blank.
            bool has_cas = ids->SubstanceIdentity && ids->SubstanceIdentity->CASno &&
                           any_not_blank(ids->SubstanceIdentity->CASno->FullText);
            bool has_name = (ids->SubstanceNames && (present_not_blank(ids->SubstanceNames->IupacName) ||
                                                     present_not_blank(ids->SubstanceNames->GenericName))) ||
                            (ids->CommonName && any_not_blank(ids->CommonName->OtherName));
            std::string where = "Section 3 (Composition[" + std::to_string(i) + "]): ";
            if (has_name && !has_cas)
                out.push_back("[HIGH][S3-NAME-WITHOUT-CAS] " + where + "substance name present but CAS number is missing.");
            if (has_cas && !has_name)
                out.push_back("[HIGH][S3-CAS-WITHOUT-NAME] " + where + "CAS number present but substance name is missing.");
        }
    }

    // UN numbers come with a shipping name and a packing group.
    if (doc.TransportInformation && doc.TransportInformation->InternationalRegulations) {
        for (const auto& reg : *doc.TransportInformation->InternationalRegulations) {
            if (!reg.RegulationName) continue;
            for (const auto& name : *reg.RegulationName) {
                // Only regulation entries with a non-blank UN number are checked; the number is
                // quoted as extracted.
                if (!present_not_blank(name.UnNo)) continue;
                if (!present_not_blank(name.ProperShippingName))
                    out.push_back("[HIGH][S14-UN-INCOMPLETE] Section 14: UN No. '" + *name.UnNo +
                                  "' present but ProperShippingName is missing.");
                if (!present_not_blank(name.PackingGroup))
                    out.push_back("[HIGH][S14-UN-INCOMPLETE] Section 14: UN No. '" + *name.UnNo +
                                  "' present but PackingGroup is missing.");
            }
        }
    }

    // Repeated codes.
    if (doc.HazardIdentification && doc.HazardIdentification->HazardLabelling) {
        const auto& labelling = *doc.HazardIdentification->HazardLabelling;
        // H-codes and P-codes use separate sets, so the same text in both lists is not a repeat.
        // Upper-casing makes "h225" and "H225" repeats; three copies give two messages.
        std::set<std::string> seen;
        for_each_code(labelling.HazardStatement, [&](const std::string& code) {
            std::string upper = unicode::to_upper(code);
            if (!seen.insert(upper).second)
                out.push_back("[MED][S2-DUPLICATE-HCODE] Section 2: H-code '" + upper + "' appears more than once.");
        });
        if (labelling.PrecautionaryStatements) {
            std::set<std::string> seen_p;
            for_each_p_code(*labelling.PrecautionaryStatements, [&](const std::string& code) {
                std::string upper = unicode::to_upper(code);
                if (!seen_p.insert(upper).second)
                    out.push_back("[MED][S2-DUPLICATE-PCODE] Section 2: P-code '" + upper + "' appears more than once.");
            });
        }
    }

    // Units of the measured properties of section 9.
    if (doc.PhysicalChemicalProperties) check_values_have_units(model::to_json_value(*doc.PhysicalChemicalProperties), out);

    return out;
}

}  // namespace veltrane::validator
