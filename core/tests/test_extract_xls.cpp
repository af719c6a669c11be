// The XLS reader: cell records built byte by byte into compound files, the real workbooks of the
// shared fixtures, damaged workbooks and a seeded mutation loop.
#include <gsf/gsf.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "converter/extractor/cleanup.hpp"
#include "converter/extractor/extractor.hpp"
#include "converter/extractor/office.hpp"
#include "converter/extractor/xls.hpp"
#include "bounded_child.hpp"
#include "scratch_dir.hpp"
#include "util/unicode.hpp"

namespace fs = std::filesystem;
namespace xls = veltrane::extractor::xls;
using veltrane::extractor::extract_document_text;
using veltrane::extractor::spreadsheet_to_text;

namespace {

using test_util::in_bounded_child;


// Tests the XLS reader of veltrane::extractor::xls and the spreadsheet text bound of the
// extractor. Small helpers write little-endian BIFF records byte by byte. workbook_stream places
// them in sheets behind a globals substream whose BOUNDSHEET records carry each sheet's stream
// offset, and compound wraps that stream in an OLE compound file through libgsf. read and text_of
// pass those bytes to xls::read_memory, while the file-route tests write them to a ScratchDir
// first. The heavier tests run inside in_bounded_child with a memory cap and call check_heap along
// the way. kFixtures is the shared fixture directory, located relative to VELTRANE_SOURCE_DIR; the
// tests that use it skip it when it is absent.
const fs::path kFixtures = fs::path(VELTRANE_SOURCE_DIR) / ".." / "shared" / "fixtures" / "xls";

// ---- building BIFF -------------------------------------------------------------------------------

std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
// The low 16 bits are written first, so 0x00010000 becomes the bytes 00 00 01 00.
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
// Copies the IEEE-754 bits of the double and writes the low word before the high one. For example,
// 1.5 (0x3FF8000000000000) becomes 00 00 00 00 00 00 F8 3F.
std::string f64(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof d);
    return le32(static_cast<std::uint32_t>(bits)) + le32(static_cast<std::uint32_t>(bits >> 32));
}
// A record is a 16-bit id, a 16-bit body length and the body. le16 keeps only the low 16 bits of
// the length, which is why the long-string test splits bodies at 8,224 bytes.
std::string record(unsigned id, const std::string& body) { return le16(id) + le16(static_cast<unsigned>(body.size())) + body; }
// A cell address is six bytes: the row, the column and the format index 15, each as a 16-bit
// field.
std::string at(unsigned row, unsigned col) { return le16(row) + le16(col) + le16(15); }

// BIFF8 strings: 8-bit ("compressed") and 16-bit characters.
std::string ustr8(const std::string& s) { return le16(static_cast<unsigned>(s.size())) + '\0' + s; }
// Writes a character count, the option byte 1 and then each UTF-16 code unit. A character outside
// the BMP therefore counts as two, as U+1F600 does in the LABEL 16-bit case.
std::string ustr16(const std::u16string& s) {
    std::string out = le16(static_cast<unsigned>(s.size())) + '\x01';
    for (char16_t c : s) out += le16(c);
    return out;
}

// The NUMBER record holds the cell address followed by the raw 8-byte double.
std::string number(unsigned r, unsigned c, double v) { return record(0x0203, at(r, c) + f64(v)); }
// The 32-bit RK value is written as given, and the cases below pick its low flag bits. Bit 1 marks
// an integer stored shifted left by two, and bit 0 divides the value by 100. For example, (12345
// << 2) | 3 reads as 123.45, and 0x3FF80000 without flags is the top half of the double 1.5.
std::string rk(unsigned r, unsigned c, std::uint32_t v) { return record(0x027E, at(r, c) + le32(v)); }
// This is a LABEL whose text is 8-bit characters in the BIFF8 string layout.
std::string label(unsigned r, unsigned c, const std::string& s) { return record(0x0204, at(r, c) + ustr8(s)); }
// The cell's text is the index into the shared string table. Indexes past the table's end yield no
// cell, as "LABELSST past the table" shows.
std::string labelsst(unsigned r, unsigned c, std::uint32_t i) { return record(0x00FD, at(r, c) + le32(i)); }
// The value byte is followed by a flag byte: 0 means the value is a boolean and 1 means it is an
// error code.
std::string boolerr(unsigned r, unsigned c, unsigned v, bool err) {
    return record(0x0205, at(r, c) + static_cast<char>(v) + static_cast<char>(err ? 1 : 0));
}
// A FORMULA record with the given 8 result bytes and a one-token formula.
std::string formula(unsigned r, unsigned c, const std::string& result) {
    // After the eight result bytes come a 16-bit flags field, four zero bytes, a formula length of
    // 1 and one token byte.
    return record(0x0006, at(r, c) + result + le16(0) + le32(0) + le16(1) + '\x17');
}
// The trailing 0xFFFF marks the eight result bytes as a typed result rather than a double. The
// type sits in byte 0 and its value in byte 2: 0 is text in a following STRING record, 1 is a
// boolean, 2 is an error code and 3 is empty text.
std::string special_result(unsigned type, unsigned value) {
    return std::string{static_cast<char>(type), 0, static_cast<char>(value), 0, 0, 0, '\xFF', '\xFF'};
}
// This STRING record supplies the text result of the FORMULA record before it, using 8-bit
// characters.
std::string string_rec(const std::string& s) { return record(0x0207, ustr8(s)); }

// The BIFF8 BOF carries version 0x0600 and the substream type. The tests use 0x0005 for globals,
// 0x0010 for a worksheet and 0x0020 for a chart.
std::string bof8(unsigned type) { return record(0x0809, le16(0x0600) + le16(type) + le16(0x0DBB) + le16(1996) + le32(0) + le32(6)); }
// The BIFF5 BOF has only the version 0x0500, the type and two more 16-bit fields, so it is 12
// bytes against BIFF8's 20.
std::string bof5(unsigned type) { return record(0x0809, le16(0x0500) + le16(type) + le16(0x0DBB) + le16(1996)); }
const std::string kEof = record(0x000A, "");

// One sheet to be built. Its state and type bytes go straight into its BOUNDSHEET record.
struct SheetSpec {
    std::string name;
    std::string cells;    // records between the sheet's BOF and EOF
    unsigned state = 0;   // 0 visible, 1 hidden
    unsigned type = 0;    // 0 worksheet, 2 chart, 6 VB module
};

