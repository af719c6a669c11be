// The texts of the extraction requests: the system prompt (language, headings, country rules,
// framing, rules, key-spelling note, schema example), the language hint that opens each user
// prompt, the escaped document and the group and retry user prompts.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "converter/options.hpp"
#include "converter/report.hpp"

namespace veltrane::llm {

// The fixed text of the system prompt around its five slots: opening line, [language line],
// [heading line], [country block], framing and rules, [key-spelling note], schema heading,
// [schema example].
struct SystemPromptTemplate {
    std::string_view opening;
    std::string_view framing_and_rules;
    std::string_view schema_heading;
};
extern const SystemPromptTemplate SYSTEM_PROMPT_TEMPLATE;

extern const std::string_view AUTO_LANGUAGE_LINE;
// Slots: language name, language code.
extern const std::string_view SOURCE_LANGUAGE_LINE;
extern const std::string_view HEADING_LINE_JIS;
extern const std::string_view HEADING_LINE_GHS_OSHA;
extern const std::string_view HEADING_LINE_GBT;
extern const std::string_view HEADING_LINE_CNS;
extern const std::string_view COUNTRY_RULES_CHINA;
extern const std::string_view COUNTRY_RULES_TAIWAN;
extern const std::string_view COUNTRY_RULES_KOREA;
extern const std::string_view KEY_SPELLING_NOTE;
extern const std::string_view SCHEMA_EXAMPLE_JSON;
// Slot: language name.
extern const std::string_view LANGUAGE_HINT_PREFIX;
// Slots: language hint, section keys, escaped document.
extern const std::string_view GROUP_EXTRACTION_PROMPT;
extern const std::string_view RETRY_EXTRACTION_PROMPT;

// The whole system prompt for the caller's language (absent: the model detects it) and the
// resolved country.
std::string build_system_prompt(std::optional<converter::SourceLanguage> language,
                                std::optional<converter::TargetCountry> country);

// "This document is in {language}. ", or the empty text without a language.
std::string language_hint(std::optional<converter::SourceLanguage> language);

// The document with every "</document>" written as "</_document>", so the text cannot close the
// tag it is wrapped in.
std::string escape_document(std::string_view text);

// Keys joined with ", ".
std::string join_section_keys(const std::vector<std::string>& keys);
std::string join_section_keys(std::span<const std::string_view> keys);

std::string build_group_prompt(std::string_view hint, std::string_view joined_keys, std::string_view escaped_document);
std::string build_retry_prompt(std::string_view hint, std::string_view joined_keys, std::string_view escaped_document);

}  // namespace veltrane::llm
