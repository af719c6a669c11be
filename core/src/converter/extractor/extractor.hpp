// Text extraction: local documents (PDF, DOCX, spreadsheets, HTML, plain text) and web pages,
// returned cleaned and cut to max_chars characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "converter/error.hpp"
#include "converter/extractor/input_kind.hpp"
#include "util/result.hpp"

namespace veltrane::extractor {

inline constexpr std::uint64_t kMaxTextFileBytes = 104'857'600;       // txt, htm, html
inline constexpr std::uint64_t kMaxDocumentFileBytes = 524'288'000;   // every other kind

// The most raw text a reader collects before the clean-up: the larger of 64 MiB and 16 bytes per
// allowed character. Far more than the clean-up and the cut can keep from any real document; a
// hostile one (a long shared string in thousands of cells, thousands of pages) stops there.
inline constexpr std::size_t kMinRawTextBytes = 64u * 1024 * 1024;
constexpr std::size_t raw_text_bound(std::size_t max_chars) {
    return max_chars > kMinRawTextBytes / 16 ? (max_chars > SIZE_MAX / 16 ? SIZE_MAX : max_chars * 16)
                                             : kMinRawTextBytes;
}

// The text of a local document. Runs its file work on the runtime's blocking pool; call it inside
// the runtime (block_on) or from any thread (the shared runtime is used then).
Result<std::string, converter::ConvertError> extract_document_text(const std::filesystem::path& path,
                                                                   std::size_t max_chars);

// The text of a web page behind the private-address guard.
Result<std::string, converter::ConvertError> extract_text_from_url(std::string_view url, std::size_t max_chars);

// A temporary file that is deleted when the handle goes away.
class TempFile {
public:
    explicit TempFile(std::filesystem::path p) : path_(std::move(p)) {}
    TempFile(TempFile&& o) noexcept : path_(std::move(o.path_)) { o.path_.clear(); }
    TempFile& operator=(TempFile&&) = delete;
    TempFile(const TempFile&) = delete;
    ~TempFile();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes uploaded bytes to a new file ".tmp" + 6 random characters + suffix in the system
// temporary directory. Blocking.
Result<TempFile, converter::ConvertError> write_upload_to_temp_file(std::string_view data, const std::string& suffix);

// Reads a whole file as strict UTF-8, at most max_bytes. The error text is the I/O error's
// description, "stream did not contain valid UTF-8" for bad bytes.
Result<std::string, converter::ConvertError> read_text_file(const std::filesystem::path& path, std::uint64_t max_bytes);

}  // namespace veltrane::extractor
