/*
 * Turns a document path into cleaned, cut text. extract_document_text detects the kind, rejects
 * bad paths, non-regular files and oversize files, and runs the matching reader: PDF directly, the
 * others through the blocking pool. It then makes the result UTF-8 and passes it to
 * clean_and_truncate_text. read_text_file reads a whole file under a byte cap and requires UTF-8.
 * write_upload_to_temp_file stores upload bytes in a TempFile that unlinks its path when
 * destroyed, so the caller must keep it alive while the path is read.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "converter/extractor/cleanup.hpp"
#include "converter/extractor/extractor.hpp"
#include "converter/extractor/html.hpp"
#include "converter/extractor/office.hpp"
#include "converter/extractor/pdf.hpp"
#include "converter/extractor/utf8.hpp"
#include "runtime/runtime.hpp"

namespace veltrane::extractor {

using converter::ConvertError;
namespace fs = std::filesystem;

TempFile::~TempFile() {
    // An empty path means there is nothing to remove.
    if (!path_.empty()) ::unlink(path_.c_str());
}

Result<std::string, ConvertError> read_text_file(const fs::path& path, std::uint64_t max_bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(ConvertError::extraction(converter::describe_os_error(errno)));
    std::string data;
    struct stat st;
    // The reserve is only a hint, made when fstat shows a regular file within the limit; the read
    // loop below enforces the cap in every case.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= max_bytes) {
        data.reserve(static_cast<std::size_t>(st.st_size));
    }
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0) {
            // A read interrupted by a signal is retried, not reported.
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return fail(ConvertError::extraction(converter::describe_os_error(e)));
        }
        if (n == 0) break;
        // The file may have grown since its size was checked: the limit holds for what is read.
        if (data.size() + static_cast<std::size_t>(n) > max_bytes) {
            ::close(fd);
            // The limit is shown in whole MB, rounded down: with max_bytes 1'048'576, holding
            // 1'000'000 bytes and reading 65'536 more reports 1'065'536 bytes, limit 1 MB.
            return fail(ConvertError::extraction("input file too large (" + std::to_string(data.size() + n) +
                                                 " bytes, limit " + std::to_string(max_bytes / 1'048'576) + " MB)"));
        }
        data.append(buf.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    // Validation runs on the whole text, so a character split across two reads is not mistaken for
    // an error.
    if (!is_valid_utf8(data)) return fail(ConvertError::extraction("stream did not contain valid UTF-8"));
    return data;
}

namespace {

ConvertError join_failure(const runtime::JoinError& e) { return ConvertError::extraction(e.description); }

template <class F>
Result<std::string, ConvertError> on_blocking_pool(F f) {
    // get() waits for the pool task; a failed join becomes an Extraction error carrying its
    // description.
    auto joined = runtime::spawn_blocking(std::move(f)).get();
    if (!joined) return fail(join_failure(joined.error()));
    return std::move(*joined);
}

}  // namespace

Result<std::string, ConvertError> extract_document_text(const fs::path& path, std::size_t max_chars) {
    // The kind is checked first, so an unsupported format is reported before any file-system
    // error.
    auto kind = detect_input_kind_for_path(path);
    if (!kind) return fail(std::move(kind.error()));

    // The system stops a path at its first NUL byte: "secret\0.txt" would read the file "secret".
    if (path.native().find('\0') != std::string::npos) {
        return fail(ConvertError::extraction("file stat failed: path contains a NUL byte"));
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        return fail(ConvertError::extraction("file stat failed: " + converter::describe_os_error(errno)));
    }
    // Only regular files are documents: a directory or a device would otherwise reach the readers.
    if (S_ISDIR(st.st_mode)) return fail(ConvertError::extraction(converter::describe_os_error(EISDIR)));
    if (!S_ISREG(st.st_mode)) return fail(ConvertError::extraction("not a regular file"));
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    // Plain text and HTML get kMaxTextFileBytes; every other kind gets kMaxDocumentFileBytes.
    const std::uint64_t limit =
        (*kind == InputKind::Txt || *kind == InputKind::Html) ? kMaxTextFileBytes : kMaxDocumentFileBytes;
    if (size > limit) {
        return fail(ConvertError::extraction("input file too large (" + std::to_string(size) + " bytes, limit " +
                                             std::to_string(limit / 1'048'576) + " MB)"));
    }

    const std::string p = path.native();
    // The PDF, DOCX and spreadsheet readers get this byte bound; the cut to max_chars characters
    // happens later in clean_and_truncate_text.
    const std::size_t raw_bound = raw_text_bound(max_chars);
    Result<std::string, ConvertError> text = std::string();
    switch (*kind) {
        case InputKind::Url:
            // A URL kind is never read as a file here.
            return fail(ConvertError::extraction(url_input_error()));
        case InputKind::Pdf:
            text = extract_pdf_text(p, raw_bound);
            break;
        case InputKind::Docx:
            // The task holds its own copies of the path string and the bound.
            text = on_blocking_pool([p, raw_bound] { return docx_to_text(p, raw_bound); });
            break;
        case InputKind::Spreadsheet:
            text = on_blocking_pool([p, raw_bound] { return spreadsheet_to_text(p, raw_bound); });
            break;
        case InputKind::Txt:
            // Text files are read up to the file-size limit, not raw_bound, and are cut only
            // during clean-up.
            text = on_blocking_pool([p, limit] { return read_text_file(p, limit); });
            break;
        case InputKind::Html:
            text = on_blocking_pool([p, limit]() -> Result<std::string, ConvertError> {
                auto html = read_text_file(p, limit);
                if (!html) return html;
                // HTML is converted inside the same pool task that read it; a read failure is
                // returned unchanged.
                return html_to_text(*html);
            });
            break;
    }
    // Reader failures are returned as they are.
    if (!text) return text;
    // The readers pass through whatever bytes a damaged document holds; the text handed on is
    // always UTF-8.
    if (!is_valid_utf8(*text)) *text = decode_utf8_lossy(*text);
    return clean_and_truncate_text(*text, max_chars);
}

Result<TempFile, ConvertError> write_upload_to_temp_file(std::string_view data, const std::string& suffix) {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    if (ec) return fail(ConvertError::extraction("tempfile create: " + converter::describe_os_error(ec.value())));
    // mkstemps fills in the six X's that stand before the suffix, so ".pdf" keeps the file's
    // extension.
    std::string name = (dir / ".tmpXXXXXX").string() + suffix;
    int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return fail(ConvertError::extraction("tempfile create: " + converter::describe_os_error(errno)));
    // The TempFile is made right after creation, so any early return below unlinks the file.
    TempFile file{fs::path(name)};
    std::size_t done = 0;
    while (done < data.size()) {
        // Partial writes continue from done until every byte is written.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return fail(ConvertError::extraction("tempfile write: " + converter::describe_os_error(e)));
        }
        done += static_cast<std::size_t>(n);
    }
    // A failure reported by close also counts as a write failure.
    if (::close(fd) != 0) {
        return fail(ConvertError::extraction("tempfile write: " + converter::describe_os_error(errno)));
    }
    return file;
}

}  // namespace veltrane::extractor
