#include <freexl.h>
#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "converter/error.hpp"
#include "converter/extractor/office.hpp"
#include "converter/extractor/zip_archive.hpp"

namespace veltrane::extractor {

using converter::ConvertError;

std::string format_cell_number(double v) {
    if (!std::isfinite(v)) return v != v ? "NaN" : (v < 0 ? "-inf" : "inf");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    bool neg = sci.front() == '-';
    if (neg) sci.remove_prefix(1);
    std::size_t e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_pos)) {
        if (c != '.') digits += c;
    }
    int exp = 0;
    std::string_view es = sci.substr(e_pos + 1);
    if (!es.empty() && es.front() == '+') es.remove_prefix(1);
    std::from_chars(es.data(), es.data() + es.size(), exp);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // The value is 0.d1d2... x 10^(exp+1).
    int point = exp + 1;
    std::string out = neg ? "-" : "";
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        out += digits;
        out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(digits, static_cast<std::size_t>(point));
    }
    return out;
}

namespace {

// ---- XLSX / XLSM -------------------------------------------------------------------------------

const char* local_name(const pugi::xml_node& n) {
    const char* name = n.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}
bool is(const pugi::xml_node& n, const char* local) { return std::strcmp(local_name(n), local) == 0; }

pugi::xml_node child(const pugi::xml_node& n, const char* local) {
    for (pugi::xml_node c : n.children()) {
        if (is(c, local)) return c;
    }
    return {};
}

// An attribute by local name ("r:id" and "id" alike).
pugi::xml_attribute attr(const pugi::xml_node& n, const char* local) {
    for (pugi::xml_attribute a : n.attributes()) {
        const char* name = a.name();
        const char* colon = std::strrchr(name, ':');
        if (std::strcmp(colon ? colon + 1 : name, local) == 0) return a;
    }
    return {};
}

// Text of a string item: its <t> pieces, without phonetic runs.
// A direct walk in document order that follows the tree's own links, so it needs neither memory
// nor call depth however deep the item nests; it runs once per string item, where compiling an
// XPath query each time dominated the read.
void append_string_item_text(const pugi::xml_node& si, std::string& out) {
    pugi::xml_node n = si.first_child();
    while (n) {
        bool descend = false;
        if (n.type() == pugi::node_element && !is(n, "rPh")) {
            if (is(n, "t")) out += n.text().get();
            else descend = n.first_child();
        }
        if (descend) {
            n = n.first_child();
            continue;
        }
        while (n != si && !n.next_sibling()) n = n.parent();
        if (n == si) break;
        n = n.next_sibling();
    }
}

std::string string_item_text(const pugi::xml_node& si) {
    std::string out;
    append_string_item_text(si, out);
    return out;
}

struct Rel {
    std::string id, type, target;
};

std::vector<Rel> read_rels(const ZipArchive& zip, const std::string& name) {
    std::vector<Rel> rels;
    auto xml = zip.read(name, 16u << 20);
    if (!xml) return rels;
    pugi::xml_document doc;
    if (!doc.load_buffer(xml->data(), xml->size())) return rels;
    for (pugi::xml_node r : doc.document_element().children()) {
        rels.push_back({r.attribute("Id").value(), r.attribute("Type").value(), r.attribute("Target").value()});
    }
    return rels;
}

std::string dir_of(const std::string& part) {
    std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

std::string rels_of(const std::string& part) {
    std::string dir = dir_of(part);
    return dir + "_rels/" + part.substr(dir.size()) + ".rels";
}

// Column index of a reference such as "AB12" (A is 1), 0 when there is none.
std::uint64_t column_of(const char* ref) {
    std::uint64_t col = 0;
    for (; *ref >= 'A' && *ref <= 'Z'; ++ref) col = col * 26 + static_cast<std::uint64_t>(*ref - 'A' + 1);
    return col;
}

// Appends the text of one cell to `out`.
void append_cell_text(const pugi::xml_node& c, const std::vector<std::string>& shared, std::string& out) {
    const std::string_view type = attr(c, "t").value();
    pugi::xml_node v = child(c, "v");
    const char* vt = v.text().get();
    if (type == "s") {
        char* end = nullptr;
        unsigned long idx = std::strtoul(vt, &end, 10);
        if (end != vt && idx < shared.size()) out += shared[idx];
        return;
    }
    if (type == "inlineStr") return append_string_item_text(child(c, "is"), out);
    if (type == "b") {
        out += std::strcmp(vt, "0") == 0 ? "false" : (*vt ? "true" : "");
        return;
    }
    if (type == "str" || type == "e" || type == "d") {
        out += vt;
        return;
    }
    if (!v) return;
    std::string_view s = vt;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    if (s.empty()) return;
    if (s.front() == '+') s.remove_prefix(1);
    double d = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), d);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(d)) {
        out += vt;
        return;
    }
    out += format_cell_number(d);
}