// A BIFF8 (or BIFF5) workbook stream: globals with `globals` records and one BOUNDSHEET per sheet,
// then the sheets in stream order `order` (default: as listed).
std::string workbook_stream(const std::vector<SheetSpec>& sheets, const std::string& globals = "", bool biff5 = false,
                            std::vector<std::size_t> order = {}) {
    // An empty order means the sheets are written into the stream in listing order.
    if (order.empty()) {
        for (std::size_t i = 0; i < sheets.size(); ++i) order.push_back(i);
    }
    // The globals contain the sheet offsets, and the offsets depend on the size of the globals.
    // Each offset is a fixed four bytes, so the globals are built once with zeros to measure them
    // and again with the real offsets.
    auto build = [&](const std::vector<std::uint32_t>& offsets) {
        std::string g = biff5 ? bof5(0x0005) : bof8(0x0005);
        g += globals;
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            const auto& s = sheets[i];
            // A BIFF8 name is a length byte followed by option byte 0 (8-bit characters), while a
            // BIFF5 name has no option byte. A name longer than 255 bytes would have its length
            // byte wrapped.
            std::string name = biff5 ? std::string(1, static_cast<char>(s.name.size())) + s.name
                                     : std::string(1, static_cast<char>(s.name.size())) + '\0' + s.name;
            // The BOUNDSHEET body is the absolute stream offset of the sheet's BOF, the state
            // byte, the type byte and the name.
            g += record(0x0085, le32(offsets[i]) + static_cast<char>(s.state) + static_cast<char>(s.type) + name);
        }
        return g + kEof;
    };
    std::vector<std::uint32_t> offsets(sheets.size(), 0);
    // The first sheet's BOF starts right after the globals EOF, so pos is the size of the globals.
    std::size_t pos = build(offsets).size();
    std::string body;
    for (std::size_t i : order) {
        // Offsets are counted from the start of the whole stream. With the order {3, 2, 1, 0},
        // sheet 3 gets the smallest offset even though it is listed last.
        offsets[i] = static_cast<std::uint32_t>(pos + body.size());
        // Chart sheets open with a chart BOF, and every other type opens with a worksheet BOF.
        unsigned t = sheets[i].type == 2 ? 0x0020 : 0x0010;
        body += (biff5 ? bof5(t) : bof8(t)) + sheets[i].cells + kEof;
    }
    // The second build has the same size as the first, so the offsets measured against it stay
    // correct.
    return build(offsets) + body;
}

// A compound file holding `stream` under `name`.
std::string compound(const std::string& stream, const char* name = "Workbook") {
    // gsf_init is called on every use so these helpers work whatever order the tests run in. The
    // compound file lives in a memory output that stays alive until its bytes have been copied
    // out.
    gsf_init();
    GsfOutput* mem = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(mem);
    GsfOutput* child = gsf_outfile_new_child(ole, name, FALSE);
    // A failed write is reported but does not stop the test, so the file may then hold a short
    // stream.
    EXPECT_TRUE(gsf_output_write(child, stream.size(), reinterpret_cast<const guint8*>(stream.data())));
    gsf_output_close(child);
    g_object_unref(child);
    // Closing the outfile is what writes out the compound container, so it must happen before the
    // memory bytes are read.
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(mem));
    // The bytes are copied into the string before mem is released, because they belong to mem.
    std::string out(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(gsf_output_size(mem)));
    g_object_unref(mem);
    return out;
}

// The workbook stream of a compound file, as libgsf reads it.
std::string stream_of(const std::string& file) {
    gsf_init();
    // FALSE means the buffer stays owned by `file`, which outlives the input.
    GsfInput* in = gsf_input_memory_new(reinterpret_cast<const guint8*>(file.data()), static_cast<gsf_off_t>(file.size()), FALSE);
    // This returns null for bytes that are not a compound file, and the function then returns an
    // empty string.
    GsfInfile* ole = gsf_infile_msole_new(in, nullptr);
    std::string out;
    if (ole) {
        for (int i = 0; i < gsf_infile_num_children(ole); ++i) {
            std::string name = gsf_infile_name_by_index(ole, i);
            // The child names are matched without regard to case. The first child named "workbook"
            // or "book" is taken and the search stops.
            for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (name != "workbook" && name != "book") continue;
            GsfInput* s = gsf_infile_child_by_index(ole, i);
            out.resize(static_cast<std::size_t>(gsf_input_size(s)));
            gsf_input_read(s, out.size(), reinterpret_cast<guint8*>(out.data()));
            g_object_unref(s);
            break;
        }
        g_object_unref(ole);
    }
    g_object_unref(in);
    return out;
}

// The default limit is the reader's own kMaxTextBytes.
veltrane::Result<xls::Workbook> read(const std::string& bytes, std::size_t max_text = xls::kMaxTextBytes) {
    return xls::read_memory(bytes.data(), bytes.size(), max_text);
}

// A failure becomes the text "<error: message>", so one string comparison covers both outcomes.
std::string text_of(const std::string& bytes) {
    auto wb = read(bytes);
    return wb ? wb->text : "<error: " + wb.error() + ">";
}

// The single sheet is named "S", and `globals` is placed between the globals BOF and the
// BOUNDSHEET records.
std::string one_sheet(const std::string& cells, const std::string& globals = "") {
    return compound(workbook_stream({{"S", cells}}, globals));
}

