#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "converter/extractor/extractor.hpp"
#include "converter/extractor/pdf.hpp"
#include "runtime/runtime.hpp"
#include "bounded_child.hpp"
#include "scratch_dir.hpp"

namespace fs = std::filesystem;
using veltrane::extractor::choose_pdf_text;
using veltrane::extractor::extract_document_text;
using veltrane::extractor::PdfTextChoice;

using ScratchDir = test_util::ScratchDir;

namespace {

using test_util::in_bounded_child;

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

// PATH for one test: a directory of scripts standing in for programs, in front of the usual PATH.
struct FakePrograms {
    ScratchDir bin;
    std::string saved;
    FakePrograms() : saved(std::getenv("PATH")) { setenv("PATH", (bin.path.string() + ":" + saved).c_str(), 1); }
    ~FakePrograms() { setenv("PATH", saved.c_str(), 1); }
    void add(const std::string& name, const std::string& script) const {
        fs::path p = bin.write(name, "#!/bin/sh\n" + script);
        fs::permissions(p, fs::perms::owner_all);
    }
};

std::vector<std::string> read_lines(const fs::path& p) {
    std::vector<std::string> lines;
    std::ifstream in(p);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// A fake pdftoppm that records its arguments in ARGS and writes COUNT empty page images named
// PREFIX-1NNNN.png (so that their sorted order is the page order).
std::string fake_pdftoppm(const fs::path& args, int count) {
    return "for a; do printf '%s\\n' \"$a\" >> '" + args.string() + "'; prefix=$a; done\n"
           "i=1\nwhile [ $i -le " + std::to_string(count) + " ]; do : > \"$prefix-$((10000 + i)).png\"; i=$((i + 1)); done\n";
}

std::string page_name(int i) { return "page-" + std::to_string(10000 + i) + ".png"; }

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

// The library text and pdftotext run at the same time. The document is a named pipe: the library
// blocks opening it until a writer comes, and the only writer is the fake pdftotext, so the two
// meet only when both have started.
TEST(PdfText, LibraryAndPdftotextRunTogether) {
    ScratchDir dir;
    const fs::path fifo = dir.path / "sds.pdf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path started = dir.path / "pdftotext-started";
    const std::string line(40, 'w');
    std::string printed;
    for (int i = 0; i < 8; ++i) printed += line + " " + std::to_string(i) + "\n";
    FakePrograms fakes;
    fakes.add("pdftotext", ": > '" + started.string() +
                               "'\n"
                               "exec 3> \"$1\"\n"
                               "exec 3>&-\n"
                               "printf '%s' '" + printed + "'\n");

    std::optional<std::string> text;
    std::thread extraction([&] {
        auto r = veltrane::extractor::extract_pdf_text(fifo.string());
        text = r ? *r : "<error: " + r.error().to_string() + ">";
    });
    bool overlapped = false;
    for (int i = 0; i < 3000 && !(overlapped = fs::exists(started)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One after the other, pdftotext cannot start while the library waits: let the library go
    // (a writer that leaves at once) and keep a reader for the late pdftotext.
    int reader = -1;
    if (!overlapped) {
        reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
    }
    extraction.join();
    if (reader >= 0) close(reader);
    EXPECT_TRUE(overlapped) << "pdftotext did not start while the library text was being read";
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, printed);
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

// The pages are recognised at the same time, at most one per processor, each with its own output
// base, and their texts are joined in page order.
TEST(PdfOcr, PagesAreRecognisedTogether) {
    const std::size_t procs = veltrane::runtime::available_processors();
    if (procs < 2) GTEST_SKIP() << "one processor: nothing runs at the same time";
    ScratchDir work;
    const fs::path args = work.path / "args", calls = work.path / "calls", running = work.path / "running";
    fs::create_directory(running);
    FakePrograms fakes;
    fakes.add("pdftoppm", fake_pdftoppm(args, 12));
    // Page 1 waits until page 2 has started; page 3 succeeds without writing its text; every run
    // records how many runs it sees at its start.
    const std::string r = running.string();
    fakes.add("tesseract",
              "base=${2##*/}\n"
              ": > '" + r + "'/$base\n"
              "set -- \"$@\" '" + r + "'/*\n"
              "seen=$(($# - 4))\n"
              "printf '%s %s %s %s %s %s\\n' \"${1##*/}\" \"$2\" \"$3\" \"$4\" \"$OMP_THREAD_LIMIT\" $seen >> '" + calls.string() + "'\n"
              "waited=ok\n"
              "if [ \"${1##*/}\" = " + page_name(1) + " ]; then\n"
              "  n=0\n"
              "  until grep -q '^" + page_name(2) + " ' '" + calls.string() + "'; do\n"
              "    n=$((n + 1)); [ $n -gt 3000 ] && { waited=timeout; break; }; sleep 0.01\n"
              "  done\n"
              "fi\n"
              "[ \"${1##*/}\" = " + page_name(3) + " ] || printf 'text of %s %s' \"${1##*/}\" $waited > \"$2.txt\"\n"
              "rm -f '" + r + "'/$base\n");
    auto text = veltrane::extractor::ocr_pdf((work.path / "scan.pdf").string());
    ASSERT_TRUE(text) << text.error().to_string();
    std::string expected;
    for (int i = 1; i <= 12; ++i) {
        if (i != 3) expected += "text of " + page_name(i) + " ok\n";
    }
    EXPECT_EQ(*text, expected);
    auto lines = read_lines(calls);
    EXPECT_EQ(lines.size(), 12u);
    std::set<std::string> bases;
    for (const auto& l : lines) {
        std::istringstream in(l);
        std::string image, base, dash_l, lang, omp;
        std::size_t seen = 0;
        in >> image >> base >> dash_l >> lang >> omp >> seen;
        bases.insert(base);
        EXPECT_EQ(dash_l + " " + lang, "-l jpn+eng") << l;
        EXPECT_EQ(omp, "1") << l;
        EXPECT_LE(seen, procs) << l;
    }
    EXPECT_EQ(bases.size(), 12u);
}

// A document of 1,500 pages: pdftoppm is asked for the first 1,000 only, and of the images that
// exist at most 1,000 are recognised, in page order.
TEST(PdfOcr, AtMostAThousandPagesAreRecognised) {
    in_bounded_child(
        [](auto check_heap) {
            ScratchDir work;
            const fs::path args = work.path / "args", calls = work.path / "calls";
            FakePrograms fakes;
            fakes.add("pdftoppm", fake_pdftoppm(args, 1500));
            fakes.add("tesseract", "printf '%s\\n' \"$2\" >> '" + calls.string() +
                                       "'\n"
                                       "printf '%s' \"${1##*/}\" > \"$2.txt\"\n");
            const fs::path pdf = work.path / "scan.pdf";
            auto text = veltrane::extractor::ocr_pdf(pdf.string());
            ASSERT_TRUE(text) << text.error().to_string();
            auto argv = read_lines(args);
            ASSERT_EQ(argv.size(), 7u);
            EXPECT_EQ(argv[0] + " " + argv[1] + " " + argv[2] + " " + argv[3] + " " + argv[4] + " " + argv[5],
                      "-r 300 -png -l 1000 " + pdf.string());
            EXPECT_EQ(fs::path(argv[6]).filename(), "page");
            auto bases = read_lines(calls);
            EXPECT_EQ(bases.size(), 1000u);
            EXPECT_EQ(std::set<std::string>(bases.begin(), bases.end()).size(), bases.size());
            std::string expected;
            for (int i = 1; i <= 1000; ++i) expected += page_name(i) + "\n";
            EXPECT_EQ(*text, expected);
            check_heap();
        },
        256u << 20);
}

// Each page gives 1 KB of text: with a bound of 10 KB the text is the first 10 pages, and the
// pages after them are not started beyond those already running.
TEST(PdfOcr, RecognitionStopsAtTheTextBound) {
    const std::size_t procs = std::max<std::size_t>(veltrane::runtime::available_processors(), std::thread::hardware_concurrency());
    const int pages = static_cast<int>(procs) + 40;
    ScratchDir work;
    const fs::path args = work.path / "args", calls = work.path / "calls";
    const std::string filler(1024 - page_name(1).size(), 'x');
    FakePrograms fakes;
    fakes.add("pdftoppm", fake_pdftoppm(args, pages));
    fakes.add("tesseract", "printf '%s\\n' \"$2\" >> '" + calls.string() +
                               "'\n"
                               "printf '%s" + filler + "' \"${1##*/}\" > \"$2.txt\"\n");
    auto text = veltrane::extractor::ocr_pdf((work.path / "scan.pdf").string(), 10 * 1024);
    ASSERT_TRUE(text) << text.error().to_string();
    std::string expected;
    for (int i = 1; i <= 10; ++i) expected += page_name(i) + filler + "\n";
    EXPECT_EQ(*text, expected);
    EXPECT_LE(read_lines(calls).size(), 10 + procs);
}

}  // namespace
