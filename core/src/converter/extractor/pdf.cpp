/*
 * Gets a PDF's text in up to three ways. The poppler library and the pdftotext program run side by
 * side on the blocking pool, and choose_pdf_text keeps one of their two texts. Only when the kept
 * text has fewer than kMinUsefulChars trimmed characters does ocr_pdf render the pages with
 * pdftoppm into a temporary directory and recognise them with tesseract. Failures of the library
 * or pdftotext are not errors: they give empty or absent text, and the chain moves on. OCR spreads
 * pages over threads that share one mutex-guarded state, joins the texts in page order and stops
 * at max_text bytes.
 */
#include "converter/extractor/pdf.hpp"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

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

// Pages beyond this are neither rendered nor recognised.
constexpr std::size_t kMaxOcrPages = 1000;

constexpr const char* kPopplerWindowsBuilds = "https://github.com/oschwartz10612/poppler-windows/releases";

// Does nothing, so poppler's debug and error messages are not printed; run_pdf_library installs it
// once.
void quiet_poppler(const std::string&, void*) {}

// A directory that is deleted with everything in it when the owner goes away.
struct TempDir {
    fs::path path;
    ~TempDir() {
        // An empty path means no directory was made; removal errors are ignored because a
        // destructor cannot report them.
        if (!path.empty()) {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    }
};

// The text of one page image ("jpn+eng", then "eng"), or nothing when both runs fail or the text
// file is missing or not UTF-8.
std::optional<std::string> recognise_page(const fs::path& image, const fs::path& out_base,
                                          const std::vector<std::string>& extra_env) {
    // The "eng" run happens only when the "jpn+eng" run fails, and it writes the same
    // OUT_BASE.txt.
    if (!run_tesseract(image, out_base, "jpn+eng", extra_env) && !run_tesseract(image, out_base, "eng", extra_env)) {
        return std::nullopt;
    }
    fs::path txt = out_base;
    txt += ".txt";
    std::ifstream in(txt, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    if (!is_valid_utf8(text)) return std::nullopt;
    return text;
}

}  // namespace

// Example: library 1000 and pdftotext 700 gives 70000 < 75000, so Library; 1000 and 800 gives
// pdftotext; library 150 and pdftotext 100 gives pdftotext, since the 75% test applies only from
// 200 library characters.
PdfTextChoice choose_pdf_text(std::size_t p, std::optional<std::size_t> t) {
    if (!t) return PdfTextChoice::Library;
    if (p >= kMinUsefulChars && (*t < kMinUsefulChars || *t * 100 < p * 75)) return PdfTextChoice::Library;
    return PdfTextChoice::Pdftotext;
}

std::string run_pdf_library(const std::string& path) {
    static std::once_flag quiet;
    // The silencing handler is installed once per process, even when several threads load PDFs at
    // once.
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
            // A page the library cannot create is left out, and the remaining pages still
            // contribute.
            if (!page) continue;
            poppler::byte_array utf8 = page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
            out.append(utf8.data(), utf8.size());
            // Each page's text ends in a line feed, so pages never run together.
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
    // A path that is not UTF-8 yields nothing without starting pdftotext.
    if (!is_valid_utf8(path)) return std::nullopt;
    auto run = run_captured({"pdftotext", path_argument(path), "-"}, kMaxPdftotextBytes);
    // Output that was cut off at the limit counts as a failure, not as partial text.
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
        // OR-ing with 0x20 folds ASCII upper case, so ".PNG" and ".png" both match.
        if (ext.size() == 4 && ext[0] == '.' && (ext[1] | 0x20) == 'p' && (ext[2] | 0x20) == 'n' &&
            (ext[3] | 0x20) == 'g') {
            images.push_back(p);
        }
    }
    // The images are sorted by path text, and OCR takes that order as page order.
    std::sort(images.begin(), images.end());
    return images;
}

bool run_tesseract(const fs::path& image, const fs::path& out_base, const std::string& lang,
                   const std::vector<std::string>& extra_env) {
    auto status = run_inherited({"tesseract", path_argument(image.string()), path_argument(out_base.string()), "-l", lang},
                                extra_env);
    // A program that could not be started counts the same as a failed run.
    return status && status->success();
}