// The whole file is read through the stream buffer. A missing file gives an empty string.
std::string read_binary(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// ---- cell records --------------------------------------------------------------------------------

TEST(XlsCells, EachRecordKind) {
    // Both the total and the unique count are 2. String 0 is 8-bit "shared" and string 1 is
    // 16-bit, so index 2 lies past the table.
    const std::string sst = record(0x00FC, le32(2) + le32(2) + ustr8("shared") + ustr16(u"zweite \u00FC"));
    struct Case {
        const char* what;
        std::string cells;
        std::string expected;
    };
    // Cells of a row are joined by tabs, missing or empty cells add no tab, and skipped rows add
    // no blank line. Worked RK cases: (42 << 2) | 2 is 170 and reads as 42, and 0x40590000 is the
    // top half of 100.0, which the hundredths bit turns into 1. The MULRK record lists first
    // column 1 and last column 3, and its three values read as 1, 1.5 and 5/100 = 0.05. An unknown
    // error code leaves its cell out.
    const Case cases[] = {
        {"NUMBER whole", number(0, 0, 3.0), "3\n"},
        {"NUMBER fraction", number(0, 0, 0.1), "0.1\n"},
        {"NUMBER small, no exponent", number(0, 0, -1.5e-7), "-0.00000015\n"},
        {"NUMBER date-time serial unrounded", number(0, 0, 40293.73787133102), "40293.73787133102\n"},
        {"NUMBER date serial with a fraction", number(0, 0, 40293.737), "40293.737\n"},
        {"NUMBER serial 60", number(0, 0, 60), "60\n"},
        {"RK integer", rk(0, 0, (42u << 2) | 2), "42\n"},
        {"RK negative integer", rk(0, 0, static_cast<std::uint32_t>(-7 * 4) | 2), "-7\n"},
        {"RK integer hundredths", rk(0, 0, (12345u << 2) | 3), "123.45\n"},
        {"RK float", rk(0, 0, 0x3FF80000u), "1.5\n"},
        {"RK float hundredths", rk(0, 0, 0x40590000u | 1), "1\n"},
        {"MULRK", record(0x00BD, le16(2) + le16(1) + le16(15) + le32((1u << 2) | 2) + le16(15) + le32(0x3FF80000u) +
                                      le16(15) + le32((5u << 2) | 3) + le16(3)),
         "1\t1.5\t0.05\n"},
        {"LABELSST", labelsst(0, 0, 0) + labelsst(0, 1, 1), "shared\tzweite \u00FC\n"},
        {"LABELSST past the table", labelsst(0, 0, 2) + labelsst(1, 0, 0), "shared\n"},
        {"LABEL 8-bit Latin-1", record(0x0204, at(0, 0) + ustr8("caf\xE9")), "caf\u00E9\n"},
        {"LABEL 16-bit", record(0x0204, at(0, 0) + ustr16(u"\u65E5\u672C\U0001F600")), "\u65E5\u672C\U0001F600\n"},
        {"LABEL empty", label(0, 0, "") + label(0, 1, "x"), "x\n"},
        {"BOOLERR booleans", boolerr(0, 0, 1, false) + boolerr(0, 1, 0, false), "true\tfalse\n"},
        {"BOOLERR errors",
         boolerr(0, 0, 0x07, true) + boolerr(0, 1, 0x2A, true) + boolerr(0, 2, 0x1D, true) + boolerr(0, 3, 0x00, true) +
             boolerr(0, 4, 0x24, true) + boolerr(0, 5, 0x17, true) + boolerr(0, 6, 0x0F, true) + boolerr(0, 7, 0x2B, true),
         "#DIV/0!\t#N/A\t#NAME?\t#NULL!\t#NUM!\t#REF!\t#VALUE!\t#DATA!\n"},
        {"BOOLERR unknown error code", boolerr(0, 0, 0x55, true) + label(0, 1, "x"), "x\n"},
        {"FORMULA number", formula(0, 0, f64(165)), "165\n"},
        {"FORMULA text in STRING", formula(0, 0, special_result(0, 0)) + string_rec("replaceme"), "replaceme\n"},
        {"FORMULA text after SHRFMLA and ARRAY",
         formula(0, 0, special_result(0, 0)) + record(0x04BC, std::string(10, '\0')) + record(0x0221, std::string(14, '\0')) +
             string_rec("shared formula"),
         "shared formula\n"},
        {"FORMULA text without STRING", formula(0, 0, special_result(0, 0)) + number(0, 1, 2) + string_rec("stray"), "2\n"},
        {"FORMULA boolean", formula(0, 0, special_result(1, 1)) + formula(0, 1, special_result(1, 0)), "true\tfalse\n"},
        {"FORMULA error", formula(0, 0, special_result(2, 0x07)), "#DIV/0!\n"},
        {"FORMULA empty text", formula(0, 0, special_result(3, 0)) + label(0, 1, "x"), "x\n"},
        {"BLANK and MULBLANK", label(0, 0, "A") + record(0x0201, at(0, 1)) + record(0x00BE, le16(0) + le16(2) + le32(0) + le16(3)) +
                                   label(0, 4, "E"),
         "A\tE\n"},
        {"rows and columns out of order", label(2, 1, "c2") + label(0, 3, "a4") + label(2, 0, "c1") + label(0, 0, "a1"),
         "a1\ta4\nc1\tc2\n"},
        {"a cell written twice keeps the later value", label(0, 0, "old") + number(0, 0, 7) + label(0, 1, "b"), "7\tb\n"},
        {"embedded chart substream skipped",
         label(0, 0, "before") + bof8(0x0020) + number(5, 5, 99) + record(0x0204, at(6, 6) + ustr8("chart")) + kEof + label(1, 0, "after"),
         "before\nafter\n"},
        {"cells beyond column 255 and row 65535 of MULRK",
         record(0x00BD, le16(65535) + le16(65535) + le16(15) + le32((1u << 2) | 2) + le16(15) + le32((2u << 2) | 2) + le16(0)),
         "1\t2\n"},
    };
    // Every case shares the same SST globals, so cases that never use it still have to read past
    // it.
    for (const auto& c : cases) {
        EXPECT_EQ(text_of(one_sheet(c.cells, sst)), c.expected) << c.what;
    }
}

// Strings of the shared table split over CONTINUE records: the character data carries a fresh
// option byte in each CONTINUE, so one string may change between 8- and 16-bit characters.
TEST(XlsCells, SharedStringsOverContinueRecords) {
    // The table declares four strings, both as total and as unique count.
    std::string sst = le32(4) + le32(4);
    // 1: "abcdef", "abc" 8-bit here, "def" 16-bit in the CONTINUE.
    sst += le16(6) + '\0' + "abc";
    // The CONTINUE starts with option byte 1, so the last three of the six characters are read as
    // 16-bit.
    std::string cont1 = std::string(1, '\x01') + le16('d') + le16('e') + le16('f');
    // 2: rich text with an extension, whose runs and extension cross into the next CONTINUE.
    cont1 += le16(3) + '\x0C' + le16(2) + le32(5) + "xyz" + le32(0x00010000) + "\x01\x02";
    // The two runs need eight bytes, so four bytes of le32, two in cont1 and two here. The 5-byte
    // extension follows, and the reader must skip both across the record boundary without an
    // option byte.
    std::string cont2 = std::string("\x03\x04") + "EXTEN";
    // 3: its header starts the next CONTINUE.
    std::string cont3 = ustr16(u"\u30A2\u30A4");
    // 4: 16-bit characters continued as 8-bit ones.
    cont3 += le16(4) + '\x01' + le16(0x00E9) + le16('-');
    // The new option byte 0 switches the rest of string 4 to 8-bit. Its four characters are é,
    // '-', 'o' and 'k'.
    std::string cont4 = std::string(1, '\0') + "ok";
    std::string globals = record(0x00FC, sst) + record(0x003C, cont1) + record(0x003C, cont2) + record(0x003C, cont3) +
                          record(0x003C, cont4);
    // One cell per string, two rows of two cells.
    std::string cells = labelsst(0, 0, 0) + labelsst(0, 1, 1) + labelsst(1, 0, 2) + labelsst(1, 1, 3);
    EXPECT_EQ(text_of(one_sheet(cells, globals)), "abcdef\txyz\n\u30A2\u30A4\t\u00E9-ok\n");
}

// Strings longer than one record: 20,000 8-bit characters and 9,000 Japanese ones, spread over
// CONTINUE records of at most 8,224 bytes as Excel writes them; a formula's long text likewise.
TEST(XlsCells, LongStringsOverManyRecords) {
    // 20,000 characters is more than two CONTINUE bodies of 8,224 bytes can hold, so the string
    // needs three records.
    const std::string latin(20000, 'L');
    std::u16string japanese;
    // The code points cycle through the 80 values from U+3042. All of them lie in the three-byte
    // UTF-8 range, which the encoding below relies on.
    for (int i = 0; i < 9000; ++i) japanese += static_cast<char16_t>(u'\u3042' + i % 80);
    std::string japanese_utf8;
    for (char16_t ch : japanese) {
        // The lead byte 1110xxxx takes bits 12–15, and two continuation bytes take bits 6–11 and
        // 0–5.
        japanese_utf8 += static_cast<char>(0xE0 | (ch >> 12));
        japanese_utf8 += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        japanese_utf8 += static_cast<char>(0x80 | (ch & 0x3F));
    }
    // Writes a string as a record plus CONTINUE records, repeating the option byte at each split.
    auto split = [](unsigned first_id, std::string head, const std::string& chars, bool wide) {
        std::string out;
        std::string body = std::move(head);
        std::size_t i = 0;
        const std::size_t width = wide ? 2 : 1;
        unsigned id = first_id;
        while (i < chars.size()) {
            // room is rounded down to whole characters, so a 16-bit character never straddles two
            // records. For the SST, the 11 header bytes leave 8,213 Latin characters in the first
            // record, 8,223 go in the next and 3,564 in the last.
            std::size_t room = (8224 - body.size()) / width * width;
            std::size_t k = std::min(room, chars.size() - i);
            body += chars.substr(i, k);
            i += k;
            out += record(id, body);
            // Every record after the first is a CONTINUE with id 0x003C.
            id = 0x003C;
            // Each CONTINUE body begins with a repeated option byte of the same width.
            body = std::string(1, wide ? '\x01' : '\0');
        }
        return out;
    };
    std::string wide_chars;
    for (char16_t ch : japanese) wide_chars += le16(ch);
    // This SST claims two strings, and the first is 20,000 8-bit characters.
    std::string globals = split(0x00FC, le32(2) + le32(2) + le16(20000) + '\0', latin, false);
    // The second string begins in a fresh CONTINUE record.
    globals += split(0x003C, le16(9000) + '\x01', wide_chars, true);
    std::string cells = labelsst(0, 0, 0) + labelsst(1, 0, 1) + formula(2, 0, special_result(0, 0)) +
                        split(0x0207, le16(20000) + '\0', latin, false);
    auto wb = read(one_sheet(cells, globals));
    ASSERT_TRUE(wb) << wb.error();
    // Each string is its own row, in the order of the three cells.
    EXPECT_EQ(wb->text, latin + "\n" + japanese_utf8 + "\n" + latin + "\n");
}

// ---- workbook structure --------------------------------------------------------------------------

TEST(XlsWorkbook, SheetsInBoundsheetOrderHiddenIncluded) {
    // The chart sheet's number 5 is left out of the text and its name out of sheet_names, while
    // the hidden sheet is kept in both.
    std::vector<SheetSpec> sheets = {
        {"First", label(0, 0, "one")},
        {"Hidden", label(0, 0, "two"), 1},
        {"Chart", number(0, 0, 5), 0, 2},
        {"Last", label(0, 0, "three")},
    };
    // The stream holds the sheets in another order than the BOUNDSHEET records name them.
    std::string globals = record(0x0042, le16(1200)) + record(0x0022, le16(1));
    // Sheets are written in reverse, so the reader has to follow the BOUNDSHEET offsets backwards
    // through the stream.
    auto wb = read(compound(workbook_stream(sheets, globals, false, {3, 2, 1, 0})));
    ASSERT_TRUE(wb) << wb.error();
    EXPECT_EQ(wb->text, "one\ntwo\nthree\n");
    EXPECT_EQ(wb->sheet_names, (std::vector<std::string>{"First", "Hidden", "Last"}));
    EXPECT_EQ(wb->biff_version, 8);
    EXPECT_EQ(wb->codepage, 1200u);
    EXPECT_TRUE(wb->date1904);
    // Without the 0x0022 record, date1904 stays false.
    auto plain = read(one_sheet(number(0, 0, 1)));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->date1904);
}

