// PDF text: the library text (poppler), `pdftotext`, the better of the two, and OCR with
// `pdftoppm` and `tesseract` when both give too little.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "converter/error.hpp"
#include "util/result.hpp"

namespace veltrane::extractor {

// Fewer trimmed characters than this are too little text.
inline constexpr std::size_t kMinUsefulChars = 200;

enum class PdfTextChoice { Library, Pdftotext };

// Which of the two texts the chain keeps, given their trimmed character counts (pdftotext_chars
// absent when pdftotext gave nothing).
PdfTextChoice choose_pdf_text(std::size_t library_chars, std::optional<std::size_t> pdftotext_chars);

// The text of the whole document from the library, empty when the library fails.
std::string run_pdf_library(const std::string& path);
// The text `pdftotext PATH -` prints, or nothing when it fails, is missing or prints only blanks.
std::optional<std::string> run_pdftotext(const std::string& path);
// Renders the pages at 300 dpi and recognises them ("jpn+eng", then "eng").
// Recognition stops once the text holds max_text bytes.
Result<std::string, converter::ConvertError> ocr_pdf(const std::string& path, std::size_t max_text = SIZE_MAX);
// The PNG files of a directory, sorted.
std::vector<std::filesystem::path> list_page_images(const std::filesystem::path& dir);
bool run_tesseract(const std::filesystem::path& image, const std::filesystem::path& out_base, const std::string& lang);

// The whole chain; the sources run one after another on the blocking pool.
Result<std::string, converter::ConvertError> extract_pdf_text(const std::string& path,
                                                               std::size_t max_text = SIZE_MAX);

}  // namespace veltrane::extractor