Result<std::string, ConvertError> ocr_pdf(const std::string& path, std::size_t max_text) {
    TempDir dir;
    {
        std::error_code ec;
        fs::path tmp = fs::temp_directory_path(ec);
        if (ec) return fail(ConvertError::extraction("OCR tmpdir: " + converter::describe_os_error(ec.value())));
        // mkdtemp replaces the trailing X's in buf with a unique name and creates the directory.
        fs::path tmpl = tmp / ".tmpXXXXXX";
        std::string buf = tmpl.string();
        if (mkdtemp(buf.data()) == nullptr) {
            return fail(ConvertError::extraction("OCR tmpdir: " + converter::describe_os_error(errno)));
        }
        // Only from here on does the directory belong to TempDir and get removed on every return.
        dir.path = buf;
    }
    const fs::path page_prefix = dir.path / "page";
    const std::string pdf_arg = is_valid_utf8(path) ? path_argument(path) : std::string();
    // The "-l" option bounds how many pages pdftoppm renders, in addition to the cut below.
    auto rendered = run_inherited({"pdftoppm", "-r", "300", "-png", "-l", std::to_string(kMaxOcrPages), pdf_arg,
                                   page_prefix.string()});
    // This branch means the program could not be started at all, so the message tells the user how
    // to install it.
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

    if (images.size() > kMaxOcrPages) images.resize(kMaxOcrPages);

    // Pages are handed out in order to at most one recognition per processor. Finished texts are
    // appended in page order (a text that finishes early waits for the pages before it); once the
    // text holds max_text bytes no further page is started, and the text ends with the page that
    // reached the bound.
    const std::size_t runners = std::min(images.size(), runtime::available_processors());
    // Several tesseract processes at once: each keeps to one thread.
    const std::vector<std::string> extra_env =
        runners > 1 ? std::vector<std::string>{"OMP_THREAD_LIMIT=1"} : std::vector<std::string>{};
    // Each variable below is read and written only under mu.
    std::mutex mu;
    std::condition_variable window;
    std::size_t next_page = 0;  // the next page to start
    std::size_t joined = 0;     // pages before this one are in `out` (or skipped)
    // A max_text of 0 makes every runner stop before starting any page.
    bool enough = max_text == 0;
    std::exception_ptr thrown;
    std::vector<std::optional<std::string>> texts(images.size());
    // finished[i] is set once page i's recognition has returned, whether or not it found text.
    std::vector<char> finished(images.size(), 0);
    std::string out;

    auto step = [&]() -> bool {
        std::size_t page;
        {
            std::unique_lock lk(mu);
            // A page starts only within `runners` pages of the first one not yet joined, so a slow
            // page holds back how far the others run ahead of the text.
            window.wait(lk, [&] { return enough || thrown || next_page < joined + runners; });
            // Returns false when the bound is reached, a runner threw, or every page has been
            // started.
            if (enough || thrown || next_page >= images.size()) return false;
            page = next_page++;
        }
        std::optional<std::string> text =
            recognise_page(images[page], dir.path / ("ocr-" + std::to_string(page)), extra_env);
        std::lock_guard lk(mu);
        texts[page] = std::move(text);
        finished[page] = 1;
        // Example: with pages 0 and 2 finished, only page 0 is joined; once page 1 finishes, pages
        // 1 and 2 are joined together. A page without text is skipped but still advances joined.
        while (!enough && joined < images.size() && finished[joined]) {
            if (texts[joined]) {
                out += *texts[joined];
                out += '\n';
                texts[joined].reset();
            }
            ++joined;
            // Example: with max_text 100 and 60-byte pages, page 0 gives 61 bytes and page 1 gives
            // 122, so the text ends after page 1 without being cut.
            if (out.size() >= max_text) enough = true;
        }
        // Joining moves the window and may set enough, so waiting runners must check their
        // condition again.
        window.notify_all();
        return true;
    };
    // What a recognition throws stops the others and is rethrown once they are done.
    auto run = [&] {
        try {
            while (step()) {
            }
        } catch (...) {
            {
                std::lock_guard lk(mu);
                // Only the first exception is kept; the others are dropped.
                if (!thrown) thrown = std::current_exception();
            }
            window.notify_all();
        }
    };

    std::vector<std::thread> helpers;
    helpers.reserve(runners);
    // Only runners - 1 helper threads are started, because the calling thread works as a runner
    // too.
    for (std::size_t i = 1; i < runners; ++i) {
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error&) {
            break;  // no more threads: the ones there are do the work
        }
    }
    run();
    for (auto& t : helpers) t.join();
    // The exception is rethrown only after every helper has been joined, so no thread still uses
    // the locals.
    if (thrown) std::rethrow_exception(thrown);
    return out;
}

Result<std::string, ConvertError> extract_pdf_text(const std::string& path, std::size_t max_text) {
    // Both sources start before either is waited for.
    auto lib_future = runtime::spawn_blocking([path] { return run_pdf_library(path); });
    auto pt_future = runtime::spawn_blocking([path] { return run_pdftotext(path); });
    // A failed join counts as empty library text.
    auto lib_joined = lib_future.get();
    std::string library = lib_joined ? std::move(*lib_joined) : std::string();
    const std::size_t p = trimmed_char_count(library);

    auto pt_joined = pt_future.get();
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
        // Dereferencing t is sound here, because choose_pdf_text returns Pdftotext only when t is
        // present.
        emit_event(EventLevel::Debug, "pdftotext preferred over the library text",
                   {{"library_chars", std::to_string(p)}, {"pt_chars", std::to_string(*t)}});
        chosen = std::move(*pt);
    }
    // Both texts' memory is released before OCR, which may take long and hold page texts of its
    // own.
    pt.reset();
    library.clear();
    library.shrink_to_fit();

    if (trimmed_char_count(chosen) >= kMinUsefulChars) return chosen;

    // The outer result tells whether the pool task completed; the inner one is OCR's own result.
    auto ocr = runtime::spawn_blocking([path, max_text] { return ocr_pdf(path, max_text); }).get();
    if (!ocr) return fail(ConvertError::image_only_pdf("Extraction failed: " + ocr.error().description));
    if (!*ocr) return fail(ConvertError::image_only_pdf(ocr->error().to_string()));
    // OCR text is preferred only when it holds something besides blanks.
    if (!unicode::trim(ocr->value()).empty()) return std::move(ocr->value());
    // Otherwise the short text from the library or pdftotext is returned rather than an error.
    return chosen;
}

}  // namespace veltrane::extractor