// BIFF5 workbooks: the stream named "Book" in any letter case, 8-bit texts in the code page of
// the CODEPAGE record (Windows ANSI without one).
TEST(XlsWorkbook, Biff5CodePages) {
    struct Case {
        unsigned codepage;  // 0: no CODEPAGE record
        std::string bytes;
        std::string expected;
    };
    // Each case gives bytes in its code page and the text they should decode to. Code page 0
    // writes no CODEPAGE record, so 0x80 decodes as the euro sign under the Windows ANSI default.
    // The last case checks that a trailing lone lead byte becomes U+FFFD.
    const Case cases[] = {
        {0, "caf\xE9 \x80", "caf\u00E9 \u20AC"},
        {1252, "na\xEFve", "na\u00EFve"},
        {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "\u041F\u0440\u0438\u0432\u0435\u0442"},
        {932, "\x93\xFA\x96\x7B\x8C\xEA", "\u65E5\u672C\u8A9E"},
        {936, "\xD6\xD0\xCE\xC4", "\u4E2D\u6587"},
        {950, "\xA4\xA4\xA4\xE5", "\u4E2D\u6587"},
        {949, "\xC7\xD1\xB1\xDB", "\uD55C\uAE00"},
        {10000, "\x8E", "\u00E9"},
        {932, "ok\x81", "ok\uFFFD"},  // a lead byte without its second byte
    };
    for (const auto& c : cases) {
        // Code page 0 produces an empty globals string, so no CODEPAGE record is written.
        std::string globals = c.codepage ? record(0x0042, le16(c.codepage)) : "";
        // BIFF5 labels have a 16-bit length and raw bytes with no option byte. The cells are a
        // LABEL, a 0x00D6 label record carrying "rs" and its run data, an RK of 3, and a formula
        // whose text "f5" comes from a BIFF5 STRING record.
        std::string cells = record(0x0204, at(0, 0) + le16(static_cast<unsigned>(c.bytes.size())) + c.bytes) +
                            record(0x00D6, at(0, 1) + le16(2) + "rs" + '\x01' + le16(0) + le16(0)) + rk(0, 2, (3u << 2) | 2) +
                            formula(0, 3, special_result(0, 0)) + record(0x0207, le16(2) + "f5");
        const std::string name = c.codepage == 932 ? "\x83\x56\x81\x5B\x83\x67" : "Sheet";
        std::string stream = workbook_stream({{name, cells}}, globals, true);
        // The same BIFF5 stream is accepted under three names and in any letter case, and the
        // version comes from the BOF record.
        for (const char* stream_name : {"Book", "BOOK", "WORKBOOK"}) {
            auto wb = read(compound(stream, stream_name));
            ASSERT_TRUE(wb) << c.codepage << " " << stream_name << ": " << wb.error();
            EXPECT_EQ(wb->text, c.expected + "\trs\t3\tf5\n") << c.codepage << " " << stream_name;
            EXPECT_EQ(wb->biff_version, 5);
        }
        if (c.codepage == 932) {
            auto wb = read(compound(stream, "Book"));
            ASSERT_TRUE(wb);
            EXPECT_EQ(wb->sheet_names, std::vector<std::string>{"\u30B7\u30FC\u30C8"});
        }
    }
}

// BIFF2 to BIFF4 worksheets are bare BIFF streams, not compound files.
TEST(XlsWorkbook, Biff2To4Worksheets) {
    // BIFF2 cells carry three attribute bytes after the row and column, where later versions have
    // a 16-bit format index.
    const std::string attrs("\0\0\0", 3);
    auto at2 = [&](unsigned r, unsigned c) { return le16(r) + le16(c) + attrs; };
    // The BIFF2 stream has a BOF and a CODEPAGE of 1251. Then come a label with an 8-bit length,
    // an integer record 0x0002, a number 0x0003, and BOOLERR 0x0005 as true and as error 0x2A.
    // After those are a formula with text whose STRING 0x0007 has an 8-bit length, a blank 0x0001
    // and a numeric formula of -4.
    std::string biff2 = record(0x0009, le16(2) + le16(0x0010)) + record(0x0042, le16(1251)) +
                        record(0x0004, at2(0, 0) + '\x03' + "\xC4\xE0\xED") + record(0x0002, at2(0, 2) + le16(65535)) +
                        record(0x0003, at2(1, 0) + f64(2.5)) + record(0x0005, at2(1, 1) + '\x01' + '\0') +
                        record(0x0005, at2(1, 2) + '\x2A' + '\x01') +
                        record(0x0006, at2(2, 0) + special_result(0, 0) + '\0' + '\x01' + '\x17') + record(0x0007, "\x02hi") +
                        record(0x0001, at2(2, 1)) + record(0x0006, at2(2, 2) + f64(-4) + '\0' + '\x01' + '\x17') + kEof;
    // This is a bare BIFF stream, not a compound file, and read_memory must tell the two apart.
    auto wb = read(biff2);
    ASSERT_TRUE(wb) << wb.error();
    EXPECT_EQ(wb->biff_version, 2);
    EXPECT_EQ(wb->text, "\u0414\u0430\u043D\t65535\n2.5\ttrue\t#N/A\nhi\t-4\n");

    // The BOF ids 0x0209 and 0x0409 select versions 3 and 4, and each version has its own formula
    // record id.
    for (unsigned bof : {0x0209u, 0x0409u}) {
        const unsigned formula_id = bof == 0x0209 ? 0x0206 : 0x0406;
        // These older records reuse the BIFF8 LABEL layout with a 16-bit length and no option
        // byte, along with NUMBER, RK, BOOLERR and STRING.
        std::string s = record(bof, le16(0) + le16(0x0010) + le16(0)) + record(0x0204, at(0, 0) + le16(4) + "text") +
                        number(0, 1, 0.5) + rk(0, 2, (9u << 2) | 2) + boolerr(1, 0, 0, false) +
                        record(formula_id, at(1, 1) + special_result(0, 0) + le16(0) + le16(1) + '\x17') +
                        record(0x0207, le16(3) + "str") + kEof;
        auto w = read(s);
        ASSERT_TRUE(w) << w.error();
        EXPECT_EQ(w->biff_version, bof == 0x0209 ? 3 : 4);
        EXPECT_EQ(w->text, "text\t0.5\t9\nfalse\tstr\n");
    }
    // The file route recognises a bare stream by its BOF record.
    test_util::ScratchDir dir;
    // spreadsheet_to_text takes a path, so this goes through the file route and the bare stream is
    // recognised from its content.
    auto text = spreadsheet_to_text(dir.write("old.xls", biff2).string());
    ASSERT_TRUE(text) << text.error().to_string();
    // The file route gives the same text as the memory read of the same bytes.
    EXPECT_EQ(*text, wb->text);
}

