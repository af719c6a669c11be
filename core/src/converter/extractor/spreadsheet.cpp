#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "converter/error.hpp"
#include "converter/extractor/office.hpp"
#include "converter/extractor/xls.hpp"
#include "converter/extractor/zip_archive.hpp"
#include "util/unicode.hpp"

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

// The shared strings, one after another in one buffer: an item costs its end offset, not a string
// of its own.
struct SharedStrings {
    std::string text;
    std::vector<std::size_t> ends;

    std::string_view item(std::size_t i) const {
        const std::size_t start = i ? ends[i - 1] : 0;
        return std::string_view(text).substr(start, ends[i] - start);
    }
    std::size_t bytes() const { return text.size() + ends.size() * sizeof(std::size_t); }
};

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

// Sheets and shared strings keep a string or run of only blanks (<t xml:space="preserve"> </t>); the
// whitespace between elements is still left out.
constexpr unsigned int kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

bool is_blank(const char* s) {
    for (; *s; ++s) {
        if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') return false;
    }
    return true;
}

// The text of one cell, appended to `out` (a shared string at most `limit` bytes of it).
void append_cell_value(const pugi::xml_node& c, const SharedStrings& shared, std::string& out,
                       std::size_t limit) {
    const std::string_view type = attr(c, "t").value();
    pugi::xml_node v = child(c, "v");
    const char* vt = v.text().get();
    // Only a text value may consist of blanks; any other blank value is no value.
    if (type != "str" && is_blank(vt)) vt = "";
    if (type == "s") {
        char* end = nullptr;
        unsigned long idx = std::strtoul(vt, &end, 10);
        if (end != vt && idx < shared.ends.size()) out.append(shared.item(idx).substr(0, limit));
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

// Appends the text of one cell to `out`, at most `limit` bytes of it. A shared string is copied
// only as far as the limit: one long string in many cells must not be copied whole each time.
void append_cell_text(const pugi::xml_node& c, const SharedStrings& shared, std::string& out,
                      std::size_t limit) {
    const std::size_t start = out.size();
    append_cell_value(c, shared, out, limit);
    if (out.size() - start > limit) out.resize(start + limit);
}

// One byte more than `room`; an unbounded room stays unbounded.
std::size_t one_past(std::size_t room) { return room == SIZE_MAX ? room : room + 1; }

// Appends the sheet's rows to `out`, which stays within `max_text` bytes; false once the text
// reached the bound (the sheet is then read no further, nor is any other). Cells are written
// straight into `out`, so that everything pending counts against the bound as it comes and an
// ordered sheet costs no copy. A sheet that reaches the bound gives the rows and cells read up
// to it, sorted as any other, and the text is cut to max_text bytes at a character boundary;
// where the sheet is in order, that is the start of its whole text.
bool append_sheet(const ZipArchive& zip, const std::string& part, const SharedStrings& shared, std::string& out,
                  std::size_t max_text) {
    auto xml = zip.read(part);
    if (!xml) return true;  // an unreadable sheet is skipped
    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(xml->data(), xml->size(), kParseOptions)) return true;
    pugi::xml_node data = child(doc.document_element(), "sheetData");
    // Rows and cells normally come in order; they are sorted (stably) only when they don't.
    struct Cell {
        std::uint64_t column;
        std::size_t offset, length;  // in `out`
    };
    struct Row {
        std::uint64_t index;
        std::size_t offset, length;  // in `out`, with its line end
    };
    const std::size_t sheet_start = out.size();
    std::vector<Row> rows;
    std::vector<Cell> cells;
    bool rows_in_order = true;
    bool full = false;
    std::uint64_t next_row = 1;
    for (pugi::xml_node r : data.children()) {
        if (!is(r, "row")) continue;
        std::uint64_t ri = attr(r, "r").as_ullong(0);
        if (ri == 0) ri = next_row;
        next_row = ri + 1;
        const std::size_t row_start = out.size();
        cells.clear();
        bool in_order = true;
        std::uint64_t next_col = 1;
        for (pugi::xml_node c : r.children()) {
            if (!is(c, "c")) continue;
            std::uint64_t ci = column_of(attr(c, "r").value());
            if (ci == 0) ci = next_col;
            next_col = ci + 1;
            const std::size_t mark = out.size();
            if (!cells.empty()) out += '\t';
            // `out` holds all that comes before this cell's text (at most max_text bytes: each cell
            // below leaves room for its separator). The text may reach one byte past the bound, so
            // that the final cut falls inside it.
            const std::size_t before = out.size();
            append_cell_text(c, shared, out, one_past(max_text - before));
            const std::size_t length = out.size() - before;
            if (length == 0) {
                out.resize(mark);
                continue;
            }
            if (!cells.empty() && ci < cells.back().column) in_order = false;
            cells.push_back({ci, before, length});
            if (before + length + 1 > max_text) {
                full = true;
                break;
            }
        }
        if (cells.empty()) continue;
        if (!in_order) {
            std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.column < b.column; });
            std::string line;
            line.reserve(out.size() - row_start);
            for (std::size_t i = 0; i < cells.size(); ++i) {
                if (i) line += '\t';
                line.append(out, cells[i].offset, cells[i].length);
            }
            out.resize(row_start);
            out += line;
        }
        out += '\n';
        if (!rows.empty() && ri < rows.back().index) rows_in_order = false;
        rows.push_back({ri, row_start, out.size() - row_start});
        if (full) break;
    }
    if (!rows_in_order) {
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.index < b.index; });
        std::string sorted;
        sorted.reserve(out.size() - sheet_start);
        for (const auto& row : rows) sorted.append(out, row.offset, row.length);
        out.resize(sheet_start);
        out += sorted;
    }
    if (out.size() > max_text) out.resize(unicode::prefix_bytes(out, max_text).size());
    return !full;
}

