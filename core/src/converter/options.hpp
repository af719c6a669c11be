// Per-call options of a conversion: the text limit, the caller's language and country, and
// whether the correction pass runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "converter/report.hpp"

namespace veltrane::converter {

// The document's language, in the order the module documents them.
enum class SourceLanguage { Ja, En, ZhCn, ZhTw };

// "ja", "en", "zh-CN", "zh-TW": the language's code in the report.
std::string_view language_code(SourceLanguage lang);
// "Japanese", "English", "Simplified Chinese", "Traditional Chinese": how the prompts name it.
std::string_view language_name(SourceLanguage lang);
// "Japan", "China", "Taiwan", "Korea".
std::string_view country_name(TargetCountry country);

struct ConversionOptions {
    std::uint64_t max_chars = 80000;
    std::optional<SourceLanguage> lang;
    std::optional<TargetCountry> country;
    bool correct = false;
};

// Exact, case-sensitive matches of "ja", "en", "zh-cn", "zh-tw" and "jp", "cn", "tw", "kr"; any
// other text, or none, leaves the field absent. Never fails.
ConversionOptions parse_conversion_options(std::optional<std::string_view> lang,
                                           std::optional<std::string_view> country, std::uint64_t max_chars,
                                           bool correct);

}  // namespace veltrane::converter