// ---- the shared fixtures -------------------------------------------------------------------------

TEST(XlsFixtures, RealWorkbooks) {
    // The whole test is skipped when the shared fixture directory is absent.
    if (!fs::is_directory(kFixtures)) GTEST_SKIP() << "no fixtures at " << kFixtures;
    struct Case {
        const char* file;
        const char* expected;  // the whole text, or nullptr to check only that it reads
    };
    const Case cases[] = {
        {"SimpleWithFormula.xls", "replaceme\nreplaceme\nreplacemereplaceme\n"},
        {"3dFormulas.xls", "11\t22\t33\n11\t22\t33\nS2-A1\tS2-A2\n165\nS2-A1\tS2-A2\n44\n55\n66\n"},
        {"StringFormulas.xls", nullptr},
        {"StringContinueRecords.xls", nullptr},
        {"BOOK_in_capitals.xls", nullptr},
        {"WORKBOOK_in_capitals.xls", nullptr},
        {"SimpleWithColours.xls", nullptr},
    };
    for (const auto& c : cases) {
        const fs::path p = kFixtures / c.file;
        // A missing fixture file is skipped without failing, so only the files present are
        // checked.
        if (!fs::exists(p)) continue;
        // read_file opens the path itself, and its result is compared below with read_memory on
        // the same bytes.
        auto wb = xls::read_file(p.string());
        ASSERT_TRUE(wb) << c.file << ": " << wb.error();
        EXPECT_FALSE(wb->text.empty()) << c.file;
        if (c.expected) {
            EXPECT_EQ(wb->text, c.expected) << c.file;
        }
        // The memory route and the file route read the same.
        auto mem = read(read_binary(p));
        // Both routes must succeed and give the same text and sheet names.
        ASSERT_TRUE(mem) << c.file;
        EXPECT_EQ(mem->text, wb->text) << c.file;
        EXPECT_EQ(mem->sheet_names, wb->sheet_names) << c.file;
    }
}

// ---- damaged workbooks ---------------------------------------------------------------------------

TEST(XlsDamaged, ErrorsAndSkippedSheets) {
    const std::string good = label(0, 0, "kept");
    // Two sheets, so damage to the first sheet's offset can be seen not to stop the second.
    std::string sheets2 = workbook_stream({{"A", good}, {"B", label(0, 0, "second")}});
    // A BOUNDSHEET whose offset points past the stream or at a record that is no BOF.
    std::string bad_offset = sheets2;
    // The first two bytes of an empty 0x0085 record are just its id, so this finds the first
    // BOUNDSHEET, which is sheet A's.
    std::size_t bs = bad_offset.find(record(0x0085, "").substr(0, 2));
    ASSERT_NE(bs, std::string::npos);
    std::string past = bad_offset;
    // bs + 4 skips the id and length to the offset field. Only sheet A's offset changes, here to a
    // point far past the end of the stream.
    past.replace(bs + 4, 4, le32(0x7FFFFFF0));
    std::string not_bof = bad_offset;
    // Offset 4 falls inside the globals BOF record, where no BOF begins.
    not_bof.replace(bs + 4, 4, le32(4));
    std::string truncated_record = workbook_stream({{"A", good + record(0x0204, at(1, 0) + ustr8("cut"))}});
    // The EOF takes four of the ten bytes and the last six come from the 16-byte LABEL "cut". That
    // record is dropped and "kept" survives.
    truncated_record.resize(truncated_record.size() - 10);  // the last LABEL and the EOF cut short
    struct Case {
        const char* what;
        std::string bytes;
        std::string expected;  // "<error: ...>" prefix or the text
    };
    // Error cases are matched by prefix and the others by their whole text. The LABEL cases show
    // that a character count past the record end yields the characters present. "abc" comes from
    // the 8-bit one, and the 16-bit one yields "ab" because its last 16-bit character is only one
    // byte "c". A 16-bit character split across a CONTINUE is dropped.
    const Case cases[] = {
        {"empty file", "", "<error: not an XLS workbook>"},
        {"plain text", "this is only text", "<error: not an XLS workbook>"},
        {"compound signature and zeros", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'),
         "<error: compound file: "},
        {"no workbook stream", compound(workbook_stream({{"A", good}}), "EncryptedPackage"), "<error: no Workbook stream"},
        {"stream without BOF", compound(record(0x0204, at(0, 0) + ustr8("x"))), "<error: the workbook stream does not start"},
        {"encrypted", compound(workbook_stream({{"A", good}}, record(0x002F, le16(1) + std::string(52, '\0')))),
         "<error: the workbook is encrypted"},
        {"sheet offset past the stream", compound(past), "second\n"},
        {"sheet offset at no BOF", compound(not_bof), "second\n"},
        {"last record cut short", compound(truncated_record), "kept\n"},
        {"LABEL count beyond the record",
         one_sheet(record(0x0204, at(0, 0) + le16(5000) + '\0' + "abc") + record(0x0204, at(0, 1) + le16(3) + '\x01' + le16('a') + le16('b') + "c")),
         "abc\tab\n"},
        {"short records", one_sheet(record(0x0203, at(0, 0)) + record(0x027E, le16(0)) + record(0x00BD, le16(0) + le16(0) + "x") +
                                    record(0x0205, at(0, 0)) + record(0x0006, at(0, 0) + "abc") + record(0x00FD, at(0, 0)) +
                                    label(0, 1, "ok")),
         "ok\n"},
        {"SST claiming more strings than it holds",
         one_sheet(labelsst(0, 0, 0) + labelsst(0, 1, 1), record(0x00FC, le32(0xFFFFFFFF) + le32(0xFFFFFFFF) + ustr8("only"))),
         "only\n"},
        {"SST string cut short", one_sheet(labelsst(0, 0, 0), record(0x00FC, le32(1) + le32(1) + le16(10) + '\0' + "abc")), "abc\n"},
        {"16-bit characters split in half",
         one_sheet(labelsst(0, 0, 0),
                   record(0x00FC, le32(1) + le32(1) + le16(3) + '\x01' + le16('a') + "b") + record(0x003C, std::string("\x01") + le16('c'))),
         "a\n"},
        {"EOF of a nested substream missing", one_sheet(good + bof8(0x0020) + label(1, 0, "chart")), "kept\n"},
    };
    for (const auto& c : cases) {
        std::string got = text_of(c.bytes);
        // rfind(x, 0) == 0 is a test for a prefix.
        if (c.expected.rfind("<error: ", 0) == 0) EXPECT_EQ(got.rfind(c.expected, 0), 0u) << c.what << ": " << got;
        else EXPECT_EQ(got, c.expected) << c.what;
    }
}

