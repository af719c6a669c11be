/*
 * Turns the validator's message strings into level, rule and message records, and prints them as
 * JSON for validate_json.
 */
#include "converter/validator/findings.hpp"

#include "converter/validator/rules.hpp"
#include "util/unicode.hpp"

namespace veltrane::validator {

converter::ValidationFinding parse_finding(std::string_view text) {
    // Only text that starts with '[' and contains ']' is parsed; anything else becomes a WARN
    // finding with rule STRUCTURAL and the text left untouched.
    std::size_t close = text.empty() || text[0] != '[' ? std::string_view::npos : text.find(']');
    if (close == std::string_view::npos) return {"WARN", "STRUCTURAL", std::string(text)};
    std::string_view first = text.substr(1, close - 1);
    std::string_view rest = text.substr(close + 1);
    // "[ERROR][CAS] bad" gives level ERROR, rule CAS, message "bad"; "[CAS] bad" gives level WARN,
    // rule CAS.
    if (!rest.empty() && rest[0] == '[') {
        std::size_t close2 = rest.find(']');
        if (close2 != std::string_view::npos)
            return {std::string(first), std::string(rest.substr(1, close2 - 1)),
                    std::string(unicode::trim(rest.substr(close2 + 1)))};
    }
    while (!rest.empty() && rest[0] == ']') rest.remove_prefix(1);
    // Also reached when a second '[' has no closing bracket; that text stays in the message, and
    // any extra leading ']' characters have been stripped above.
    return {"WARN", std::string(first), std::string(unicode::trim(rest))};
}

std::vector<converter::ValidationFinding> validate_to_findings(const model::SdsRoot& document) {
    std::vector<converter::ValidationFinding> findings;
    for (const auto& message : validate_datasheet(document)) findings.push_back(parse_finding(message));
    return findings;
}

Result<std::string> validate_json_text(std::string_view json_text) {
    auto document = model::SdsRoot::from_json_text(json_text);
    if (!document) return fail(std::move(document).error());
    return converter::print_findings(validate_to_findings(*document));
}

}  // namespace veltrane::validator
