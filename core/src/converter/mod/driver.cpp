/*
 * Runs the conversion roads. run_conversion extracts a file's text and judges blankness and
 * language on the text without the truncation marker. It then picks the target country, has the
 * model fill the sections, splits CAS lists, ensures the hazard section, optionally corrects,
 * validates and builds the report. The path road may enrich the composition and prints the report
 * from a JSON tree. The bytes road runs the same conversion on a temporary file that lasts only
 * through run_conversion, then streams the report. The URL road skips normalisation, correction,
 * source verification and the report, and returns only the warning list; every road's error
 * becomes its text.
 */
#include "converter/mod/driver.hpp"

#include "converter/corrector/corrector.hpp"
#include "converter/extractor/cleanup.hpp"
#include "converter/extractor/extractor.hpp"
#include "converter/llm/extract.hpp"
#include "converter/mod/language.hpp"
#include "converter/mod/normalize.hpp"
#include "converter/validator/country.hpp"
#include "converter/validator/rules.hpp"
#include "converter/validator/source_verify.hpp"
#include "enrichment/cas_warning.hpp"
#include "enrichment/pubchem.hpp"
#include "json/printer.hpp"
#include "runtime/runtime.hpp"
#include "util/unicode.hpp"

namespace veltrane::converter {

namespace {

// English maps to no country, so for an English source without options.country no country checks
// run and no compliance diff is built.
std::optional<TargetCountry> country_of(SourceLanguage language) {
    switch (language) {
        case SourceLanguage::Ja: return TargetCountry::Jp;
        case SourceLanguage::En: return std::nullopt;
        case SourceLanguage::ZhCn: return TargetCountry::Cn;
        case SourceLanguage::ZhTw: return TargetCountry::Tw;
    }
    return std::nullopt;
}

// Moves each string out of `from`, so the caller's vector keeps its size but its strings are left
// moved-from.
template <class V>
void append(std::vector<std::string>& to, V&& from) {
    for (auto& s : from) to.push_back(std::move(s));
}

}  // namespace

// Worked example: with max_chars 3, "abc" followed by the marker gives kept "abc", which has 3
// characters, so "abc" is returned. "ab" followed by the marker has only 2 kept characters, so the
// text is returned whole, marker included.
std::string_view without_truncation_marker(std::string_view text, std::uint64_t max_chars) {
    // A cut text is its first max_chars characters followed by the marker; an uncut text has at
    // most max_chars characters, so it can never look like that.
    const std::string_view marker = extractor::kTruncationMarker;
    if (!text.ends_with(marker)) return text;
    const std::string_view kept = text.substr(0, text.size() - marker.size());
    return unicode::char_count(kept) == max_chars ? kept : text;
}

Result<Conversion, ConvertError> run_conversion(const std::filesystem::path& path, const llm::LlmBackend& backend,
                                                const ConversionOptions& options) {
    auto extracted = extractor::extract_document_text(path, static_cast<std::size_t>(options.max_chars));
    if (!extracted) return fail(std::move(extracted).error());
    std::string text = std::move(extracted).value();
    // The blank check, the language and the source checks look at the document's own text, not
    // at the marker that the cut appended (its katakana would count as Japanese in the source);
    // the model gets the text as it is.
    const std::string_view own_text = without_truncation_marker(text, options.max_chars);
    // Blankness is judged without the marker, since the marker alone would make an empty
    // extraction look non-blank.
    if (unicode::is_blank(own_text)) {
        return fail(ConvertError::extraction("No text extracted — document may be image-only or empty"));
    }

    // Only a language given in the options counts as not auto-detected; options.country, when set,
    // wins over the country derived from the language.
    const bool auto_detected = !options.lang;
    const SourceLanguage language = options.lang ? *options.lang : detect_source_language(own_text);
    const std::optional<TargetCountry> country = options.country ? options.country : country_of(language);

    // The model gets the raw options.lang (possibly empty) rather than the detected language, and
    // it gets the full text including the marker.
    auto sections = llm::extract_section_groups(text, backend, options.lang, country);
    if (!sections) return fail(std::move(sections).error());
    model::SdsRoot document = std::move(sections->document);
    std::vector<std::string> warnings = std::move(sections->warnings);

    // These run before correction and validation, so both see the split CAS numbers and the
    // ensured hazard section.
    split_cas_number_lists(document);
    ensure_hazard_identification(document);

    // Stays empty when correction is off, so source verification is then given no corrected CAS
    // numbers.
    std::vector<std::string> corrected_cas;
    if (options.correct) {
        auto outcome = corrector::run_correction_pass(document, text, backend);
        append(warnings, outcome.warnings);
        corrected_cas = std::move(outcome.corrected_cas_numbers);
    }

    // Warnings keep the order model, correction, general validation, country requirements, then
    // source verification.
    append(warnings, validator::validate_datasheet(document));
    if (country) append(warnings, validator::check_country_requirements(document, *country));
    append(warnings, validator::verify_against_source(document, own_text, corrected_cas));

    ConversionReport report = build_conversion_report(document, language, auto_detected, std::move(warnings));
    // Set after building because build_conversion_report has no country parameter.
    if (country) report.compliance_diff = validator::build_compliance_diff(document, *country);
    return Conversion{std::move(document), std::move(report)};
}

// Worked examples: "dir/Report.PDF" gives ".pdf"; "a/b/" has last part "b" with no dot and gives
// empty; ".bashrc" has its dot at 0 and gives empty; "x/.." gives empty. An empty name leaves last
// empty. The loop runs to i == size so that a final part with no trailing slash is still seen.
std::string upload_suffix(std::string_view filename) {
    // The last path component, as the file system sees it: empty and "." components are skipped.
    std::string_view last;
    std::size_t i = 0;
    while (i <= filename.size()) {
        std::size_t slash = filename.find('/', i);
        if (slash == std::string_view::npos) slash = filename.size();
        std::string_view part = filename.substr(i, slash - i);
        if (!part.empty() && part != ".") last = part;
        i = slash + 1;
    }
    if (last.empty() || last == "..") return {};
    const std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string suffix = ".";
    // Only ASCII capitals are lowered; other bytes, including those of multibyte characters, are
    // copied unchanged.
    for (char c : last.substr(dot + 1)) suffix += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return suffix;
}

Result<PrintedPair, std::string> convert_path_with_report(const std::filesystem::path& path,
                                                          const llm::LlmBackend& backend,
                                                          const ConversionOptions& options, bool enrich) {
    auto conversion = run_conversion(path, backend, options);
    if (!conversion) return fail(conversion.error().to_string());
    std::vector<enrichment::CasWarning> cas_warnings;
    if (enrich) {
        // Enrichment changes the document before it is printed, and its failure fails the whole
        // conversion even after a successful extraction.
        auto found = enrichment::enrich_composition(conversion->document);
        if (!found) return fail(std::move(found).error());
        cas_warnings = std::move(found).value();
    }
    std::string document_text = model::print_document(conversion->document);
    json::Value report = ConversionReport::to_json_value(conversion->report);
    // The key is added only when there is at least one CAS warning.
    if (!cas_warnings.empty()) {
        json::Value list = json::Value::array();
        for (const auto& w : cas_warnings) list.push_back(enrichment::CasWarning::to_json_value(w));
        report["enrichment_warnings"] = std::move(list);
    }
    return PrintedPair{std::move(document_text), json::print_pretty(report)};
}

Result<PrintedPair, std::string> convert_bytes_with_report(std::string data, std::string filename,
                                                           const llm::LlmBackend& backend,
                                                           const ConversionOptions& options) {
    const std::string suffix = upload_suffix(filename);
    // Two layers of result: the outer one fails when the blocking task itself failed, the inner
    // one when writing the upload failed.
    auto written = runtime::spawn_blocking([&] { return extractor::write_upload_to_temp_file(data, suffix); }).get();
    if (!written) {
        return fail(ConvertError::extraction("blocking task panicked: " + written.error().description).to_string());
    }
    if (!*written) return fail(written->error().to_string());
    // Both layers were checked above, so value() here holds the TempFile whose path is converted.
    Result<Conversion, ConvertError> conversion = [&] {
        extractor::TempFile file = std::move(*written).value();
        return run_conversion(file.path(), backend, options);
    }();  // the temporary file is gone once the conversion is over
    if (!conversion) return fail(conversion.error().to_string());
    std::string document_text = model::print_document(conversion->document);
    std::string report_text;
    report_text.reserve(128);
    // Unlike the path road, no enrichment runs and no enrichment_warnings key can appear.
    json::PrettyWriter out(report_text);
    ConversionReport::write_json(conversion->report, out);
    return PrintedPair{std::move(document_text), std::move(report_text)};
}

Result<PrintedPair, std::string> convert_url_with_report(std::string_view url, const llm::LlmBackend& backend,
                                                         const ConversionOptions& options) {
    // The production source; tests pass their own PageTextSource to convert_url_with_report_from.
    return convert_url_with_report_from(
        [](std::string_view u, std::size_t max_chars) { return extractor::extract_text_from_url(u, max_chars); }, url,
        backend, options);
}

Result<PrintedPair, std::string> convert_url_with_report_from(const PageTextSource& page_text, std::string_view url,
                                                              const llm::LlmBackend& backend,
                                                              const ConversionOptions& options) {
    // The same marker rule as the file road applies to the page text.
    auto extracted = page_text(url, static_cast<std::size_t>(options.max_chars));
    if (!extracted) return fail(extracted.error().to_string());
    const std::string text = std::move(extracted).value();
    const std::string_view own_text = without_truncation_marker(text, options.max_chars);
    if (unicode::is_blank(own_text)) {
        return fail(ConvertError::extraction("No text extracted from URL — page may be empty or JavaScript-rendered")
                        .to_string());
    }
    // The language is used only to choose the country, because this road builds no report.
    std::optional<TargetCountry> country = options.country;
    if (!country) country = country_of(options.lang ? *options.lang : detect_source_language(own_text));

    auto sections = llm::extract_section_groups(text, backend, options.lang, country);
    if (!sections) return fail(sections.error().to_string());
    // Warnings here are only the model's, general validation and country checks, and the document
    // is printed as the model produced it.
    std::vector<std::string> warnings = std::move(sections->warnings);
    append(warnings, validator::validate_datasheet(sections->document));
    if (country) append(warnings, validator::check_country_requirements(sections->document, *country));

    std::string warnings_text;
    json::PrettyWriter out(warnings_text);
    // The second text is the warnings as a JSON array of strings, not a report object.
    out.string_list(warnings);
    return PrintedPair{model::print_document(sections->document), std::move(warnings_text)};
}

}  // namespace veltrane::converter
