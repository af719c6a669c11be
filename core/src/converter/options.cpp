/*
 * Turns the language and country enums into the strings used by the report and the prompts. It
 * also builds ConversionOptions from caller text, leaving language or country unset when that text
 * is absent or unrecognised.
 */
#include "converter/options.hpp"

namespace veltrane::converter {

std::string_view language_code(SourceLanguage lang) {
    switch (lang) {
        case SourceLanguage::Ja: return "ja";
        case SourceLanguage::En: return "en";
        case SourceLanguage::ZhCn: return "zh-CN";
        case SourceLanguage::ZhTw: return "zh-TW";
    }
    // Reached only when lang holds a value outside the four enumerators; such a value maps to
    // English.
    return "en";
}

std::string_view language_name(SourceLanguage lang) {
    switch (lang) {
        case SourceLanguage::Ja: return "Japanese";
        case SourceLanguage::En: return "English";
        case SourceLanguage::ZhCn: return "Simplified Chinese";
        case SourceLanguage::ZhTw: return "Traditional Chinese";
    }
    return "English";
}

std::string_view country_name(TargetCountry country) {
    switch (country) {
        case TargetCountry::Jp: return "Japan";
        case TargetCountry::Cn: return "China";
        case TargetCountry::Tw: return "Taiwan";
        case TargetCountry::Kr: return "Korea";
    }
    // A country value outside the four enumerators falls back to Japan.
    return "Japan";
}

ConversionOptions parse_conversion_options(std::optional<std::string_view> lang,
                                           std::optional<std::string_view> country, std::uint64_t max_chars,
                                           bool correct) {
    ConversionOptions options;
    // Passed through as given, with no range check here, so zero stays zero.
    options.max_chars = max_chars;
    options.correct = correct;
    if (lang) {
        // Matching is exact, so the code that language_code returns for Chinese ("zh-CN") is not
        // accepted here; only the lowercase "zh-cn" is.
        if (*lang == "ja") options.lang = SourceLanguage::Ja;
        else if (*lang == "en") options.lang = SourceLanguage::En;
        else if (*lang == "zh-cn") options.lang = SourceLanguage::ZhCn;
        else if (*lang == "zh-tw") options.lang = SourceLanguage::ZhTw;
    }
    if (country) {
        if (*country == "jp") options.country = TargetCountry::Jp;
        else if (*country == "cn") options.country = TargetCountry::Cn;
        else if (*country == "tw") options.country = TargetCountry::Tw;
        else if (*country == "kr") options.country = TargetCountry::Kr;
    }
    return options;
}

}  // namespace veltrane::converter
