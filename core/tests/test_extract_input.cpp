/*
 * Tests how inputs are classified and read into text. Kind detection goes by extension or URL
 * scheme, and refusals come back as display strings. Extraction is checked for refusals made
 * before any content is read: missing paths, directories, URLs, NUL bytes and size limits. It is
 * then checked on plain-text and HTML content, and on uploads written to temporary files. Some
 * tests change process-wide state (the working directory, file permissions, TMPDIR) and restore it
 * so later tests are unaffected.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "converter/extractor/extractor.hpp"
#include "converter/extractor/input_kind.hpp"
#include "scratch_dir.hpp"

namespace fs = std::filesystem;
using veltrane::extractor::detect_input_kind;
using veltrane::extractor::detect_input_kind_for_path;
using veltrane::extractor::extract_document_text;
using veltrane::extractor::InputKind;

using ScratchDir = test_util::ScratchDir;

namespace {

// Works in a directory for one test and goes back afterwards, so later tests do not run in a
// directory that no longer exists.
struct WorkIn {
    // Member initializers run before the constructor body, so this holds the directory from before
    // the change.
    fs::path saved = fs::current_path();
    explicit WorkIn(const fs::path& dir) { fs::current_path(dir); }
    ~WorkIn() { fs::current_path(saved); }
};

// Success is wrapped as "<ok: ...>", so an empty extraction ("<ok: >") cannot be mistaken for an
// error string.
std::string error_text(const fs::path& p, std::size_t max_chars = 80000) {
    auto r = extract_document_text(p, max_chars);
    return r ? "<ok: " + *r + ">" : r.error().to_string();
}

struct KindCase {
    const char* path;
    std::optional<InputKind> kind;
    // Null whenever kind is set; only read when detection is expected to fail.
    const char* error;  // display text when refused
};

TEST(InputKind, ByExtensionOrScheme) {
    // The cases show that case is ignored and a trailing slash still counts. A name that is only a
    // dot plus extension has no extension. "name." has an empty one. An upper-case HTTP scheme is
    // classified by its extension, not as a URL.
    const KindCase cases[] = {
        {"REPORT.PDF", InputKind::Pdf, nullptr},
        {"a.Pdf", InputKind::Pdf, nullptr},
        {"dir.x/b.pdf", InputKind::Pdf, nullptr},
        {"..pdf", InputKind::Pdf, nullptr},
        {"notes.TXT", InputKind::Txt, nullptr},
        {"sheet.XLSM", InputKind::Spreadsheet, nullptr},
        {"old.xls", InputKind::Spreadsheet, nullptr},
        {"new.xlsx", InputKind::Spreadsheet, nullptr},
        {"doc.docx", InputKind::Docx, nullptr},
        {"page.htm", InputKind::Html, nullptr},
        {"page.HTML", InputKind::Html, nullptr},
        {"folder/sds.pdf/", InputKind::Pdf, nullptr},
        {"http://x", InputKind::Url, nullptr},
        {"https://example.com/a.pdf", InputKind::Url, nullptr},
        {"HTTP://example.com/a.txt", InputKind::Txt, nullptr},
        {"https:/", std::nullopt, "Unsupported file format: (no extension)"},
        {".pdf", std::nullopt, "Unsupported file format: (no extension)"},
        {"dir/.pdf", std::nullopt, "Unsupported file format: (no extension)"},
        {"README", std::nullopt, "Unsupported file format: (no extension)"},
        {"a.b/README", std::nullopt, "Unsupported file format: (no extension)"},
        {"name.", std::nullopt, "Unsupported file format: "},
        {"data.CSV", std::nullopt, "Unsupported file format: csv"},
        {"old.doc", std::nullopt, "Unsupported file format: doc"},
        {"x.xlsb", std::nullopt, "Unsupported file format: xlsb"},
        {"x.ODS", std::nullopt, "Unsupported file format: ods"},
    };
    for (const auto& c : cases) {
        auto k = detect_input_kind(c.path);
        if (c.kind) {
            ASSERT_TRUE(k) << c.path << ": " << k.error().to_string();
            EXPECT_EQ(*k, *c.kind) << c.path;
        } else {
            ASSERT_FALSE(k) << c.path;
            EXPECT_EQ(k.error().to_string(), c.error) << c.path;
        }
    }
    // The byte 0xE9 on its own is not valid UTF-8, so the path is refused before any extension is
    // looked at.
    auto bad = detect_input_kind_for_path(fs::path(std::string("caf\xE9.pdf")));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().to_string(), "Unsupported file format: (invalid path)");
}

TEST(ExtractDocument, RefusalsBeforeReading) {
    ScratchDir dir;
    EXPECT_EQ(error_text(dir.path / "missing.txt"),
              "Extraction failed: file stat failed: No such file or directory (os error 2)");
    // No local file has this name, so the stat fails first. Compare the test below, where the file
    // exists and the URL refusal is reached.
    EXPECT_EQ(error_text("https://example.com/sds.html"),
              "Extraction failed: file stat failed: No such file or directory (os error 2)");
    fs::create_directory(dir.path / "folder.txt");
    EXPECT_EQ(error_text(dir.path / "folder.txt"), "Extraction failed: Is a directory (os error 21)");
    EXPECT_EQ(error_text(dir.write("data.csv", "a,b\n")), "Unsupported file format: csv");
}

TEST(ExtractDocument, NulByteDoesNotShortenThePath) {
    ScratchDir dir;
    const fs::path secret = dir.write("secret", "not for reading\n");
    // The length argument keeps the embedded NUL. The const char* constructor would stop at it and
    // leave only ".txt" dropped, pointing at the secret file.
    EXPECT_EQ(error_text(fs::path(secret.native() + std::string("\0.txt", 5))),
              "Extraction failed: file stat failed: path contains a NUL byte");
}

TEST(ExtractDocument, UrlGivenAsExistingLocalPath) {
    // A local file whose name looks like a URL is recognised as a URL, not read.
    ScratchDir dir;
    WorkIn here(dir.path);
    fs::create_directories("http:/example.com");
    std::ofstream("http:/example.com/x.txt") << "text";
    // Relative to the working directory, this name resolves to the file created above, so the
    // refusal comes from recognising the URL form, not from a failed stat.
    EXPECT_EQ(error_text("http://example.com/x.txt"), "Extraction failed: Use extract_text_from_url() for URL inputs");
}

TEST(ExtractDocument, TextFileSizeLimitIsInclusive) {
    ScratchDir dir;
    fs::path p = dir.path / "big.txt";
    { std::ofstream f(p); }
    // Sparse files: the size is what counts, and NUL bytes are valid UTF-8.
    fs::resize_file(p, 104'857'601);
    // 100 MB here is 104,857,600 bytes (100 × 1,048,576). One byte over is refused, and the exact
    // size is accepted just below.
    EXPECT_EQ(error_text(p), "Extraction failed: input file too large (104857601 bytes, limit 100 MB)");
    fs::resize_file(p, 104'857'600);
    auto r = extract_document_text(p, 80000);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(*r, "\n");  // NUL bytes are control characters: one blank line is left

    fs::path html = dir.path / "big.html";
    { std::ofstream f(html); }
    fs::resize_file(html, 104'857'601);
    EXPECT_EQ(error_text(html), "Extraction failed: input file too large (104857601 bytes, limit 100 MB)");
    fs::path pdf = dir.path / "big.pdf";
    { std::ofstream f(pdf); }
    fs::resize_file(pdf, 524'288'001);
    // The PDF limit is 500 × 1,048,576 = 524,288,000 bytes, so 524,288,001 is one over.
    EXPECT_EQ(error_text(pdf), "Extraction failed: input file too large (524288001 bytes, limit 500 MB)");
}

TEST(ExtractDocument, PlainText) {
    ScratchDir dir;
    EXPECT_EQ(error_text(dir.write("empty.txt", "")), "<ok: >");
    // 0xE9 does not start a valid UTF-8 sequence, so the whole file is refused rather than partly
    // decoded.
    EXPECT_EQ(error_text(dir.write("latin1.txt", "caf\xE9 au lait\n")),
              "Extraction failed: stream did not contain valid UTF-8");
    EXPECT_EQ(error_text(dir.write("sjis.html", "<p>\x83\x41\x83\x5A\x83\x67\x83\x93</p>")),
              "Extraction failed: stream did not contain valid UTF-8");
    // A byte-order mark stays as U+FEFF; CR LF lines are cleaned.
    EXPECT_EQ(error_text(dir.write("bom.txt", "\xEF\xBB\xBFSection 1\r\n\r\n\r\nProduct\r\n")),
              "<ok: \xEF\xBB\xBFSection 1\n\nProduct\n>");
    // With max_chars 3 only "abc" is kept, followed by a marker line showing the text was cut.
    EXPECT_EQ(error_text(dir.write("cut.txt", "abcdef\n"), 3), "<ok: abc\n[テキスト省略]\n>");
    // The nav text is dropped, and the space that html_to_text leaves after "Hello" is gone from
    // the extracted result.
    EXPECT_EQ(error_text(dir.write("Page.HTML", "<body><nav>menu</nav><p>Hello</p></body>")), "<ok: \nHello\n>");
}

TEST(ExtractDocument, UnreadableFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    ScratchDir dir;
    fs::path p = dir.write("secret.txt", "x");
    // Mode 0 removes every permission bit, so opening fails with EACCES for a non-root user.
    chmod(p.c_str(), 0);
    EXPECT_EQ(error_text(p), "Extraction failed: Permission denied (os error 13)");
}

TEST(UploadTempFile, NamedWithSuffixAndDeletedWithHandle) {
    fs::path kept;
    {
        auto f = veltrane::extractor::write_upload_to_temp_file("hello", ".txt");
        ASSERT_TRUE(f) << f.error().to_string();
        kept = f->path();
        const std::string name = kept.filename().string();
        // ".tmp", then six characters, then the ".txt" suffix passed in.
        ASSERT_EQ(name.size(), 4u + 6u + 4u);
        EXPECT_EQ(name.substr(0, 4), ".tmp");
        EXPECT_EQ(name.substr(10), ".txt");
        std::ifstream in(kept);
        std::string content((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(content, "hello");
        auto text = extract_document_text(kept, 100);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, "hello\n");
    }
    // The file's lifetime is tied to the handle; leaving the scope removed it.
    EXPECT_FALSE(fs::exists(kept));
}

TEST(UploadTempFile, CreateFailureNamesTheStep) {
    ScratchDir dir;
    fs::path missing = dir.path / "gone";
    // TMPDIR points at a directory that does not exist, so creation fails. It is unset before the
    // assertions so an early return cannot leak it into later tests.
    setenv("TMPDIR", missing.c_str(), 1);
    auto f = veltrane::extractor::write_upload_to_temp_file("x", ".pdf");
    unsetenv("TMPDIR");
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().to_string().rfind("Extraction failed: tempfile create: ", 0), 0u) << f.error().to_string();
}

}  // namespace