Result<std::string, ConvertError> xlsx_to_text(const std::string& path, std::size_t max_text) {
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
    SharedStrings shared;
    for (const auto& r : rels) {
        if (!r.type.ends_with("/sharedStrings")) continue;
        // Tables after the first are read while the table is below the part bound, so that
        // relationships naming one part many times cannot grow it past that.
        if (shared.bytes() >= kMaxZipPartBytes) break;
        auto name = resolve_part_name(base, r.target);
        if (!name) continue;
        auto sst_xml = zip.read(*name);
        if (!sst_xml) return fail(ConvertError::extraction("xlsx open failed: " + sst_xml.error()));
        pugi::xml_document sst;
        if (!sst.load_buffer_inplace(sst_xml->data(), sst_xml->size(), kParseOptions)) {
            return fail(ConvertError::extraction("xlsx open failed: XML error in " + *name));
        }
        for (pugi::xml_node si : sst.document_element().children()) {
            if (!is(si, "si")) continue;
            append_string_item_text(si, shared.text);
            shared.ends.push_back(shared.text.size());
        }
    }

    std::string out;
    // A part listed again gives the same text: it is copied from its first reading, not read again.
    std::map<std::string, std::pair<std::size_t, std::size_t>> done;
    for (pugi::xml_node sheet : child(wb.document_element(), "sheets").children()) {
        if (!is(sheet, "sheet")) continue;
        std::string rid = attr(sheet, "id").value();
        for (const auto& r : rels) {
            if (r.id != rid) continue;
            auto name = resolve_part_name(base, r.target);
            if (!name) continue;
            const std::size_t start = out.size();
            bool more = true;
            if (auto it = done.find(*name); it != done.end()) {
                const auto [offset, length] = it->second;
                out.append(out, offset, std::min(length, one_past(max_text - start)));
                if (out.size() > max_text) {
                    out.resize(unicode::prefix_bytes(out, max_text).size());
                    more = false;
                }
            } else {
                more = append_sheet(zip, *name, shared, out, max_text);
                done.emplace(*name, std::pair{start, out.size() - start});
            }
            if (!more) return out;
        }
    }
    return out;
}

}  // namespace

Result<std::string, ConvertError> spreadsheet_to_text(const std::string& path, std::size_t max_text) {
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
    if (std::memcmp(magic, "PK", 2) == 0) return xlsx_to_text(path, max_text);
    if (xls::has_signature(reinterpret_cast<const unsigned char*>(magic), sizeof magic)) return xls::xls_to_text(path, max_text);
    return fail(ConvertError::extraction("xlsx open failed: not an XLS, XLSX or XLSM workbook"));
}

}  // namespace veltrane::extractor