// The extraction route reports an unreadable XLS workbook with the workbook error prefix.
TEST(XlsDamaged, ExtractionErrors) {
    test_util::ScratchDir dir;
    // Gives the text as "<ok: …>" or the error's full string, so success and failure both compare
    // as strings.
    auto err = [](const fs::path& p) {
        auto r = extract_document_text(p, 80000);
        return r ? "<ok: " + *r + ">" : r.error().to_string();
    };
    // A 0x002F record with only a two-byte body is enough to report encryption. XLS errors reach
    // this route under the "xlsx open failed" prefix.
    EXPECT_EQ(err(dir.write("enc.xls", compound(workbook_stream({{"A", label(0, 0, "x")}}, record(0x002F, le16(0)))))),
              "Extraction failed: xlsx open failed: the workbook is encrypted");
    // A compound file with no workbook stream gives the reader's full message under the same
    // prefix.
    EXPECT_EQ(err(dir.write("none.xls", compound("x", "Other"))),
              "Extraction failed: xlsx open failed: no Workbook stream in the compound file (encrypted or not an XLS file)");
    // A readable workbook passes through clean-up unchanged here, with its tab and final newline.
    EXPECT_EQ(err(dir.write("ok.xls", one_sheet(label(0, 0, "Acetone") + boolerr(0, 1, 1, false)))), "<ok: Acetone\ttrue\n>");
}


// Shared strings repeated in many cells, and many BOUNDSHEET records naming the same sheet, give
// text bounded by the limit and work bounded by the stream.
TEST(XlsDamaged, AmplificationIsBounded) {
    // The child runs under a 512 MiB cap, so memory growth in proportion to the amplified text
    // would fail it.
    in_bounded_child(
        [](auto check_heap) {
            // 20,000 cells, one per row, each naming the same 8,000-byte string would make about
            // 160 MB of text, far past the 16 MiB limit.
            const std::string big(8000, 'x');
            std::string cells;
            for (int i = 0; i < 20000; ++i) cells += labelsst(static_cast<unsigned>(i), 0, 0);
            auto wb = read(one_sheet(cells, record(0x00FC, le32(1) + le32(1) + ustr8(big))), 16u << 20);
            EXPECT_FALSE(wb);
            if (!wb) {
                // With no overflow mode passed, the reader reports an error instead of returning
                // cut text.
                EXPECT_EQ(wb.error(), "the workbook's text exceeds 16777216 bytes");
            }
            check_heap();

            // 30,000 BOUNDSHEET records, all at one sheet of 2,000 cells.
            std::string sheet_cells;
            for (int i = 0; i < 2000; ++i) sheet_cells += number(static_cast<unsigned>(i), 0, i);
            // Each body is the offset, state 0, type 0, name length 1, option byte 0 and the name
            // "S", so every record is 13 bytes.
            auto boundsheet = [](std::uint32_t offset) { return record(0x0085, le32(offset) + std::string("\0\0\x01\0S", 5)); };
            // The globals size is worked out before they are built. It is 20 + 30,000 × 13 + 4 =
            // 390,024 bytes, so every BOUNDSHEET points at the worksheet BOF that follows the
            // globals EOF.
            const std::size_t globals_size = bof8(0x0005).size() + 30000 * boundsheet(0).size() + kEof.size();
            std::string many = bof8(0x0005);
            for (int i = 0; i < 30000; ++i) many += boundsheet(static_cast<std::uint32_t>(globals_size));
            many += kEof + bof8(0x0010) + sheet_cells + kEof;
            auto w = read(compound(many));
            ASSERT_TRUE(w) << w.error();
            // Each reading of the sheet walks about 36 KB; the stream allows at most its own size.
            const std::size_t lines = static_cast<std::size_t>(std::count(w->text.begin(), w->text.end(), '\n'));
            EXPECT_GE(lines, 2000u);
            // Each NUMBER record is 18 bytes, so the sheet is 36,000 bytes and the stream 426,048.
            // That gives 426,048 / 36,040 = 11, plus 1, so at most 24,000 lines, because the
            // reader's work is bounded by the stream size.
            EXPECT_LE(lines, 2000u * (many.size() / (sheet_cells.size() + 40) + 1));
            // Each of the 30,000 listings keeps its name, even though the sheet is read far fewer
            // times.
            EXPECT_EQ(w->sheet_names.size(), 30000u);
            check_heap();
        },
        512u << 20);
}

// ---- text past the bound -------------------------------------------------------------------------

// An XLSX container with the given parts, as bytes.
std::string xlsx_bytes(const std::vector<std::pair<std::string, std::string>>& parts) {
    // The error record is initialised before libzip can fill it, and finalised at the end.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* mem = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The extra reference keeps the buffer source alive after zip_close, which writes the finished
    // archive into it.
    zip_source_keep(mem);
    zip_t* z = zip_open_from_source(mem, ZIP_TRUNCATE, &error);
    EXPECT_NE(z, nullptr);
    for (const auto& [name, data] : parts) {
        // With freep 0 the source does not own the data, so `parts` must live until zip_close,
        // which it does.
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        // ZIP_FL_OVERWRITE lets a later part with the same name replace an earlier one instead of
        // failing.
        EXPECT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE), 0);
    }
    EXPECT_EQ(zip_close(z), 0);
    std::string out;
    // The source is reopened for reading. Its size comes from seeking to the end, and the read
    // rewinds to the start.
    if (zip_source_open(mem) == 0) {
        zip_source_seek(mem, 0, SEEK_END);
        out.resize(static_cast<std::size_t>(zip_source_tell(mem)));
        zip_source_seek(mem, 0, SEEK_SET);
        EXPECT_EQ(zip_source_read(mem, out.data(), out.size()), static_cast<zip_int64_t>(out.size()));
        zip_source_close(mem);
    }
    // This releases the extra reference taken by zip_source_keep.
    zip_source_free(mem);
    zip_error_fini(&error);
    return out;
}

// A workbook whose workbook.xml lists `listings` sheets, all the one worksheet `sheet_rows`
// (the rows of its sheetData), with the shared strings `strings`.
std::string xlsx_workbook(const std::vector<std::string>& strings, const std::string& sheet_rows, int listings = 1) {
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
    std::string sheets;
    // Every listing points at rId1, the one worksheet part, so that one sheet is read `listings`
    // times.
    for (int i = 0; i < listings; ++i) {
        sheets += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"rId1\"/>";
    }
    std::string sst = "<sst xmlns=\"" + ns + "\">";
    // Strings are inserted without XML escaping, so callers pass plain words.
    for (const auto& s : strings) sst += "<si><t>" + s + "</t></si>";
    sst += "</sst>";
    return xlsx_bytes({
        {"_rels/.rels", "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel + "\"><sheets>" + sheets + "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
             "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", sst},
        {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + ns + "\"><sheetData>" + sheet_rows + "</sheetData></worksheet>"},
    });
}

