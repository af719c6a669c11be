/*
 * Tests text extraction from Word and spreadsheet files, mostly by building ZIP containers in
 * scratch directories from small XML helpers. Each test compares the result of docx_to_text,
 * spreadsheet_to_text, format_cell_number or extract_document_text with an exact string or error
 * message. Raw DOCX text separates paragraphs and tables with "\r\n", rows with "\n" and cells
 * with "\t". The extract_document_text results shown here end lines with "\n" and add a final
 * newline. Spreadsheet text has one line per row that has values.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "converter/extractor/extractor.hpp"
#include "converter/extractor/office.hpp"
#include "scratch_dir.hpp"
#include "util/unicode.hpp"

namespace fs = std::filesystem;
using veltrane::extractor::docx_to_text;
using veltrane::extractor::extract_document_text;
using veltrane::extractor::format_cell_number;
using veltrane::extractor::spreadsheet_to_text;

using ScratchDir = test_util::ScratchDir;

namespace {

// Fixture directory given by the build-defined VELTRANE_TESTDATA_DIR; bomb.docx and sample.xls are
// read from here instead of being built.
const fs::path kData = fs::path(VELTRANE_TESTDATA_DIR) / "extract";

// Writes a ZIP container with the given parts.
fs::path make_zip(const fs::path& p, const std::vector<std::pair<std::string, std::string>>& parts) {
    // libzip reports the open error code through err; the tests only check that the handle is
    // non-null.
    int err = 0;
    zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    for (const auto& [name, data] : parts) {
        // With freep 0, libzip does not free the buffer and reads it only when zip_close writes
        // the archive, so every string in parts must outlive this function; the caller's vector
        // does.
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        // ZIP_FL_OVERWRITE makes a repeated name replace the earlier entry rather than fail.
        zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE);
    }
    // The archive is written here, so write errors surface as a non-zero result from zip_close,
    // not from zip_file_add.
    EXPECT_EQ(zip_close(z), 0);
    return p;
}

// Declares the w: prefix on the document root; the other helpers use w: elements without declaring
// it again.
const std::string W = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// The trailing empty sectPr gives no text in any expected output, so it checks that section
// properties are skipped.
std::string docx_body(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " + W + "><w:body>" + body +
           "<w:sectPr/></w:body></w:document>";
}

// One paragraph with one run; xml:space="preserve" keeps leading or trailing blanks in the text as
// written.
std::string para(const std::string& text) { return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>"; }

// A table cell that holds exactly one paragraph of the given text.
std::string cell(const std::string& text) { return "<w:tc>" + para(text) + "</w:tc>"; }

TEST(Docx, ParagraphsAndTables) {
    ScratchDir dir;
    // Third paragraph: "Acet" plus the run inside the hyperlink joins into "Acetone", delText adds
    // nothing and w:tab becomes "\t", giving "Acetone\tx".
    std::string body = para("Section 1") + "<w:p/>" +
                       "<w:p><w:r><w:t>Acet</w:t></w:r><w:hyperlink><w:r><w:t>one</w:t></w:r></w:hyperlink>"
                       "<w:r><w:delText>deleted</w:delText><w:tab/><w:t>x</w:t></w:r></w:p>" +
                       "<w:tbl><w:tblPr/><w:tr>" + cell("Name") + cell("CAS") + "</w:tr><w:tr>" + cell("Acetone") +
                       cell("67-64-1") + "</w:tr></w:tbl>" + para("After");
    fs::path p = make_zip(dir.path / "sds.docx", {{"word/document.xml", docx_body(body)}});
    auto raw = docx_to_text(p.string());
    ASSERT_TRUE(raw) << raw.error().to_string();
    // The empty w:p gives an empty line, so "Section 1" is followed by two "\r\n". Rows inside the
    // table are joined with plain "\n", while the table as a whole is separated from its
    // neighbours by "\r\n".
    EXPECT_EQ(*raw, "Section 1\r\n\r\nAcetone\tx\r\nName\tCAS\nAcetone\t67-64-1\r\nAfter");
    // The limit of 80000 bytes is far above this text, so the only difference from raw is line-end
    // cleaning plus a final "\n".
    auto cleaned = extract_document_text(p, 80000);
    ASSERT_TRUE(cleaned);
    EXPECT_EQ(*cleaned, "Section 1\n\nAcetone\tx\nName\tCAS\nAcetone\t67-64-1\nAfter\n");
}

TEST(Docx, BlankTextPiecesKeptIndentationIgnored) {
    ScratchDir dir;
    // Pretty-printed: the indentation between elements is not text, the blank w:t pieces are.
    const std::string body =
        "\n  <w:p>\n    <w:r><w:t>Hello</w:t></w:r>\n    <w:r><w:t xml:space=\"preserve\"> </w:t></w:r>\n"
        "    <w:r>\n      <w:t>World</w:t>\n    </w:r>\n  </w:p>\n"
        "  <w:tbl>\n    <w:tr>\n"
        "      <w:tc>\n        <w:p><w:r><w:t>a</w:t></w:r></w:p>\n      </w:tc>\n"
        "      <w:tc>\n        <w:p><w:r><w:t xml:space=\"preserve\"> </w:t></w:r></w:p>\n      </w:tc>\n"
        "      <w:tc>\n        <w:p><w:r><w:t>c</w:t></w:r></w:p>\n      </w:tc>\n"
        "    </w:tr>\n  </w:tbl>\n"
        "  <w:p>\n  </w:p>\n"
        "  <w:p><w:r><w:t>x</w:t><w:t xml:space=\"preserve\">  </w:t><w:tab/><w:t>y</w:t></w:r></w:p>\n";
    fs::path p = make_zip(dir.path / "blanks.docx", {{"word/document.xml", docx_body(body)}});
    auto raw = docx_to_text(p.string());
    ASSERT_TRUE(raw) << raw.error().to_string();
    // Blank w:t pieces survive ("Hello World", the " " cell, "x  \ty"), while the indentation
    // between elements is dropped. The paragraph holding only indentation becomes an empty line.
    EXPECT_EQ(*raw, "Hello World\r\na\t \tc\r\n\r\nx  \ty");
    auto cleaned = extract_document_text(p, 80000);
    ASSERT_TRUE(cleaned) << cleaned.error().to_string();
    EXPECT_EQ(*cleaned, "Hello World\na\t \tc\n\nx  \ty\n");
}

// A content control around the given content, with the properties Word writes.
std::string sdt(const std::string& content) {
    // The properties (alias, tag, placeholder flag) and sdtEndPr contribute no text; only
    // sdtContent is read.
    return "<w:sdt><w:sdtPr><w:alias w:val=\"Field\"/><w:tag w:val=\"f\"/><w:showingPlcHdr/></w:sdtPr>"
           "<w:sdtEndPr><w:rPr/></w:sdtEndPr><w:sdtContent>" + content + "</w:sdtContent></w:sdt>";
}

// A table row around the given cells; table() below adds an empty tblPr before the rows.
std::string row(const std::string& cells) { return "<w:tr>" + cells + "</w:tr>"; }
std::string table(const std::string& rows) { return "<w:tbl><w:tblPr/>" + rows + "</w:tbl>"; }

// A content control is read as if its sdtContent stood in its place, whether it wraps body
// paragraphs, tables, rows, cells, content inside a cell or inline runs.
TEST(Docx, ContentControlsReadInPlace) {
    struct Case {
        const char* name;
        std::string body;
        std::string expected;
    };
    // For example, "rows" wraps two rows, one of them in a nested control, and still reads as four
    // rows "r1\nr2a\tr2b\nr3\nr4". "empty controls" shows that a control with no content, or with
    // no sdtContent at all, adds no line.
    const Case cases[] = {
        {"body paragraph", para("A") + sdt(para("B")) + para("C"), "A\r\nB\r\nC"},
        {"body paragraphs", sdt(para("B1") + "<w:bookmarkStart w:id=\"0\"/>" + para("B2")), "B1\r\nB2"},
        {"body table", para("T") + sdt(table(row(cell("x") + cell("y")))), "T\r\nx\ty"},
        {"nested at body", sdt(para("1") + sdt(sdt(para("2")) + table(row(cell("3")))) + para("4")) + para("5"),
         "1\r\n2\r\n3\r\n4\r\n5"},
        {"rows", table(row(cell("r1")) + sdt(row(cell("r2a") + cell("r2b")) + sdt(row(cell("r3")))) + row(cell("r4"))),
         "r1\nr2a\tr2b\nr3\nr4"},
        {"cells", table(row(cell("a") + sdt(cell("b") + sdt(cell("c"))) + cell("d")) + row(sdt(cell("e")))),
         "a\tb\tc\td\ne"},
        {"cell content", table(row("<w:tc>" + sdt(para("in cell")) + "</w:tc>" + cell("z"))), "in cell\tz"},
        {"inline runs",
         "<w:p><w:r><w:t xml:space=\"preserve\">Product: </w:t></w:r>" + sdt("<w:r><w:t>Acetone</w:t></w:r>") + "</w:p>",
         "Product: Acetone"},
        {"empty controls", para("A") + sdt("") + "<w:sdt><w:sdtPr/></w:sdt>" + para("B"), "A\r\nB"},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        // The same file name is reused for every case; ZIP_TRUNCATE in make_zip replaces the
        // previous archive.
        fs::path p = make_zip(dir.path / "sdt.docx", {{"word/document.xml", docx_body(c.body)}});
        auto raw = docx_to_text(p.string());
        ASSERT_TRUE(raw) << c.name << ": " << raw.error().to_string();
        EXPECT_EQ(*raw, c.expected) << c.name;
    }
}

TEST(Docx, DeeplyNestedContentControls) {
    // Hostile nesting depth at body and row level must not exhaust the stack.
    constexpr int kDepth = 200000;
    std::string open, close;
    // The opening and closing tags balance, so the document stays well-formed however deep it
    // goes.
    for (int i = 0; i < kDepth; ++i) {
        open += "<w:sdt><w:sdtContent>";
        close += "</w:sdtContent></w:sdt>";
    }
    ScratchDir dir;
    // The deep nesting appears twice: once around a body paragraph, and once around a cell inside
    // a row, so both reading paths are covered.
    const std::string body = open + para("deep") + close + table(row(cell("a") + open + cell("b") + close)) + para("end");
    fs::path p = make_zip(dir.path / "deep.docx", {{"word/document.xml", docx_body(body)}});
    auto raw = docx_to_text(p.string());
    ASSERT_TRUE(raw) << raw.error().to_string();
    EXPECT_EQ(*raw, "deep\r\na\tb\r\nend");
}

TEST(Docx, MainPartFoundThroughRelationships) {
    ScratchDir dir;
    // No word/document.xml exists here, so the text can only be found by following the
    // officeDocument relationship in _rels/.rels to doc/main.xml.
    fs::path p = make_zip(dir.path / "custom.docx",
                          {{"_rels/.rels",
                            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                            "relationships/officeDocument\" Target=\"doc/main.xml\"/></Relationships>"},
                           {"doc/main.xml", docx_body(para("Found"))}});
    auto raw = docx_to_text(p.string());
    ASSERT_TRUE(raw) << raw.error().to_string();
    EXPECT_EQ(*raw, "Found");
}

TEST(Docx, BadContainers) {
    ScratchDir dir;
    // Returns "<ok>" on success so that EXPECT_EQ shows a readable mismatch instead of an empty
    // string.
    auto err = [](const fs::path& p) {
        auto r = extract_document_text(p, 80000);
        return r ? "<ok>" : r.error().to_string();
    };
    std::ofstream(dir.path / "text.docx") << "plain text, not a ZIP archive";
    // A file that is not a ZIP fails at open, with the libzip message wrapped in the DOCX and ZIP
    // prefixes.
    EXPECT_EQ(err(dir.path / "text.docx"), "DOCX error: open failed: ZIP error: Not a zip archive");
    std::string zipped;
    {
        make_zip(dir.path / "ok.docx", {{"word/document.xml", docx_body(para("x"))}});
        std::ifstream in(dir.path / "ok.docx", std::ios::binary);
        zipped.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Half of a valid archive is written. Only the message prefix is checked, because the libzip
    // text for a truncated archive is not fixed here.
    std::ofstream(dir.path / "cut.docx", std::ios::binary) << zipped.substr(0, zipped.size() / 2);
    EXPECT_EQ(err(dir.path / "cut.docx").rfind("DOCX error: open failed: ZIP error: ", 0), 0u) << err(dir.path / "cut.docx");
    make_zip(dir.path / "nodoc.docx", {{"other.xml", "<x/>"}});
    // Without a relationships part, the lookup falls back to the name word/document.xml and
    // reports that name when it is missing.
    EXPECT_EQ(err(dir.path / "nodoc.docx"), "DOCX error: open failed: ZIP error: no part named word/document.xml");
    make_zip(dir.path / "badxml.docx", {{"word/document.xml", "<w:document><w:body>"}});
    // Unclosed elements fail in parsing, not opening; only the XML error prefix is compared.
    EXPECT_EQ(err(dir.path / "badxml.docx").rfind("DOCX error: parse failed: XML error: ", 0), 0u)
        << err(dir.path / "badxml.docx");
    // The fixture's main part is refused when the ZIP is opened, before any parsing, because its
    // inflated size is over the limit named in the message.
    EXPECT_EQ(err(kData / "bomb.docx"),
              "DOCX error: open failed: ZIP error: word/document.xml inflates to more than 134217728 bytes");
}

TEST(CellNumber, ShortestFormWithoutExponent) {
    // Each number comes out in its shortest exact decimal form with no exponent. For example, 1e21
    // becomes all 22 digits, 1e-7 becomes "0.0000001", 0.1 stays "0.1" rather than its long binary
    // expansion, and 3.0 loses ".0".
    const std::pair<double, const char*> cases[] = {
        {3.0, "3"},          {0.25, "0.25"},   {1.5, "1.5"},     {-42.0, "-42"},
        {45306.5, "45306.5"}, {1e21, "1000000000000000000000"}, {1e-7, "0.0000001"},
        {0.1, "0.1"},        {123456.789, "123456.789"},      {0.0, "0"},
    };
    for (const auto& [v, s] : cases) EXPECT_EQ(format_cell_number(v), s) << v;
}

// Wraps rows in worksheet/sheetData with the spreadsheetml default namespace.
std::string xlsx_sheet(const std::string& rows) {
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" + rows + "</sheetData></worksheet>";
}

// The workbook lists B (rId2, an absolute target "/xl/...") before A (rId1, a target relative to
// xl/), then Broken (rId4, a part that does not exist). Shared strings are index 0 "Acetone",
// index 1 "Rich text" from two runs (the phonetic rPh text is not included), and index 2 an empty
// string.
std::vector<std::pair<std::string, std::string>> workbook_parts(const std::string& sheet1, const std::string& sheet2) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    return {
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + rel.substr(0, rel.size() - 1) +
             "\"><sheets><sheet name=\"B\" sheetId=\"2\" r:id=\"rId2\"/><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/>"
             "<sheet name=\"Broken\" sheetId=\"3\" r:id=\"rId4\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + rel + "worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>"
         "<Relationship Id=\"rId4\" Type=\"" + rel + "worksheet\" Target=\"worksheets/missing.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml",
         "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>Acetone</t></si>"
         "<si><r><t>Rich </t></r><r><t>text</t></r><rPh><t>phonetic</t></rPh></si><si><t></t></si></sst>"},
        {"xl/worksheets/sheet1.xml", sheet1},
        {"xl/worksheets/sheet2.xml", sheet2},
    };
}

TEST(Xlsx, CellKindsEmptyCellsAndSheetOrder) {
    ScratchDir dir;
    // Row 1 has no B1 and still reads "Acetone\t3", so missing columns are not padded. Row 3 holds
    // only the empty shared string and an empty cell, so it gives no line at all.
    const std::string sheet1 = xlsx_sheet(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\"><v>3</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>1.5</v></c><c r=\"B2\" t=\"b\"><v>1</v></c><c r=\"C2\" t=\"b\"><v>0</v></c>"
        "<c r=\"D2\" s=\"1\"><v>45306.5</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c><c r=\"B3\"/></row>"
        "<row r=\"4\"><c r=\"B4\" t=\"e\"><v>#DIV/0!</v></c><c r=\"C4\" t=\"inlineStr\"><is><t>inline</t></is></c>"
        "<c r=\"D4\" t=\"str\"><v>formula text</v></c><c r=\"E4\" t=\"d\"><v>2024-01-15T12:00:00</v></c></row>"
        "<row r=\"5\"><c r=\"A5\" t=\"s\"><v>1</v></c><c r=\"B5\"><v>-7</v></c></row>");
    // "2.50" comes back as "2.5", so numeric cells are reformatted rather than copied.
    const std::string sheet2 = xlsx_sheet("<row r=\"1\"><c r=\"B1\"><v>2.50</v></c></row>");
    // The extension check ignores case, and .xlsm is read the same way as .xlsx.
    for (const char* name : {"book.xlsx", "book.XLSM"}) {
        fs::path p = make_zip(dir.path / name, workbook_parts(sheet1, sheet2));
        auto text = spreadsheet_to_text(p.string());
        ASSERT_TRUE(text) << text.error().to_string();
        // Workbook order: sheet B (sheet2.xml) first; the broken sheet is skipped.
        EXPECT_EQ(*text,
                  "2.5\n"
                  "Acetone\t3\n"
                  "1.5\ttrue\tfalse\t45306.5\n"
                  "#DIV/0!\tinline\tformula text\t2024-01-15T12:00:00\n"
                  "Rich text\t-7\n");
    }
}

TEST(Xlsx, BlankTextCellsKeptIndentationIgnored) {
    ScratchDir dir;
    // Entries 1 and 3 test a preserved single space and an indented plain t; entry 2 tests rich
    // runs joined with a preserved blank run.
    const std::string sst =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\n"
        "  <si><t>a</t></si>\n"
        "  <si><t xml:space=\"preserve\"> </t></si>\n"
        "  <si>\n    <r><t>Rich</t></r>\n    <r><t xml:space=\"preserve\"> </t></r>\n    <r><t>text</t></r>\n  </si>\n"
        "  <si>\n    <t>c</t>\n  </si>\n"
        "</sst>";
    // Blank inline strings and formula text ("  ", " ") are kept as values. Blank values of
    // number, boolean, error, shared-string index, date and empty inlineStr kinds are dropped.
    // G3's value has surrounding newlines and still reads as "4".
    const std::string sheet = xlsx_sheet(
        "\n  <row r=\"1\">\n"
        "    <c r=\"A1\" t=\"s\"><v>0</v></c>\n    <c r=\"B1\" t=\"s\"><v>1</v></c>\n    <c r=\"C1\" t=\"s\"><v>3</v></c>\n"
        "  </row>\n  <row r=\"2\">\n"
        "    <c r=\"A2\" t=\"s\"><v>2</v></c>\n"
        "    <c r=\"B2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">  </t></is></c>\n"
        "    <c r=\"C2\" t=\"str\"><f>\" \"</f><v> </v></c>\n"
        "    <c r=\"D2\" t=\"inlineStr\"><is><r><t>x</t></r><r><t xml:space=\"preserve\"> </t></r><r><t>y</t></r></is></c>\n"
        "  </row>\n  <row r=\"3\">\n"
        // Blank values of other kinds are no value, as before.
        "    <c r=\"A3\"><v> </v></c>\n    <c r=\"B3\" t=\"b\"><v> </v></c>\n    <c r=\"C3\" t=\"e\"><v> </v></c>\n"
        "    <c r=\"D3\" t=\"s\"><v> </v></c>\n    <c r=\"E3\" t=\"d\"><v>\n</v></c>\n"
        "    <c r=\"F3\" t=\"inlineStr\"><is>\n    </is></c>\n    <c r=\"G3\">\n      <v>4</v>\n    </c>\n"
        "  </row>\n  <row r=\"4\">\n  </row>\n");
    // An empty second sheet adds no line, and the missing Broken sheet is skipped.
    auto parts = workbook_parts(sheet, xlsx_sheet(""));
    for (auto& [name, data] : parts) {
        if (name == "xl/sharedStrings.xml") data = sst;
    }
    fs::path p = make_zip(dir.path / "blanks.xlsx", parts);
    auto text = spreadsheet_to_text(p.string());
    ASSERT_TRUE(text) << text.error().to_string();
    EXPECT_EQ(*text, "a\t \tc\nRich text\t  \t \tx y\n4\n");
    // extract_document_text leaves spreadsheet text unchanged, including blank cells and the final
    // newline.
    auto cleaned = extract_document_text(p, 80000);
    ASSERT_TRUE(cleaned) << cleaned.error().to_string();
    EXPECT_EQ(*cleaned, "a\t \tc\nRich text\t  \t \tx y\n4\n");
}

// A workbook cut by the bound gives the first max_text bytes of its whole text, ending at a
// character boundary; one of exactly max_text bytes is whole. Sheet B is listed twice, so the
// bound also falls in a sheet's second listing.
TEST(Xlsx, TextCutAtTheBound) {
    ScratchDir dir;
    std::string rows;
    // Each of the 150 rows mixes a shared string, a number "n.25", an inline string with
    // multi-byte UTF-8 characters and the rich shared string, so cuts can land inside multi-byte
    // characters.
    for (int r = 1; r <= 150; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>0</v></c><c r=\"B" + n + "\"><v>" + n +
                ".25</v></c><c r=\"C" + n + "\" t=\"inlineStr\"><is><t>\u65E5\u672C\u8A9E \u00E9t\u00E9</t></is></c>"
                "<c r=\"D" + n + "\" t=\"s\"><v>1</v></c></row>";
    }
    auto parts = workbook_parts(xlsx_sheet(rows), xlsx_sheet(rows));
    for (auto& [name, data] : parts) {
        // Adds A2 pointing at the same part as A, so the workbook lists B, A, A2: three equal
        // sheet texts.
        if (name == "xl/workbook.xml") {
            const std::string one = "<sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/>";
            data.replace(data.find(one), one.size(), one + "<sheet name=\"A2\" sheetId=\"4\" r:id=\"rId1\"/>");
        }
    }
    fs::path p = make_zip(dir.path / "cut.xlsx", parts);
    auto whole = spreadsheet_to_text(p.string());
    ASSERT_TRUE(whole) << whole.error().to_string();
    ASSERT_GT(whole->size(), 15000u);
    // Because the three listings have equal text, one third of the whole is one sheet's length, so
    // 2 * sheet lies at the end of the second listing.
    const std::size_t sheet = whole->size() / 3;
    // Bounds at every byte of stretches with separators, line ends and multi-byte characters: in
    // the first sheet, across the end of the second and in the third listing.
    for (std::size_t start : {std::size_t{9950}, 2 * sheet - 60, whole->size() - 120}) {
        // Each start gives 101 consecutive bounds, so every kind of byte in the stretch is tried.
        for (std::size_t bound = start; bound <= start + 100; ++bound) {
            auto cut = spreadsheet_to_text(p.string(), bound);
            ASSERT_TRUE(cut) << cut.error().to_string();
            // The expected result is prefix_bytes of the full text, which cuts back to a character
            // boundary.
            EXPECT_EQ(*cut, veltrane::unicode::prefix_bytes(*whole, bound)) << bound;
        }
    }
    // A bound equal to the full size must not drop the last byte.
    auto exact = spreadsheet_to_text(p.string(), whole->size());
    ASSERT_TRUE(exact);
    EXPECT_EQ(*exact, *whole);
    // A bound of 0 gives an empty text, not an error.
    auto none = spreadsheet_to_text(p.string(), 0);
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, "");
}

TEST(Xls, CellKindsAndSheets) {
    auto text = spreadsheet_to_text((kData / "sample.xls").string());
    ASSERT_TRUE(text) << text.error().to_string();
    // The values read from the fixture include a second sheet on its own line; 45306 prints
    // without a fraction.
    EXPECT_EQ(*text, "Name\tValue\nAcetone\t3\t1.5\n-42\t45306\t45306.5\nsecond sheet\n");
}

TEST(Spreadsheet, BadWorkbooks) {
    ScratchDir dir;
    // Successful output is wrapped in "<ok: ...>" so that an unexpected success shows its text.
    auto err = [](const fs::path& p) {
        auto r = extract_document_text(p, 80000);
        return r ? "<ok: " + *r + ">" : r.error().to_string();
    };
    std::ofstream(dir.path / "text.xlsx") << "this is only text";
    // A non-ZIP file with a .xlsx name is rejected as not any of the three workbook kinds.
    EXPECT_EQ(err(dir.path / "text.xlsx"), "Extraction failed: xlsx open failed: not an XLS, XLSX or XLSM workbook");
    make_zip(dir.path / "noworkbook.xlsx", {{"a.txt", "x"}});
    // A ZIP with no relationships and no xl/workbook.xml reports the name it fell back to.
    EXPECT_EQ(err(dir.path / "noworkbook.xlsx"), "Extraction failed: xlsx open failed: ZIP error: no part named xl/workbook.xml");
    // A file made of these eight header bytes and 600 zero bytes cannot be read as a workbook;
    // only the error prefix is compared.
    std::ofstream(dir.path / "ole.xls", std::ios::binary) << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0');
    EXPECT_EQ(err(dir.path / "ole.xls").rfind("Extraction failed: xlsx open failed: ", 0), 0u);
    // A sheet that inflates past the bound is skipped like any unreadable sheet.
    std::string huge_sheet = xlsx_sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + std::string(130u << 20, ' '));
    // The oversized sheet is A; B is empty and Broken is missing. The result is an empty text,
    // which counts as success, not an error.
    fs::path bomb = make_zip(dir.path / "bomb.xlsx", workbook_parts(huge_sheet, xlsx_sheet("")));
    EXPECT_EQ(err(bomb), "<ok: >");
}

}  // namespace
