/*
 * Maps an input path or URL string to the kind of extractor that should handle it. An http or
 * https prefix marks a URL; otherwise the last path component's extension, lowercased, picks the
 * kind, and any other extension fails as an unsupported format.
 */
#include "converter/extractor/input_kind.hpp"

#include "converter/extractor/utf8.hpp"

namespace veltrane::extractor {

using converter::ConvertError;

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        // Only ASCII letters change, so UTF-8 multibyte bytes pass through untouched.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string_view path_extension(std::string_view path_text, bool& found) {
    found = false;
    std::string_view p = path_text;
    while (!p.empty() && p.back() == '/') p.remove_suffix(1);
    std::size_t slash = p.rfind('/');
    std::string_view name = slash == std::string_view::npos ? p : p.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    found = true;
    return name.substr(dot + 1);
}

std::string url_input_error() { return "Use extract_text_from_url() for URL inputs"; }

Result<InputKind, ConvertError> detect_input_kind(std::string_view path_text) {
    if (path_text.starts_with("http://") || path_text.starts_with("https://")) return InputKind::Url;
    bool found = false;
    std::string_view ext = path_extension(path_text, found);
    if (!found) return fail(ConvertError::unsupported_format("(no extension)"));
    std::string lower = ascii_lower(ext);
    if (lower == "pdf") return InputKind::Pdf;
    if (lower == "docx") return InputKind::Docx;
    if (lower == "txt") return InputKind::Txt;
    if (lower == "xls" || lower == "xlsx" || lower == "xlsm") return InputKind::Spreadsheet;
    if (lower == "htm" || lower == "html") return InputKind::Html;
    return fail(ConvertError::unsupported_format(std::move(lower)));
}

Result<InputKind, ConvertError> detect_input_kind_for_path(const std::filesystem::path& path) {
    const std::string& text = path.native();
    // Checks the native path bytes, so invalid UTF-8 fails before extension detection.
    if (!is_valid_utf8(text)) return fail(ConvertError::unsupported_format("(invalid path)"));
    return detect_input_kind(text);
}

}  // namespace veltrane::extractor