// `n` cells of shared string 0, all in one row or one per row.
std::string shared_cells(int n, bool one_row) {
    std::string rows;
    if (one_row) rows += "<row r=\"1\">";
    for (int i = 0; i < n; ++i) {
        if (!one_row) rows += "<row r=\"" + std::to_string(i + 1) + "\">";
        // t="s" with the value 0 refers to shared string 0.
        rows += "<c t=\"s\"><v>0</v></c>";
        if (!one_row) rows += "</row>";
    }
    if (one_row) rows += "</row>";
    return rows;
}

// Text that the clean-up keeps as it is: words of letters and digits.
std::string words(std::size_t bytes) {
    // All characters are ASCII letters, digits and spaces, so the resize to `bytes` always cuts at
    // a character boundary.
    std::string s = "Acetone";
    for (std::size_t i = 0; s.size() < bytes; ++i) s += " w" + std::to_string(i % 100);
    s.resize(bytes);
    return s;
}

// Small workbooks whose shared strings fill thousands of cells, or whose one sheet is listed
// thousands of times, stop at the raw-text bound: the extraction succeeds with the start of the
// text and the truncation marker, in bounded memory.
TEST(SpreadsheetBound, AmplifyingWorkbooksGiveTheCutText) {
    const std::string big = words(1u << 20);      // 1 MiB shared string
    const std::string medium = words(64u << 10);  // 64 KiB
    // XLS: a BIFF8 string holds at most 65,535 characters; a DIMENSIONS record claims the whole
    // 65536 x 256 grid.
    const std::string xls_string = words(65000);
    // The record claims a total of 12,000 and one unique string. The 65,000-character string goes
    // in a single record body of 65,011 bytes, which still fits the 16-bit length.
    const std::string sst = record(0x00FC, le32(12000) + le32(1) + ustr8(xls_string));
    // If the reader sized its grid from this record, it would allocate for the whole sheet.
    const std::string dimensions = record(0x0200, le32(0) + le32(65536) + le16(0) + le16(256) + le16(0));
    std::string xls_row, xls_column;
    // xls_row puts 12,000 cells in row 0, with columns past 255, and xls_column puts 12,000 cells
    // in column 0.
    for (unsigned i = 0; i < 12000; ++i) {
        xls_row += labelsst(0, i, 0);
        xls_column += labelsst(i, 0, 0);
    }
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
        std::string start;  // the text starts so
    };
    // In the "rows" XLS case the text starts with the whole first row, a newline and the second
    // row, so the expected start covers both.
    const Case cases[] = {
        {"1 MiB shared string in 12,000 cells of one row", "row.xlsx", xlsx_workbook({big}, shared_cells(12000, true)),
         big.substr(0, 70000)},
        {"1 MiB shared string in 12,000 rows", "rows.xlsx", xlsx_workbook({big}, shared_cells(12000, false)),
         big.substr(0, 70000)},
        {"one sheet listed 20,000 times", "listed.xlsx", xlsx_workbook({medium}, shared_cells(100, false), 20000),
         medium.substr(0, 70000)},
        {"XLS shared string in 12,000 cells of one row", "row.xls", one_sheet(dimensions + xls_row, sst),
         xls_string.substr(0, 60000)},
        {"XLS shared string in 12,000 rows", "rows.xls", one_sheet(dimensions + xls_column, sst),
         xls_string + "\n" + xls_string.substr(0, 4000)},
    };
    // The raw-text bound is derived from the 80,000-character limit that extract_document_text is
    // given below.
    const std::size_t bound = veltrane::extractor::raw_text_bound(80000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each input stays under 300 KiB, so any large text comes from amplification in the reader
        // and not from the file's size.
        ASSERT_LT(c.bytes.size(), 300u << 10);
        test_util::ScratchDir dir;
        const fs::path p = dir.write(c.file, c.bytes);
        // The reader alone: the raw text stops at the bound.
        in_bounded_child(
            [&](auto check_heap) {
                // With a bound given, spreadsheet_to_text returns text cut to exactly `bound`
                // bytes instead of failing.
                auto raw = spreadsheet_to_text(p.string(), bound);
                ASSERT_TRUE(raw) << raw.error().to_string();
                EXPECT_EQ(raw->size(), bound);
                EXPECT_EQ(raw->substr(0, c.start.size()), c.start);
                check_heap();
            },
            512u << 20);
        // The whole extraction: the clean-up of that raw text stays inside the same limit.
        in_bounded_child(
            [&](auto check_heap) {
                auto text = extract_document_text(p, 80000);
                ASSERT_TRUE(text) << text.error().to_string();
                const std::string_view marker = veltrane::extractor::kTruncationMarker;
                // On failure the message shows the last 40 bytes of the text, or all of it when
                // shorter.
                EXPECT_TRUE(text->ends_with(marker)) << text->substr(text->size() - std::min<std::size_t>(text->size(), 40));
                EXPECT_EQ(text->substr(0, c.start.size()), c.start);
                // The final text is 80,000 characters of content plus the marker's characters.
                EXPECT_EQ(veltrane::unicode::char_count(*text), 80000 + veltrane::unicode::char_count(marker));
                check_heap();
            },
            512u << 20);
    }
}

// A workbook cut by the bound gives the first max_text bytes of its whole text, ending at a
// character boundary; one of exactly max_text bytes is whole.
TEST(SpreadsheetBound, XlsTextCutAtTheBound) {
    test_util::ScratchDir dir;
    // Rows of cells in order, a two-byte and a three-byte character among them, and a long string
    // over CONTINUE records.
    std::string cells;
    // One shared string mixes three-byte characters (U+65E5, U+672C, U+8A9E) with a two-byte é, so
    // that cuts can land inside a multi-byte character.
    const std::string sst = record(0x00FC, le32(1) + le32(1) + ustr16(u"\u65E5\u672C\u8A9E-\u00E9t\u00E9"));
    // 400 rows of four cells give well over 10,000 bytes, which puts the stretch of bounds tested
    // below in the middle of the text.
    for (unsigned r = 0; r < 400; ++r) {
        cells += label(r, 0, "row" + std::to_string(r)) + number(r, 1, r * 1.5) + labelsst(r, 2, 0) +
                 record(0x0204, at(r, 3) + ustr16(u"\u00C5ngstr\u00F6m \u20AC"));
    }
    const fs::path p = dir.write("cut.xls", one_sheet(cells, sst));
    // With no bound given, this is the full text that every cut is compared with.
    auto whole = spreadsheet_to_text(p.string());
    ASSERT_TRUE(whole) << whole.error().to_string();
    ASSERT_GT(whole->size(), 10000u);
    // Bounds at every byte of a stretch that holds separators, line ends and multi-byte characters.
    for (std::size_t bound = 9950; bound <= 10050; ++bound) {
        auto cut = spreadsheet_to_text(p.string(), bound);
        ASSERT_TRUE(cut) << cut.error().to_string();
        // The cut must equal prefix_bytes of the full text at the same bound, whatever character
        // that position falls in.
        EXPECT_EQ(*cut, veltrane::unicode::prefix_bytes(*whole, bound)) << bound;
    }
    auto exact = spreadsheet_to_text(p.string(), whole->size());
    ASSERT_TRUE(exact);
    EXPECT_EQ(*exact, *whole);
    // The full text ends in '\n', so dropping one byte cuts at a character boundary and gives
    // exactly the first size − 1 bytes.
    auto short_by_one = spreadsheet_to_text(p.string(), whole->size() - 1);
    ASSERT_TRUE(short_by_one);
    EXPECT_EQ(*short_by_one, whole->substr(0, whole->size() - 1));
    // Read with an error past the bound, the workbook still fails as before.
    auto failing = xls::read_file(p.string(), 10000);
    ASSERT_FALSE(failing);
    EXPECT_EQ(failing.error(), "the workbook's text exceeds 10000 bytes");
    // Overflow::cut turns the same overflow into text cut at the limit.
    auto cut = xls::read_file(p.string(), 10000, xls::Overflow::cut);
    ASSERT_TRUE(cut) << cut.error();
    EXPECT_EQ(cut->text, veltrane::unicode::prefix_bytes(*whole, 10000));
}