void append_sheet(const ZipArchive& zip, const std::string& part, const std::vector<std::string>& shared,
                  std::string& out) {
    auto xml = zip.read(part);
    if (!xml) return;  // an unreadable sheet is skipped
    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(xml->data(), xml->size())) return;
    pugi::xml_node data = child(doc.document_element(), "sheetData");
    // Rows and cells normally come in order; they are sorted (stably) only when they don't. Each
    // row's cell texts go into one buffer, so a cell costs no allocation of its own.
    struct Cell {
        std::uint64_t column;
        std::size_t offset, length;
    };
    struct Row {
        std::uint64_t index;
        std::string line;
    };
    std::vector<Row> rows;
    std::vector<Cell> cells;
    std::string texts;
    std::uint64_t next_row = 1;
    for (pugi::xml_node r : data.children()) {
        if (!is(r, "row")) continue;
        std::uint64_t ri = attr(r, "r").as_ullong(0);
        if (ri == 0) ri = next_row;
        next_row = ri + 1;
        cells.clear();
        texts.clear();
        bool in_order = true;
        std::uint64_t next_col = 1;
        for (pugi::xml_node c : r.children()) {
            if (!is(c, "c")) continue;
            std::uint64_t ci = column_of(attr(c, "r").value());
            if (ci == 0) ci = next_col;
            next_col = ci + 1;
            const std::size_t before = texts.size();
            append_cell_text(c, shared, texts);
            if (texts.size() == before) continue;
            if (!cells.empty() && ci < cells.back().column) in_order = false;
            cells.push_back({ci, before, texts.size() - before});
        }
        if (cells.empty()) continue;
        if (!in_order) {
            std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.column < b.column; });
        }
        Row row{ri, {}};
        row.line.reserve(texts.size() + cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i) row.line += '\t';
            row.line.append(texts, cells[i].offset, cells[i].length);
        }
        rows.push_back(std::move(row));
    }
    if (!std::is_sorted(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.index < b.index; })) {
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.index < b.index; });
    }
    for (const auto& row : rows) {
        out += row.line;
        out += '\n';
    }
}

Result<std::string, ConvertError> xlsx_to_text(const std::string& path) {
    auto opened = ZipArchive::open(path);
    if (!opened) return fail(ConvertError::extraction("xlsx open failed: " + opened.error()));
    const ZipArchive& zip = *opened;

    std::string workbook = "xl/workbook.xml";
    for (const auto& r : read_rels(zip, "_rels/.rels")) {
        if (r.type.ends_with("/officeDocument")) {
            if (auto n = resolve_part_name("", r.target)) workbook = *n;
        }
    }
    auto wb_xml = zip.read(workbook, 64u << 20);
    if (!wb_xml) return fail(ConvertError::extraction("xlsx open failed: " + wb_xml.error()));
    pugi::xml_document wb;
    pugi::xml_parse_result parsed = wb.load_buffer(wb_xml->data(), wb_xml->size());
    if (!parsed || !is(wb.document_element(), "workbook")) {
        return fail(ConvertError::extraction("xlsx open failed: XML error in " + workbook + ": " +
                                             (parsed ? std::string("no workbook element") : parsed.description())));
    }

    const std::string base = dir_of(workbook);
    auto rels = read_rels(zip, rels_of(workbook));
    std::vector<std::string> shared;
    for (const auto& r : rels) {
        if (!r.type.ends_with("/sharedStrings")) continue;
        auto name = resolve_part_name(base, r.target);
        if (!name) continue;
        auto sst_xml = zip.read(*name);
        if (!sst_xml) return fail(ConvertError::extraction("xlsx open failed: " + sst_xml.error()));
        pugi::xml_document sst;
        if (!sst.load_buffer_inplace(sst_xml->data(), sst_xml->size())) {
            return fail(ConvertError::extraction("xlsx open failed: XML error in " + *name));
        }
        for (pugi::xml_node si : sst.document_element().children()) {
            if (is(si, "si")) shared.push_back(string_item_text(si));
        }
    }

    std::string out;
    for (pugi::xml_node sheet : child(wb.document_element(), "sheets").children()) {
        if (!is(sheet, "sheet")) continue;
        std::string rid = attr(sheet, "id").value();
        for (const auto& r : rels) {
            if (r.id != rid) continue;
            if (auto name = resolve_part_name(base, r.target)) append_sheet(zip, *name, shared, out);
        }
    }
    return out;
}

// ---- XLS (BIFF) --------------------------------------------------------------------------------

