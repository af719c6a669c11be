#include <pugixml.hpp>

#include <cstring>

#include "converter/extractor/office.hpp"
#include "converter/extractor/zip_archive.hpp"

namespace veltrane::extractor {

using converter::ConvertError;

namespace {

// Local name of a namespaced element ("w:p" -> "p").
const char* local_name(const pugi::xml_node& n) {
    const char* name = n.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool is(const pugi::xml_node& n, const char* local) { return std::strcmp(local_name(n), local) == 0; }

pugi::xml_node child(const pugi::xml_node& n, const char* local) {
    for (pugi::xml_node c : n.children()) {
        if (c.type() == pugi::node_element && is(c, local)) return c;
    }
    return {};
}

// Calls f on every element child of `parent` in document order, reading a content control
// (w:sdt) as its w:sdtContent in its place, nested controls included. Follows the tree's own
// links, so any nesting depth costs neither memory nor call depth.
template <class F>
void for_each_content_element(const pugi::xml_node& parent, F&& f) {
    pugi::xml_node n = parent.first_child();
    while (n) {
        if (n.type() == pugi::node_element) {
            if (!is(n, "sdt")) {
                f(n);
            } else if (pugi::xml_node inner = child(n, "sdtContent").first_child()) {
                n = inner;
                continue;
            }
        }
        // Every level below `parent` is an sdtContent inside an sdt: climbing goes back to the sdt.
        while (n != parent && !n.next_sibling()) {
            n = n.parent();
            if (n != parent) n = n.parent();
        }
        if (n == parent) break;
        n = n.next_sibling();
    }
}

// The text pieces of a paragraph in document order: text runs at any depth (hyperlinks, fields,
// insertions), tabs and breaks. Deleted text and field instructions are not text. Iterative, so a
// deeply nested paragraph cannot overflow the stack.
void append_paragraph_text(const pugi::xml_node& p, std::string& out) {
    pugi::xml_node n = p.first_child();
    while (n && n != p) {
        bool descend = true;
        if (n.type() == pugi::node_element) {
            if (is(n, "t")) {
                out += n.text().get();
                descend = false;
            } else if (is(n, "tab")) {
                out += '\t';
            } else if (is(n, "br") || is(n, "cr")) {
                out += '\n';
            } else if (is(n, "delText") || is(n, "instrText") || is(n, "del") || is(n, "pPr") || is(n, "Fallback") ||
                       is(n, "rPr")) {
                descend = false;
            }
        } else {
            descend = false;
        }
        if (descend && n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n != p && !n.next_sibling()) n = n.parent();
        if (n == p) break;
        n = n.next_sibling();
    }
}

// Text of every paragraph inside a cell (nested tables included), joined by one space.
std::string cell_text(const pugi::xml_node& tc) {
    std::string out;
    for (pugi::xpath_node xn : tc.select_nodes(".//*[local-name()='p']")) {
        std::string piece;
        append_paragraph_text(xn.node(), piece);
        if (piece.empty()) continue;
        if (!out.empty()) out += ' ';
        out += piece;
    }
    return out;
}

std::string table_text(const pugi::xml_node& tbl) {
    std::string out;
    bool first_row = true;
    for_each_content_element(tbl, [&](const pugi::xml_node& tr) {
        if (!is(tr, "tr")) return;
        if (!first_row) out += '\n';
        first_row = false;
        bool first_cell = true;
        for_each_content_element(tr, [&](const pugi::xml_node& tc) {
            if (!is(tc, "tc")) return;
            if (!first_cell) out += '\t';
            first_cell = false;
            out += cell_text(tc);
        });
    });
    return out;
}

std::string main_document_part(const ZipArchive& zip) {
    auto rels = zip.read("_rels/.rels", 1u << 20);
    if (rels) {
        pugi::xml_document doc;
        if (doc.load_buffer(rels->data(), rels->size())) {
            for (pugi::xml_node r : doc.document_element().children()) {
                std::string type = r.attribute("Type").value();
                if (type.size() >= 15 && type.ends_with("/officeDocument")) {
                    if (auto name = resolve_part_name("", r.attribute("Target").value())) return *name;
                }
            }
        }
    }
    return "word/document.xml";
}

}  // namespace

Result<std::string, ConvertError> docx_to_text(const std::string& path, [[maybe_unused]] std::size_t max_text) {
    auto zip = ZipArchive::open(path);
    if (!zip) return fail(ConvertError::docx("open failed: " + zip.error()));
    std::string part = main_document_part(*zip);
    auto xml = zip->read(part);
    if (!xml) return fail(ConvertError::docx("open failed: " + xml.error()));
    pugi::xml_document doc;
    // A text piece of only blanks (<w:t xml:space="preserve"> </w:t>) is text; whitespace between
    // elements (indentation) still is not, and the walks read text only from w:t anyway.
    pugi::xml_parse_result parsed =
        doc.load_buffer_inplace(xml->data(), xml->size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!parsed) {
        return fail(ConvertError::docx("parse failed: XML error: " + std::string(parsed.description()) +
                                       " at offset " + std::to_string(parsed.offset)));
    }
    pugi::xml_node root = doc.document_element();
    pugi::xml_node body;
    for (pugi::xml_node c : root.children()) {
        if (is(c, "body")) body = c;
    }
    if (!is(root, "document") || !body) {
        return fail(ConvertError::docx("parse failed: XML error: " + part + " holds no document body"));
    }
    std::string out;
    bool first = true;
    for_each_content_element(body, [&](const pugi::xml_node& el) {
        std::string block;
        if (is(el, "p")) {
            append_paragraph_text(el, block);
        } else if (is(el, "tbl")) {
            block = table_text(el);
        } else {
            return;
        }
        if (!first) out += "\r\n";
        first = false;
        out += block;
    });
    return out;
}

}  // namespace veltrane::extractor
