#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "converter/extractor/extractor.hpp"
#include "converter/extractor/pdf.hpp"
#include "scratch_dir.hpp"

namespace fs = std::filesystem;
using veltrane::extractor::choose_pdf_text;
using veltrane::extractor::extract_document_text;
using veltrane::extractor::PdfTextChoice;

using ScratchDir = test_util::ScratchDir;

namespace {

const fs::path kData = fs::path(VELTRANE_TESTDATA_DIR) / "extract";
const std::string kImageOnly = "PDF appears to be image-only (OCR unavailable): ";

// Works in a directory for one test and goes back afterwards, so later tests do not run in a
// directory that no longer exists.
struct WorkIn {
    fs::path saved = fs::current_path();
    explicit WorkIn(const fs::path& dir) { fs::current_path(dir); }
    ~WorkIn() { fs::current_path(saved); }
};

// A one-page PDF whose text layer holds the lines in Helvetica.
std::string make_text_pdf(const std::vector<std::string>& lines) {
    std::string content = "BT /F1 11 Tf 50 800 Td 14 TL\n";
    for (const auto& l : lines) content += "(" + l + ") Tj T*\n";
    content += "ET\n";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 842] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto off : offsets) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", off);
        pdf += buf;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

fs::path write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

std::string extract(const fs::path& p) {
    auto r = extract_document_text(p, 80000);
    return r ? *r : "<error: " + r.error().to_string() + ">";
}

// PATH for one test: a directory holding links to just the named programs.
struct RestrictedPath {
    ScratchDir bin;
    std::string saved;
    explicit RestrictedPath(const std::vector<std::string>& programs) : saved(std::getenv("PATH")) {
        for (const auto& prog : programs) {
            for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
                fs::path src = fs::path(dir) / prog;
                if (fs::exists(src)) {
                    fs::create_symlink(src, bin.path / prog);
                    break;
                }
            }
        }
        setenv("PATH", bin.path.c_str(), 1);
    }
    ~RestrictedPath() { setenv("PATH", saved.c_str(), 1); }
};

const std::vector<std::string> kLongLines = {
    "SAFETY DATA SHEET according to the Industrial Safety and Health Act",
    "Section 1: Product and company identification. Product name: Acetone",
    "Section 2: Hazards identification. Flammable liquids, Category 2",
    "Section 3: Composition and information on ingredients. CAS 67-64-1",
};

TEST(PdfChoice, BetterOfLibraryAndPdftotext) {
    struct Case {
        std::size_t library;
        std::optional<std::size_t> pdftotext;
        PdfTextChoice expected;
    };
    const Case cases[] = {
        {5000, 4000, PdfTextChoice::Pdftotext},  // 400000 is not below 375000
        {5000, 3750, PdfTextChoice::Pdftotext},  // equal products: pdftotext
        {5000, 3749, PdfTextChoice::Library},
        {5000, 3000, PdfTextChoice::Library},
        {150, 100, PdfTextChoice::Pdftotext},    // the library is below 200
        {300, 199, PdfTextChoice::Library},
        {300, 200, PdfTextChoice::Library},      // 20000 < 22500
        {200, 150, PdfTextChoice::Library},
        {199, 150, PdfTextChoice::Pdftotext},
        {0, std::nullopt, PdfTextChoice::Library},
        {10, std::nullopt, PdfTextChoice::Library},
        {0, 0, PdfTextChoice::Pdftotext},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose_pdf_text(c.library, c.pdftotext), c.expected)
            << c.library << " / " << (c.pdftotext ? std::to_string(*c.pdftotext) : "none");
    }
}

TEST(PdfText, TextLayerIsReadWithoutOcr) {
    ScratchDir dir;
    fs::path p = write(dir.path / "sds.PDF", make_text_pdf(kLongLines));
    std::string text = extract(p);
    for (const auto& l : kLongLines) EXPECT_NE(text.find(l), std::string::npos) << text;
}