const char* freexl_error_text(int rc) {
    switch (rc) {
        case FREEXL_FILE_NOT_FOUND: return "file does not exist or is not accessible";
        case FREEXL_INSUFFICIENT_MEMORY: return "insufficient memory";
        case FREEXL_INVALID_CFBF_HEADER: return "not a valid compound file (CFBF) header";
        case FREEXL_CFBF_READ_ERROR: return "read error in the compound file";
        case FREEXL_CFBF_SEEK_ERROR: return "seek error in the compound file";
        case FREEXL_CFBF_INVALID_SIGNATURE: return "invalid compound file signature";
        case FREEXL_CFBF_INVALID_SECTOR_SIZE: return "invalid compound file sector size";
        case FREEXL_CFBF_EMPTY_FAT_CHAIN: return "empty FAT chain";
        case FREEXL_CFBF_ILLEGAL_FAT_ENTRY: return "illegal FAT entry";
        case FREEXL_BIFF_INVALID_BOF: return "invalid BIFF BOF record";
        case FREEXL_BIFF_INVALID_SST: return "invalid shared string table";
        case FREEXL_BIFF_ILLEGAL_SST_INDEX: return "illegal shared string index";
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return "no workbook stream found (encrypted or not an XLS file)";
        case FREEXL_INVALID_CHARACTER: return "invalid character in the workbook's text";
        case FREEXL_UNSUPPORTED_CHARSET: return "unsupported charset";
        case FREEXL_INVALID_MINI_STREAM: return "invalid MiniFAT stream";
        case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY: return "illegal MiniFAT entry";
        case FREEXL_CRAFTED_FILE: return "severely corrupted file";
        default: return "unreadable XLS workbook";
    }
}

// Days from 1970-01-01 of a proleptic Gregorian date.
long days_from_civil(long y, unsigned m, unsigned d) {
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// The serial number behind a date, date-time or time text of the reader ("YYYY-MM-DD",
// "YYYY-MM-DD HH:MM:SS", "HH:MM:SS"), in the workbook's date system.
std::optional<double> serial_from_text(const char* text, bool date1904) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    double serial = 0;
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) >= 3 && mo >= 1 && mo <= 12) {
        long days = days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
        if (date1904) {
            serial = static_cast<double>(days - days_from_civil(1904, 1, 1));
        } else {
            // Serial 60 is the 29 February 1900 that the 1900 date system counts.
            long base = days >= days_from_civil(1900, 3, 1) ? days_from_civil(1899, 12, 30)
                                                             : days_from_civil(1899, 12, 31);
            serial = static_cast<double>(days - base);
        }
    } else if (std::sscanf(text, "%d:%d:%d", &h, &mi, &s) == 3) {
        // a time of day alone
    } else {
        return std::nullopt;
    }
    serial += (h * 3600.0 + mi * 60.0 + s) / 86400.0;
    return serial;
}

Result<std::string, ConvertError> xls_to_text(const std::string& path) {
    const void* h = nullptr;
    int rc = freexl_open(path.c_str(), &h);
    if (rc != FREEXL_OK) {
        if (h) freexl_close(h);
        return fail(ConvertError::extraction(std::string("xlsx open failed: ") + freexl_error_text(rc)));
    }
    unsigned int sheets = 0, datemode = FREEXL_BIFF_DATEMODE_1900;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheets);
    freexl_get_info(h, FREEXL_BIFF_DATEMODE, &datemode);
    const bool date1904 = datemode == FREEXL_BIFF_DATEMODE_1904;
    std::string out;
    // Sheets are addressed by a 16-bit index: a count beyond that (a crafted file) must not wrap
    // the loop around forever.
    for (unsigned int i = 0; i < sheets && i <= 0xFFFF; ++i) {
        if (freexl_select_active_worksheet(h, static_cast<unsigned short>(i)) != FREEXL_OK) continue;
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK) continue;
        for (unsigned int r = 0; r < rows; ++r) {
            bool any = false;
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) continue;
                std::string text;
                switch (v.type) {
                    case FREEXL_CELL_INT: text = std::to_string(v.value.int_value); break;
                    case FREEXL_CELL_DOUBLE: text = format_cell_number(v.value.double_value); break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                        if (v.value.text_value) text = v.value.text_value;
                        break;
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME:
                        if (v.value.text_value) {
                            auto serial = serial_from_text(v.value.text_value, date1904);
                            text = serial ? format_cell_number(*serial) : v.value.text_value;
                        }
                        break;
                    default: break;
                }
                if (text.empty()) continue;
                if (any) out += '\t';
                any = true;
                out += text;
            }
            if (any) out += '\n';
        }
    }
    freexl_close(h);
    return out;
}

}  // namespace

Result<std::string, ConvertError> spreadsheet_to_text(const std::string& path) {
    // The workbook's format is recognised by its first bytes: a ZIP container is XLSX/XLSM, an OLE2
    // compound file is XLS.
    char magic[8] = {};
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) {
            return fail(ConvertError::extraction("xlsx open failed: I/O error: " + converter::describe_os_error(errno)));
        }
        std::size_t n = std::fread(magic, 1, sizeof magic, f);
        std::fclose(f);
        if (n < 4) return fail(ConvertError::extraction("xlsx open failed: not an XLS, XLSX or XLSM workbook"));
    }
    if (std::memcmp(magic, "PK", 2) == 0) return xlsx_to_text(path);
    if (std::memcmp(magic, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0) return xls_to_text(path);
    return fail(ConvertError::extraction("xlsx open failed: not an XLS, XLSX or XLSM workbook"));
}

}  // namespace veltrane::extractor