// ---- mutation loop -------------------------------------------------------------------------------

// Seeded mutations of the fixtures' workbook streams and of built workbooks, each read in-process:
// every input must give a text within the limit or an error, never a crash.
TEST(XlsFuzz, MutatedWorkbooks) {
    // The fuzz loop runs in a child capped at 1 GiB.
    in_bounded_child(
        [](auto check_heap) {
            std::vector<std::string> streams;  // bare BIFF streams, mutated and read as they are
            std::vector<std::string> files;    // whole compound files
            // Three strings: "abc"; a rich, extended "xyz" with one run and a 2-byte extension
            // that continues into the CONTINUE as "ab"; and a 16-bit string.
            const std::string sst = record(0x00FC, le32(3) + le32(3) + ustr8("abc") + le16(3) + '\x0C' + le16(1) + le32(2) +
                                                       "xyz" + le32(0)) +
                                    record(0x003C, std::string("ab") + ustr16(u"\u65E5\u672C"));
            // The cells cover each record kind from the cell tests, including MULRK, a
            // shared-formula record and an embedded chart substream, so that mutations hit every
            // parser.
            const std::string cells = number(0, 0, 1.5) + rk(0, 1, 0x3FF80000u) + labelsst(0, 2, 2) + labelsst(1, 0, 1) +
                                      boolerr(1, 1, 1, false) + boolerr(1, 2, 7, true) + formula(2, 0, special_result(0, 0)) +
                                      record(0x04BC, std::string(10, '\0')) + string_rec("formula") +
                                      record(0x00BD, le16(3) + le16(0) + le16(0) + le32(6) + le16(0) + le32(10) + le16(1)) +
                                      bof8(0x0020) + number(9, 9, 9) + kEof + label(4, 4, "label");
            streams.push_back(workbook_stream({{"A", cells}, {"B", label(0, 0, "b"), 1}}, sst + record(0x0042, le16(1200))));
            // The first 60 bytes of `cells` are exactly the NUMBER (18), RK (14) and two LABELSST
            // (14 each) records, so the BIFF5 seed ends on a record boundary.
            streams.push_back(workbook_stream({{"A", record(0x0204, at(0, 0) + le16(3) + "\xE9t\xE9") + cells.substr(0, 60)}},
                                              record(0x0042, le16(932)), true));
            // This is a bare BIFF2 stream of a label, a formula with text and its STRING record.
            streams.push_back(record(0x0009, le16(2) + le16(0x0010)) +
                              record(0x0004, le16(0) + le16(0) + std::string(3, '\0') + "\x02hi") +
                              record(0x0006, le16(1) + le16(0) + std::string(3, '\0') + special_result(0, 0) + "\0\x01\x17") +
                              record(0x0007, "\x02ok") + kEof);
            // Each built stream also becomes a compound file for the rounds that mutate whole
            // files.
            for (const auto& s : streams) files.push_back(compound(s));
            if (fs::is_directory(kFixtures)) {
                for (const auto& e : fs::directory_iterator(kFixtures)) {
                    if (e.path().extension() != ".xls") continue;
                    std::string file = read_binary(e.path());
                    // A fixture whose workbook stream cannot be found is left out of both seed
                    // lists.
                    std::string s = stream_of(file);
                    if (s.empty()) continue;
                    files.push_back(std::move(file));
                    streams.push_back(std::move(s));
                }
            }

            // A fixed seed makes every run mutate the same inputs in the same order.
            std::mt19937 rng(20260101);
            // Returns a uniform value in [0, n − 1]. n is never 0 here, because the built seeds
            // make both lists non-empty.
            auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
            // Applies 1 to 8 edits and leaves the first `keep` bytes untouched. It stops early
            // once the string shrinks to `keep` bytes.
            auto mutate = [&](std::string s, std::size_t keep) {
                const int edits = 1 + static_cast<int>(pick(8));
                for (int e = 0; e < edits && s.size() > keep; ++e) {
                    // pos always lies in [keep, size), so every edit lands past the protected
                    // prefix.
                    std::size_t pos = keep + pick(s.size() - keep);
                    switch (pick(6)) {
                        case 0: s[pos] = static_cast<char>(pick(256)); break;
                        case 1: s[pos] = static_cast<char>(s[pos] ^ (1 << pick(8))); break;
                        case 2: {  // an interesting 16- or 32-bit value
                            static const std::uint32_t v[] = {0, 1, 0x7F, 0xFF, 0x2020, 0x7FFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF};
                            std::string b = pick(2) ? le16(v[pick(10)] & 0xFFFF) : le32(v[pick(10)]);
                            // The value overwrites bytes, clipped at the end of the string, so
                            // this edit never changes the length.
                            s.replace(pos, std::min(b.size(), s.size() - pos), b.substr(0, std::min(b.size(), s.size() - pos)));
                            break;
                        }
                        case 3: s.resize(pos); break;
                        // Copies 1 to 64 bytes from elsewhere in the mutable part, and substr
                        // clips the copy at the end of the string.
                        case 4: s.insert(pos, s.substr(keep + pick(s.size() - keep), 1 + pick(64))); break;
                        // Erases 1 to 16 bytes, fewer if the string ends first.
                        default: s.erase(pos, 1 + pick(16)); break;
                    }
                }
                return s;
            };
            constexpr std::size_t kLimit = 4u << 20;
            std::size_t inputs = 0, read_ok = 0;
            for (int round = 0; round < 25000; ++round) {
                // Every fifth round mutates a whole compound file, and the rest mutate bare
                // streams, which read_memory also accepts.
                const bool whole_file = round % 5 == 0;
                const auto& seeds = whole_file ? files : streams;
                const std::string& seed = seeds[pick(seeds.size())];
                // Large seeds cost more to read: they are taken now and then only.
                if (seed.size() > (256u << 10) && pick(50) != 0) continue;
                // For bare streams, three rounds in four keep the first four bytes, the BOF
                // record's id and length, so the reader gets past its first check.
                const std::string input = mutate(seed, whole_file ? 0 : (pick(4) ? 4 : 0));
                auto wb = read(input, kLimit);
                ++inputs;
                if (wb) {
                    ++read_ok;
                    // Any text that is returned stays within the limit and is either empty or ends
                    // in a newline.
                    ASSERT_LE(wb->text.size(), kLimit);
                    ASSERT_TRUE(wb->text.empty() || wb->text.back() == '\n');
                }
                // The heap is checked every 1,000 inputs, so a leak or a build-up shows while the
                // loop runs.
                if (inputs % 1000 == 0) check_heap();
            }
            // Skipped rounds do not count, so at most 5,000 of the 25,000 rounds may be skipped.
            EXPECT_GE(inputs, 20000u);
            // At least a quarter of the mutated inputs must still read successfully.
            EXPECT_GE(read_ok, inputs / 4);  // most mutations still reach the cell records
        },
        1u << 30);
}

}  // namespace
