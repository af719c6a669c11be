/*
 * Checks GHS statement codes and CAS numbers. H and P codes are looked up by binary search in two
 * sorted tables. Combined codes are split on '+', and every trimmed part must be found. A CAS
 * number is checked first for shape and then for its check digit, and the result tells which test
 * failed and, for a wrong digit, which digit was expected.
 */
#include "converter/validator/ghs_codes.hpp"

#include <algorithm>

#include "util/unicode.hpp"

namespace veltrane::validator {

// Must stay in ascending order for binary_search. The declared size must also equal the number of
// entries: a shorter list pads the end with empty views, which sort first and break the order.
const std::array<std::string_view, 82> H_CODES = {
    "H200", "H201", "H202", "H203", "H204", "H205", "H206", "H207", "H208", "H220", "H221", "H222", "H223", "H224",
    "H225", "H226", "H227", "H228", "H229", "H230", "H231", "H232", "H240", "H241", "H242", "H250", "H251", "H252",
    "H260", "H261", "H270", "H271", "H272", "H280", "H281", "H282", "H283", "H284", "H290", "H300", "H301", "H302",
    "H303", "H304", "H305", "H310", "H311", "H312", "H313", "H314", "H315", "H316", "H317", "H318", "H319", "H320",
    "H330", "H331", "H332", "H333", "H334", "H335", "H336", "H340", "H341", "H350", "H351", "H360", "H361", "H362",
    "H370", "H371", "H372", "H373", "H400", "H401", "H402", "H410", "H411", "H412", "H413", "H420",
};

const std::array<std::string_view, 111> P_CODES = {
    "P101", "P102", "P103", "P201", "P202", "P210", "P211", "P212", "P220", "P221", "P222", "P223", "P230", "P231",
    "P232", "P233", "P234", "P235", "P240", "P241", "P242", "P243", "P244", "P250", "P251", "P260", "P261", "P262",
    "P263", "P264", "P270", "P271", "P272", "P273", "P280", "P281", "P282", "P283", "P284", "P285", "P301", "P302",
    "P303", "P304", "P305", "P306", "P307", "P308", "P309", "P310", "P311", "P312", "P313", "P314", "P315", "P316",
    "P317", "P318", "P320", "P321", "P322", "P330", "P331", "P332", "P333", "P334", "P335", "P336", "P337", "P338",
    "P340", "P341", "P342", "P350", "P351", "P352", "P353", "P360", "P361", "P362", "P363", "P364", "P370", "P371",
    "P372", "P373", "P374", "P375", "P376", "P377", "P378", "P380", "P381", "P390", "P391", "P401", "P402", "P403",
    "P404", "P405", "P406", "P407", "P410", "P411", "P412", "P413", "P420", "P422", "P501", "P502", "P503",
};

namespace {

// Exact comparison only: case, surrounding spaces and combined codes are not handled here.
template <std::size_t N>
bool in_table(const std::array<std::string_view, N>& table, std::string_view code) {
    return std::binary_search(table.begin(), table.end(), code);
}

template <std::size_t N>
bool every_part_in(const std::array<std::string_view, N>& table, std::string_view code) {
    std::size_t start = 0;
    for (;;) {
        // An empty part, as in "" or "H300+", is never in the table, so such codes are rejected.
        std::size_t plus = code.find('+', start);
        std::string_view part = code.substr(start, plus == std::string_view::npos ? code.npos : plus - start);
        // "P301 + P310" splits into "P301" and "P310" after trimming; both are listed, so it
        // passes.
        if (!in_table(table, unicode::trim(part))) return false;
        if (plus == std::string_view::npos) return true;
        start = plus + 1;
    }
}

bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Takes a single code, untrimmed: "H300+H310" and " H300" are both unknown here.
bool is_known_h_code(std::string_view code) { return in_table(H_CODES, code); }

bool is_known_p_code(std::string_view code) { return every_part_in(P_CODES, code); }

bool is_known_h_code_combined(std::string_view code) { return every_part_in(H_CODES, code); }

CasCheck check_cas_number(std::string_view text) {
    std::size_t first = text.find('-');
    if (first == std::string_view::npos) return {CasCheck::Kind::BadFormat};
    std::size_t second = text.find('-', first + 1);
    // Exactly two hyphens are required; a third one anywhere is a format error.
    if (second == std::string_view::npos || text.find('-', second + 1) != std::string_view::npos)
        return {CasCheck::Kind::BadFormat};
    std::string_view a = text.substr(0, first);
    std::string_view b = text.substr(first + 1, second - first - 1);
    std::string_view c = text.substr(second + 1);
    // Nothing is trimmed, so a surrounding space makes the text BadFormat.
    if (a.size() < 2 || a.size() > 7 || b.size() != 2 || c.size() != 1) return {CasCheck::Kind::BadFormat};
    if (!all_digits(a) || !all_digits(b) || !all_digits(c)) return {CasCheck::Kind::BadFormat};
    std::uint32_t sum = 0;
    std::uint32_t weight = 1;
    std::string digits = std::string(a) + std::string(b);
    // The digits before the check digit are weighted 1, 2, 3... from the right. For "7732-18-5"
    // the digits 773218 give 8·1+1·2+2·3+3·4+7·5+7·6 = 105, so the expected digit is 5 and the
    // number is valid. With at most nine digits, the sum stays far below the limit of the unsigned
    // type.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) sum += static_cast<std::uint32_t>(*it - '0') * weight++;
    std::uint32_t expected = sum % 10;
    if (expected == static_cast<std::uint32_t>(c[0] - '0')) return {CasCheck::Kind::Valid};
    // expected carries the computed digit, so callers can report what the check digit should have
    // been.
    return {CasCheck::Kind::BadCheckDigit, expected};
}

bool is_valid_cas(std::string_view text) { return check_cas_number(text).kind == CasCheck::Kind::Valid; }

}  // namespace veltrane::validator
