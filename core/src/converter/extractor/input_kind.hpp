// The kind of an input, decided from its path text alone.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "converter/error.hpp"
#include "util/result.hpp"

namespace veltrane::extractor {

enum class InputKind { Pdf, Docx, Txt, Spreadsheet, Html, Url };

Result<InputKind, converter::ConvertError> detect_input_kind(std::string_view path_text);
Result<InputKind, converter::ConvertError> detect_input_kind_for_path(const std::filesystem::path& path);

// "Use extract_text_from_url() for URL inputs".
std::string url_input_error();

// The extension of the last path component (trailing separators ignored): the text after its last
// ".", absent when the component has no "." or only a leading one. `found` tells which.
std::string_view path_extension(std::string_view path_text, bool& found);

// ASCII lower-casing: only A to Z change.
std::string ascii_lower(std::string_view s);

}  // namespace veltrane::extractor
