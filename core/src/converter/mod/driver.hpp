// The conversion roads: a local file (path or uploaded bytes) through extraction, the model,
// normalisation, correction, validation and the report; a web page through the reduced road.
#pragma once

#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "converter/error.hpp"
#include "converter/llm/backend.hpp"
#include "converter/mod/conversion_report.hpp"
#include "converter/options.hpp"
#include "model/document.hpp"
#include "util/result.hpp"

namespace veltrane::converter {

struct Conversion {
    model::SdsRoot document;
    ConversionReport report;
};

// The two printed texts of a conversion body: the document and the report (or, on the URL road,
// the JSON array of warning texts).
using PrintedPair = std::pair<std::string, std::string>;

// The extracted text without the truncation marker when the extraction cut it at max_chars
// characters; otherwise the text unchanged.
std::string_view without_truncation_marker(std::string_view text, std::uint64_t max_chars);

// Runs inside the shared runtime's block_on.
Result<Conversion, ConvertError> run_conversion(const std::filesystem::path& path, const llm::LlmBackend& backend,
                                                const ConversionOptions& options);

// The suffix of the temporary file of an upload: "." and the file name's extension with ASCII
// letters lower-cased, or empty when the name has none.
std::string upload_suffix(std::string_view filename);

// The bodies of the three conversion functions; the error is the text raised as RuntimeError.
Result<PrintedPair, std::string> convert_path_with_report(const std::filesystem::path& path,
                                                          const llm::LlmBackend& backend,
                                                          const ConversionOptions& options, bool enrich);
Result<PrintedPair, std::string> convert_bytes_with_report(std::string data, std::string filename,
                                                           const llm::LlmBackend& backend,
                                                           const ConversionOptions& options);
Result<PrintedPair, std::string> convert_url_with_report(std::string_view url, const llm::LlmBackend& backend,
                                                         const ConversionOptions& options);

// Where the page road gets its text: the guarded fetch, or (in C++ tests) a fetch that may reach
// a server on the loopback interface.
using PageTextSource = std::function<Result<std::string, ConvertError>(std::string_view url, std::size_t max_chars)>;
Result<PrintedPair, std::string> convert_url_with_report_from(const PageTextSource& page_text, std::string_view url,
                                                              const llm::LlmBackend& backend,
                                                              const ConversionOptions& options);

}  // namespace veltrane::converter
