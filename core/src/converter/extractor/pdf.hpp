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
// Renders the first 1,000 pages at 300 dpi and recognises them ("jpn+eng", then "eng"), at most one
// page per available processor at a time; the texts are joined in page order. Recognition stops
// once the text holds max_text bytes: the text ends with the page that reached the bound.
Result<std::string, converter::ConvertError> ocr_pdf(const std::string& path, std::size_t max_text = SIZE_MAX);
// The PNG files of a directory, sorted.
std::vector<std::filesystem::path> list_page_images(const std::filesystem::path& dir);
// Runs tesseract on one image, writing OUT_BASE.txt; extra_env is added to its environment.
bool run_tesseract(const std::filesystem::path& image, const std::filesystem::path& out_base, const std::string& lang,
                   const std::vector<std::string>& extra_env = {});

// The whole chain: the library text and pdftotext run at the same time on the blocking pool, then
// OCR when the better of them is too short.
Result<std::string, converter::ConvertError> extract_pdf_text(const std::string& path,
                                                               std::size_t max_text = SIZE_MAX);

}  // namespace veltrane::extractor