TEST(PdfText, JapaneseTextLayer) {
    std::string text = extract(kData / "japanese.pdf");
    EXPECT_NE(text.find("安全データシート English line 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("CAS番号：67-64-1"), std::string::npos) << text;
}

TEST(PdfText, LibraryAloneWhenPdftotextIsMissing) {
    ScratchDir dir;
    fs::path p = write(dir.path / "sds.pdf", make_text_pdf(kLongLines));
    RestrictedPath path({});
    EXPECT_NE(veltrane::extractor::run_pdf_library(p.string()).find(kLongLines[0]), std::string::npos);
    EXPECT_FALSE(veltrane::extractor::run_pdftotext(p.string()));
    std::string text = extract(p);
    EXPECT_NE(text.find(kLongLines[3]), std::string::npos) << text;
}

TEST(PdfOcr, ImageOnlyPageIsRecognised) {
    std::string text = extract(kData / "scanned.pdf");
    EXPECT_NE(text.find("SAFETY DATA SHEET"), std::string::npos) << text;
    EXPECT_NE(text.find("Acetone"), std::string::npos) << text;
}

TEST(PdfOcr, ShortTextLayerGoesThroughOcrEvenForDashPaths) {
    // 11 characters of text layer: too little, so the page is rendered and recognised. The file
    // name begins with "-": the programs must not take it for an option.
    ScratchDir dir;
    WorkIn here(dir.path);
    write("-short.pdf", make_text_pdf({"", "", "", "", "FLAMMABLE LIQUID AND VAPOUR"}));
    auto r = extract_document_text("-short.pdf", 80000);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_NE(r->find("FLAMMABLE LIQUID"), std::string::npos) << *r;
}

TEST(PdfOcr, NothingRecognisedGivesTheShortText) {
    auto r = extract_document_text(kData / "blank.pdf", 80000);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->find_first_not_of("\n"), std::string::npos) << *r;
}

TEST(PdfOcr, WithoutTesseractTheShortTextStands) {
    RestrictedPath path({"pdftotext", "pdftoppm"});
    auto r = extract_document_text(kData / "scanned.pdf", 80000);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->find_first_not_of("\n"), std::string::npos) << *r;
}

TEST(PdfOcr, WithoutPdftoppmTheChainFails) {
    RestrictedPath path({"pdftotext"});
    EXPECT_EQ(extract(kData / "scanned.pdf"),
              "<error: " + kImageOnly +
                  "Extraction failed: pdftoppm not found (No such file or directory (os error 2)). Install poppler: "
                  "`brew install poppler` / `apt install poppler-utils` / "
                  "https://github.com/oschwartz10612/poppler-windows/releases>");
}

TEST(PdfBadInput, EveryDamagedFileFailsWithItsText) {
    ScratchDir dir;
    std::string good = make_text_pdf(kLongLines);
    const std::string expected = "<error: " + kImageOnly + "Extraction failed: pdftoppm exited with exit status: 1>";
    EXPECT_EQ(extract(write(dir.path / "cut.pdf", good.substr(0, 60))), expected);
    EXPECT_EQ(extract(write(dir.path / "text.pdf", "just a text file\n")), expected);
    EXPECT_EQ(extract(write(dir.path / "empty.pdf", "")), expected);
    EXPECT_EQ(extract(kData / "encrypted.pdf"), expected);
}

TEST(PdfOcr, TemporaryDirectoryIsRemoved) {
    ScratchDir tmp;
    setenv("TMPDIR", tmp.path.c_str(), 1);
    auto r = veltrane::extractor::ocr_pdf((kData / "scanned.pdf").string());
    unsetenv("TMPDIR");
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_TRUE(fs::is_empty(tmp.path));
}

TEST(PdfOcr, PageImagesAreSortedPngFiles) {
    ScratchDir dir;
    for (const char* n : {"page-10.png", "page-02.PNG", "page-01.png", "ocr.txt", "notes.pngx"}) write(dir.path / n, "");
    auto images = veltrane::extractor::list_page_images(dir.path);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].filename(), "page-01.png");
    EXPECT_EQ(images[1].filename(), "page-02.PNG");
    EXPECT_EQ(images[2].filename(), "page-10.png");
}

}  // namespace
