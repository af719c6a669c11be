#include "converter/extractor/pdf.hpp"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>

#include "converter/extractor/events.hpp"
#include "converter/extractor/process.hpp"
#include "converter/extractor/utf8.hpp"
#include "runtime/runtime.hpp"

namespace veltrane::extractor {

using converter::ConvertError;
namespace fs = std::filesystem;

namespace {

// pdftotext output beyond this stops the program (a hostile file cannot fill memory).
constexpr std::size_t kMaxPdftotextBytes = 512u * 1024 * 1024;

constexpr const char* kPopplerWindowsBuilds = "https://github.com/oschwartz10612/poppler-windows/releases";

void quiet_poppler(const std::string&, void*) {}

// A directory that is deleted with everything in it when the owner goes away.
struct TempDir {
    fs::path path;
    ~TempDir() {
        if (!path.empty()) {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    }
};

}  // namespace

PdfTextChoice choose_pdf_text(std::size_t p, std::optional<std::size_t> t) {
    if (!t) return PdfTextChoice::Library;
    if (p >= kMinUsefulChars && (*t < kMinUsefulChars || *t * 100 < p * 75)) return PdfTextChoice::Library;
    return PdfTextChoice::Pdftotext;
}

std::string run_pdf_library(const std::string& path) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { poppler::set_debug_error_function(quiet_poppler, nullptr); });
    try {
        std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
        if (!doc) {
            emit_event(EventLevel::Debug, "PDF library error: the document could not be loaded; will try pdftotext/OCR");
            return {};
        }
        if (doc->is_locked()) {
            emit_event(EventLevel::Debug, "PDF library error: the document is encrypted; will try pdftotext/OCR");
            return {};
        }
        std::string out;
        const int pages = doc->pages();
        for (int i = 0; i < pages; ++i) {
            std::unique_ptr<poppler::page> page(doc->create_page(i));
            if (!page) continue;
            poppler::byte_array utf8 = page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
            out.append(utf8.data(), utf8.size());
            if (!out.empty() && out.back() != '\n') out += '\n';
        }
        return out;
    } catch (const std::exception& e) {
        emit_event(EventLevel::Debug,
                   std::string("PDF library failed internally (likely an unsupported font encoding): ") + e.what() +
                       "; will try pdftotext/OCR");
        return {};
    } catch (...) {
        emit_event(EventLevel::Debug,
                   "PDF library failed internally (likely an unsupported font encoding); will try pdftotext/OCR");
        return {};
    }
}

std::optional<std::string> run_pdftotext(const std::string& path) {
    if (!is_valid_utf8(path)) return std::nullopt;
    auto run = run_captured({"pdftotext", path_argument(path), "-"}, kMaxPdftotextBytes);
    if (!run || run->out_truncated || !run->status.success()) return std::nullopt;
    std::string text = decode_utf8_lossy(run->out);
    if (unicode::trim(text).empty()) return std::nullopt;
    return text;
}

std::vector<fs::path> list_page_images(const fs::path& dir) {
    std::vector<fs::path> images;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        std::string ext = p.extension().string();
        if (ext.size() == 4 && ext[0] == '.' && (ext[1] | 0x20) == 'p' && (ext[2] | 0x20) == 'n' &&
            (ext[3] | 0x20) == 'g') {
            images.push_back(p);
        }
    }
    std::sort(images.begin(), images.end());
    return images;
}

bool run_tesseract(const fs::path& image, const fs::path& out_base, const std::string& lang) {
    auto status = run_inherited({"tesseract", path_argument(image.string()), path_argument(out_base.string()), "-l", lang});
    return status && status->success();
}

Result<std::string, ConvertError> ocr_pdf(const std::string& path, [[maybe_unused]] std::size_t max_text) {
    TempDir dir;
    {
        std::error_code ec;
        fs::path tmp = fs::temp_directory_path(ec);
        if (ec) return fail(ConvertError::extraction("OCR tmpdir: " + converter::describe_os_error(ec.value())));
        fs::path tmpl = tmp / ".tmpXXXXXX";
        std::string buf = tmpl.string();
        if (mkdtemp(buf.data()) == nullptr) {
            return fail(ConvertError::extraction("OCR tmpdir: " + converter::describe_os_error(errno)));
        }
        dir.path = buf;
    }
    const fs::path page_prefix = dir.path / "page";
    const std::string pdf_arg = is_valid_utf8(path) ? path_argument(path) : std::string();
    auto rendered = run_inherited({"pdftoppm", "-r", "300", "-png", pdf_arg, page_prefix.string()});
    if (!rendered) {
        return fail(ConvertError::extraction("pdftoppm not found (" + rendered.error() +
                                             "). Install poppler: `brew install poppler` / `apt install poppler-utils` / " +
                                             kPopplerWindowsBuilds));
    }
    if (!rendered->success()) {
        return fail(ConvertError::extraction("pdftoppm exited with " + rendered->describe()));
    }
    std::error_code ec;
    fs::directory_iterator probe(dir.path, ec);
    if (ec) return fail(ConvertError::extraction(converter::describe_os_error(ec.value())));
    auto images = list_page_images(dir.path);
    if (images.empty()) return fail(ConvertError::extraction("pdftoppm produced no images"));

    const fs::path ocr_base = dir.path / "ocr";
    const fs::path ocr_txt = dir.path / "ocr.txt";
    std::string out;
    for (const auto& image : images) {
        if (!run_tesseract(image, ocr_base, "jpn+eng") && !run_tesseract(image, ocr_base, "eng")) continue;
        std::ifstream in(ocr_txt, std::ios::binary);
        if (!in) continue;
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        if (!is_valid_utf8(text)) continue;
        out += text;
        out += '\n';
    }
    return out;
}

Result<std::string, ConvertError> extract_pdf_text(const std::string& path, [[maybe_unused]] std::size_t max_text) {
    auto lib_joined = runtime::spawn_blocking([path] { return run_pdf_library(path); }).get();
    std::string library = lib_joined ? std::move(*lib_joined) : std::string();
    const std::size_t p = trimmed_char_count(library);

    auto pt_joined = runtime::spawn_blocking([path] { return run_pdftotext(path); }).get();
    std::optional<std::string> pt = pt_joined ? std::move(*pt_joined) : std::nullopt;
    std::optional<std::size_t> t;
    if (pt) t = trimmed_char_count(*pt);

    std::string chosen;
    if (choose_pdf_text(p, t) == PdfTextChoice::Library) {
        if (t) {
            emit_event(EventLevel::Debug, "library text preferred: pdftotext output insufficient",
                       {{"library_chars", std::to_string(p)}, {"pt_chars", std::to_string(*t)}});
        }
        chosen = std::move(library);
    } else {
        emit_event(EventLevel::Debug, "pdftotext preferred over the library text",
                   {{"library_chars", std::to_string(p)}, {"pt_chars", std::to_string(*t)}});
        chosen = std::move(*pt);
    }
    pt.reset();
    library.clear();
    library.shrink_to_fit();

    if (trimmed_char_count(chosen) >= kMinUsefulChars) return chosen;

    auto ocr = runtime::spawn_blocking([path] { return ocr_pdf(path); }).get();
    if (!ocr) return fail(ConvertError::image_only_pdf("Extraction failed: " + ocr.error().description));
    if (!*ocr) return fail(ConvertError::image_only_pdf(ocr->error().to_string()));
    if (!unicode::trim(ocr->value()).empty()) return std::move(ocr->value());
    return chosen;
}

}  // namespace veltrane::extractor
