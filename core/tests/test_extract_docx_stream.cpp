// The DOCX main document read in one streaming pass: compared with a tree walk over random
// documents, bounded in memory on hostile parts, cut at the text bound, and its errors.
#include <gtest/gtest.h>
#include <zip.h>

#include <pugixml.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "converter/extractor/office.hpp"
#include "bounded_child.hpp"
#include "scratch_dir.hpp"

namespace fs = std::filesystem;
using veltrane::extractor::docx_to_text;

namespace {

using test_util::in_bounded_child;



// Writes an archive at p that holds only word/document.xml, truncating any earlier file so that
// loops can reuse one path. With the last argument 0, libzip does not take ownership of the buffer
// and reads it at zip_close, so document_xml must stay alive until then.
fs::path make_docx(const fs::path& p, const std::string& document_xml) {
    int err = 0;
    zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    zip_source_t* src = zip_source_buffer(z, document_xml.data(), document_xml.size(), 0);
    zip_file_add(z, "word/document.xml", src, ZIP_FL_OVERWRITE);
    EXPECT_EQ(zip_close(z), 0);
    return p;
}

// A part of head + unit * count + tail, produced as the archive is written (never held whole).
struct RepeatedPart {
    std::string head, unit, tail;
    std::size_t count = 0;
    // This is the offset of the next byte to hand to libzip; OPEN resets it so the part can be
    // read again from its start.
    std::size_t pos = 0;
    std::size_t size() const { return head.size() + unit.size() * count + tail.size(); }
};

// Acts as the libzip source callback that produces the part on demand. Each READ fills up to len
// bytes by finding pos in the head, in one repetition of the unit, or in the tail. It copies what
// fits from that piece and loops, so one read may span several pieces. The callback returns the
// number of bytes written, which is 0 once pos reaches size().
zip_int64_t repeated_source(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<RepeatedPart*>(ud);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            s->pos = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            char* out = static_cast<char*>(data);
            std::size_t n = 0;
            const std::size_t body_end = s->head.size() + s->unit.size() * s->count;
            while (n < len && s->pos < s->size()) {
                std::string_view from;
                if (s->pos < s->head.size()) {
                    from = std::string_view(s->head).substr(s->pos);
                } else if (s->pos < body_end) {
                    // For example, with a 10-byte head and the 6-byte unit "<w:p/>", pos 23 gives
                    // (23 - 10) % 6 = 1, so copying resumes at the second byte of the third
                    // repetition.
                    from = std::string_view(s->unit).substr((s->pos - s->head.size()) % s->unit.size());
                } else {
                    from = std::string_view(s->tail).substr(s->pos - body_end);
                }
                // Copies at most the rest of the current piece, so the next pass of the loop
                // locates pos in the following piece.
                const std::size_t k = std::min<std::size_t>(from.size(), len - n);
                std::memcpy(out + n, from.data(), k);
                n += k;
                s->pos += k;
            }
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        // Reports only the uncompressed size, and ZIP_STAT_SIZE marks that field as valid.
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = s->size();
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(*st);
        }
        // No error is ever recorded, so both the libzip code and the system code are zero.
        case ZIP_SOURCE_ERROR: {
            int* e = static_cast<int*>(data);
            e[0] = e[1] = 0;
            return 2 * sizeof(int);
        }
        case ZIP_SOURCE_SUPPORTS:
            // The trailing -1 ends the variadic list of supported commands.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
    }
}

// Works like make_docx but streams the part through repeated_source, so a part of any size is
// written while only the RepeatedPart's strings sit in memory. The part must outlive zip_close,
// because the data is read at that point. Index 0 is the only entry, and deflate at level 1
// shrinks the repetitive body into a small archive.
fs::path make_repeated_docx(const fs::path& p, RepeatedPart& part) {
    int err = 0;
    zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    zip_source_t* src = zip_source_function(z, repeated_source, &part);
    EXPECT_GE(zip_file_add(z, "word/document.xml", src, ZIP_FL_OVERWRITE), 0);
    zip_set_file_compression(z, 0, ZIP_CM_DEFLATE, 1);
    EXPECT_EQ(zip_close(z), 0);
    return p;
}

const std::string W = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
// With kHead and kTail wrapped around them, test bodies only need to supply the content of w:body.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " + W + "><w:body>";
const std::string kTail = "<w:sectPr/></w:body></w:document>";

// ---- the tree walk the reader must agree with -------------------------------------------------

namespace tree {

// Takes the text after the last colon, so a:b:p and w:p both read as p; the namespace itself is
// never checked.
const char* local_name(const pugi::xml_node& n) {
    const char* name = n.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool is(const pugi::xml_node& n, const char* local) { return std::strcmp(local_name(n), local) == 0; }

// Returns the first element child with that local name, or an empty node, which tests false.
pugi::xml_node child(const pugi::xml_node& n, const char* local) {
    for (pugi::xml_node c : n.children()) {
        if (c.type() == pugi::node_element && is(c, local)) return c;
    }
    return {};
}

// Calls f on each element under parent and does not descend into those elements. An sdt is never
// passed to f; instead the walk enters the children of its first sdtContent. When a node has no
// next sibling, the climb rises two levels at a time, from the sdtContent to the sdt, so the walk
// resumes after the sdt. Reaching parent ends the walk.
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
        while (n != parent && !n.next_sibling()) {
            n = n.parent();
            if (n != parent) n = n.parent();
        }
        if (n == parent) break;
        n = n.next_sibling();
    }
}

// Walks p depth-first. A t adds the text of its first text child and is not entered, so markup
// nested inside t is lost. A tab adds a tab, and br or cr adds a newline. Deleted text,
// instruction text, del, properties and Fallback are skipped together with their subtrees. Every
// other element is entered, including a nested p, and non-element nodes add nothing.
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
        // Reaching p means every descendant has been visited.
        if (n == p) break;
        n = n.next_sibling();
    }
}

// Renders every p anywhere under the cell, including one nested in another p or inside del, and
// joins the non-empty results with single spaces. A nested paragraph's text therefore appears
// inside its parent's text and again on its own.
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

// Joins rows with newlines and cells with tabs, finding both through for_each_content_element so
// that rows and cells inside an sdt count. A table nested in a cell gets no such structure: its
// paragraphs reach the outer cell only through cell_text, joined by spaces.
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

// The text, or nothing when the part does not parse or holds no body.
std::optional<std::string> text_of(std::string xml) {
    pugi::xml_document doc;
    // The in-place parse writes into xml, which is why it is taken by value.
    // parse_ws_pcdata_single keeps a whitespace-only text node when it is an element's only child,
    // so <w:t> </w:t> yields a space.
    if (!doc.load_buffer_inplace(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single)) {
        return std::nullopt;
    }
    pugi::xml_node root = doc.document_element();
    pugi::xml_node body;
    // When the root has several body children, the last one wins.
    for (pugi::xml_node c : root.children()) {
        if (is(c, "body")) body = c;
    }
    // Only the local names are compared, so an unprefixed document root is accepted and w:other is
    // rejected.
    if (!is(root, "document") || !body) return std::nullopt;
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
        // Blocks are joined by CRLF, with nothing before the first block or after the last.
        // Elements other than p and tbl add neither a block nor a separator.
        if (!first) out += "\r\n";
        first = false;
        out += block;
    });
    return out;
}

}  // namespace tree

// ---- random documents -----------------------------------------------------------------------

class DocumentGenerator {
public:
    // The same seed gives the same sequence of documents, so a failing document index can be
    // reproduced.
    explicit DocumentGenerator(std::uint32_t seed) : rng_(seed) {}

    // The root is sometimes misnamed or unprefixed, and there are sometimes zero or two bodies.
    // This means rejection and the last-body rule are compared as well as text.
    std::string document() {
        std::string xml;
        if (pick(3) != 0) xml += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
        if (pick(8) == 0) xml += "<!-- lead -->\n";
        const std::string root = pick(12) == 0 ? "w:other" : pick(10) == 0 ? "document" : "w:document";
        xml += "<" + root + " " + W + ">" + blank();
        const int bodies = pick(12) == 0 ? 0 : pick(8) == 0 ? 2 : 1;
        for (int b = 0; b < bodies; ++b) {
            if (pick(4) == 0) xml += element("background", 2) + blank();
            const std::string body = name("body");
            xml += "<" + body + ">" + children("body", 0) + "</" + body + ">" + blank();
        }
        xml += "</" + root + ">";
        if (pick(4) == 0) xml += "\n<!-- trail -->\n";
        return xml;
    }

private:
    // Returns a value in [0, n); n must be positive.
    int pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }

    template <std::size_t N>
    const char* one_of(const char* const (&options)[N]) {
        return options[pick(static_cast<int>(N))];
    }

    std::string name(const std::string& local) {
        // Half of the choices are w:. The others are an empty prefix, other single prefixes and a
        // two-colon prefix, and local_name reduces all of them to local.
        static const char* const prefixes[] = {"w:", "w:", "w:", "w:", "", "x:", "a:b:", "w14:"};
        return one_of(prefixes) + local;
    }

    std::string blank() {
        static const char* const blanks[] = {"", "", "", " ", "\n  ", "\r\n    ", "\t", "\n"};
        return one_of(blanks);
    }

    // Builds zero to three pieces drawn from entities, character references, CDATA, comments,
    // processing instructions and raw > or ]. This way the two readers must agree on decoding and
    // on which node types count.
    std::string text_piece() {
        static const char* const pieces[] = {
            "Acetone", "a", "67-64-1", " ", "  ", "\t", "\n", "\r\n", "\r", "\xC3\xA9", "\xE4\xB8\xAD",
            "\xF0\x9F\x98\x80", "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#32;", "&#x9;", "&#10;", "&#13;",
            "&#xE9;", "<![CDATA[ c&d ]]>", "<![CDATA[]]>", "<![CDATA[  ]]>", "<!-- note -->", "<?pi data?>", "x y",
            ">", "]", "'\""};
        std::string s;
        const int n = pick(4);
        for (int i = 0; i < n; ++i) s += one_of(pieces);
        return s;
    }

    // The names a child of `parent` most often has, so that the structures that matter come up.
    std::string child_name(const std::string& parent) {
        static const char* const any[] = {"p", "r", "t", "tab", "br", "cr", "sdt", "sdtContent", "sdtPr", "tbl",
                                          "tr", "tc", "del", "ins", "delText", "instrText", "rPr", "pPr", "Fallback",
                                          "AlternateContent", "hyperlink", "bookmarkStart", "fldSimple", "body",
                                          "document", "unknown", "tblPr", "smartTag"};
        // One pick in three ignores the parent, which produces misplaced structures such as a body
        // inside a run.
        if (pick(3) == 0) return one_of(any);
        if (parent == "body" || parent == "tc" || parent == "sdtContent") {
            static const char* const o[] = {"p", "p", "p", "tbl", "sdt", "bookmarkStart", "customXml"};
            return one_of(o);
        }
        if (parent == "tbl") {
            static const char* const o[] = {"tr", "tr", "tr", "sdt", "tblPr", "tblGrid"};
            return one_of(o);
        }
        if (parent == "tr") {
            static const char* const o[] = {"tc", "tc", "tc", "sdt", "trPr"};
            return one_of(o);
        }
        if (parent == "sdt") {
            static const char* const o[] = {"sdtContent", "sdtContent", "sdtPr", "sdtEndPr"};
            return one_of(o);
        }
        if (parent == "p" || parent == "hyperlink" || parent == "ins" || parent == "del") {
            static const char* const o[] = {"r", "r", "r", "pPr", "hyperlink", "sdt", "ins", "del", "p", "fldSimple"};
            return one_of(o);
        }
        if (parent == "r") {
            static const char* const o[] = {"t", "t", "t", "tab", "br", "cr", "rPr", "delText", "instrText",
                                            "AlternateContent", "t"};
            return one_of(o);
        }
        if (parent == "AlternateContent") {
            static const char* const o[] = {"Choice", "Fallback"};
            return one_of(o);
        }
        return one_of(any);
    }

    // Nesting stops past depth 7. Depths 0 and 1 get up to 5 children and deeper levels up to 3,
    // each optionally followed by loose text and blanks.
    std::string children(const std::string& parent, int depth) {
        std::string s = blank();
        const int n = depth > 7 ? 0 : pick(depth < 2 ? 6 : 4);
        for (int i = 0; i < n; ++i) {
            s += element(child_name(parent), depth + 1);
            if (pick(6) == 0) s += text_piece();
            s += blank();
        }
        return s;
    }

    // Attributes are chosen before the one-in-five self-closing case. Text-like elements get text
    // pieces and sometimes a nested r or p, so the readers must also agree on markup inside t.
    std::string element(const std::string& local, int depth) {
        const std::string n = name(local);
        std::string attrs;
        if (local == "t" && pick(2) == 0) attrs += " xml:space=\"preserve\"";
        if (pick(6) == 0) attrs += " w:val=\"v&amp;&#10;\"";
        if (pick(5) == 0) return "<" + n + attrs + "/>";
        std::string content;
        if (local == "t" || local == "delText" || local == "instrText") {
            content = text_piece();
            if (pick(5) == 0) content += element(pick(2) ? "r" : "p", depth + 1) + text_piece();
        } else {
            content = children(local, depth);
        }
        return "<" + n + attrs + ">" + content + "</" + n + ">";
    }

    std::mt19937 rng_;
};

// ---- tests ----------------------------------------------------------------------------------

TEST(DocxStream, SameTextAsTreeWalkOnRandomDocuments) {
    test_util::ScratchDir dir;
    DocumentGenerator gen(20240611);
    int with_text = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string xml = gen.document();
        // Where the tree walk rejects the part, docx_to_text must fail as well; otherwise the two
        // texts must match byte for byte.
        const auto expected = tree::text_of(xml);
        fs::path p = make_docx(dir.path / "random.docx", xml);
        auto got = docx_to_text(p.string());
        if (!expected) {
            EXPECT_FALSE(got) << "document " << i << ":\n" << xml;
            continue;
        }
        ASSERT_TRUE(got) << "document " << i << ": " << got.error().to_string() << "\n" << xml;
        ASSERT_EQ(*got, *expected) << "document " << i << ":\n" << xml;
        // This counts documents that yield text, for the check after the loop.
        if (!expected->empty()) ++with_text;
    }
    // The documents exercise text, not just empty structure.
    EXPECT_GT(with_text, 1000);
}

// Cases the random documents may rarely reach: blanks around markup in a text run, CDATA, a
// paragraph nested in a cell's paragraph, names with two colons, several bodies.
TEST(DocxStream, SameTextAsTreeWalkOnEdgeCases) {
    // The expected text still comes from the tree walk. The second-body case, for example, depends
    // on the last body winning, and the sdt case on only the first sdtContent counting.
    const std::string cases[] = {
        "<w:p><w:r><w:t> </w:t><w:t> <w:x/></w:t><w:t><w:x/> </w:t><w:t> <!--c--> </w:t><w:t>a<!--c-->b</w:t></w:r></w:p>",
        "<w:p><w:r><w:t>  <![CDATA[ x ]]></w:t><w:t><![CDATA[]]>y</w:t><w:t>&#32;<w:x/>z</w:t><w:t> \r\n </w:t></w:r></w:p>",
        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>outer</w:t></w:r><w:p><w:r><w:t>inner</w:t></w:r></w:p><w:r><w:t>tail</w:t>"
        "</w:r></w:p><w:del><w:p><w:r><w:t>deleted para</w:t></w:r></w:p></w:del></w:tc></w:tr></w:tbl>",
        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a<w:p><w:r><w:t>in t</w:t></w:r></w:p></w:t></w:r></w:p></w:tc></w:tr></w:tbl>",
        "<w:tbl><w:tr><w:tc><a:b:p><w:t>two colons</w:t></a:b:p><b:p><w:t>one</w:t></b:p></w:tc></w:tr></w:tbl>"
        "<a:b:p><w:t>body</w:t></a:b:p>",
        "<w:p><w:t>first body</w:t></w:p></w:body><w:body><w:p><w:t>second body</w:t></w:p>",
        "<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc><w:p><w:t>n1</w:t></w:p></w:tc><w:tc><w:p><w:t>n2</w:t></w:p></w:tc>"
        "</w:tr></w:tbl><w:p><w:t>after</w:t></w:p></w:tc></w:tr></w:tbl>",
        "<w:sdt><w:sdtContent/><w:sdtContent><w:p><w:t>second content</w:t></w:p></w:sdtContent></w:sdt>"
        "<w:sdt><w:sdtContent> </w:sdtContent></w:sdt><w:p><w:t>x</w:t></w:p>",
    };
    test_util::ScratchDir dir;
    for (const auto& body : cases) {
        const std::string xml = kHead + body + kTail;
        const auto expected = tree::text_of(xml);
        ASSERT_TRUE(expected) << body;
        auto got = docx_to_text(make_docx(dir.path / "edge.docx", xml).string());
        ASSERT_TRUE(got) << got.error().to_string();
        EXPECT_EQ(*got, *expected) << body;
    }
}

// 20 million empty paragraphs make a part of about 120 MB: read in bounded memory, one empty
// block each.
TEST(DocxStream, MillionsOfEmptyParagraphsInBoundedMemory) {
    // The lambda runs under in_bounded_child with 512u << 20 as its second argument, and
    // check_heap is called after the whole read.
    in_bounded_child(
        [](auto check_heap) {
            test_util::ScratchDir dir;
            constexpr std::size_t kParagraphs = 20'000'000;
            // Each <w:p/> is 6 bytes, which makes a part of about 120 MB, while deflate keeps the
            // archive under 1 MiB.
            RepeatedPart part{kHead, "<w:p/>", kTail, kParagraphs};
            fs::path p = make_repeated_docx(dir.path / "empty.docx", part);
            EXPECT_LT(fs::file_size(p), 1u << 20);
            auto raw = docx_to_text(p.string());
            ASSERT_TRUE(raw) << raw.error().to_string();
            // Empty paragraphs leave only the separators: 20,000,000 blocks have 19,999,999 CRLF
            // pairs of 2 bytes each.
            ASSERT_EQ(raw->size(), 2 * (kParagraphs - 1));
            bool pairs = true;
            for (std::size_t i = 0; i < raw->size() && pairs; i += 2) pairs = (*raw)[i] == '\r' && (*raw)[i + 1] == '\n';
            EXPECT_TRUE(pairs);
            check_heap();
        },
        512u << 20);
}

// The text stops at max_text bytes, on a character boundary, and nothing after is read: a
// damaged end past the bound goes unnoticed.
TEST(DocxStream, TextStopsAtTheBound) {
    test_util::ScratchDir dir;
    // Each paragraph holds 1000 two-byte characters, so paragraph k starts at byte 2002 * k, after
    // k CRLF separators.
    std::string e_acute;
    for (int i = 0; i < 1000; ++i) e_acute += "\xC3\xA9";
    std::string body;
    for (int i = 0; i < 50; ++i) body += "<w:p><w:r><w:t>" + e_acute + "</w:t></w:r></w:p>";
    const std::string full = *tree::text_of(kHead + body + kTail);
    const struct {
        std::size_t max_text;
        std::size_t expected;
    } bounds[] = {{1001, 1000}, {4001, 4000}, {2001, 2001}, {2003, 2002}, {2004, 2004}, {0, 0}, {1, 0}};
    // The broken tail is malformed, but it lies far beyond every bound, so both endings must give
    // the same text.
    for (const std::string& tail : {kTail, std::string("<w:p><w:r><w:t>broken</w:p>")}) {
        fs::path p = make_docx(dir.path / "long.docx", kHead + body + tail);
        for (const auto& b : bounds) {
            auto raw = docx_to_text(p.string(), b.max_text);
            ASSERT_TRUE(raw) << b.max_text << ": " << raw.error().to_string();
            EXPECT_EQ(raw->size(), b.expected) << b.max_text;
            EXPECT_TRUE(*raw == full.substr(0, b.expected)) << b.max_text;
        }
    }
    // Table cells and separators count too.
    std::string cells;
    for (int i = 0; i < 100; ++i) cells += "<w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc>";
    const std::string table = "<w:tbl><w:tr>" + cells + "</w:tr></w:tbl>";
    fs::path t = make_docx(dir.path / "table.docx", kHead + table + "<w:p><w:r><w:t>unclosed" + kTail);
    // With a bound of 23, four cells each followed by a tab make 20 bytes, leaving 3 bytes of the
    // fifth cell. The unclosed paragraph after the table is never reached.
    auto raw = docx_to_text(t.string(), 23);
    ASSERT_TRUE(raw) << raw.error().to_string();
    EXPECT_EQ(*raw, "cell\tcell\tcell\tcell\tcel");
}

// Malformed parts must fail with the parser's message, which names an offset. Well-formed parts
// whose root is not document, or which have no body element, must fail with the no-body message.
TEST(DocxStream, Errors) {
    const struct {
        std::string xml;
        std::string message;  // the whole message, or its start when it ends with a blank
    } cases[] = {
        {"", "DOCX error: parse failed: XML error: "},
        {"<w:document " + W + "><w:body>", "DOCX error: parse failed: XML error: "},
        {"<w:document " + W + "><w:body></w:document>", "DOCX error: parse failed: XML error: "},
        {"<w:document " + W + "><w:body><w:p><w:t>a</w:r></w:p></w:body></w:document>",
         "DOCX error: parse failed: XML error: "},
        {"<w:document " + W + "/>", "DOCX error: parse failed: XML error: word/document.xml holds no document body"},
        {"<w:document " + W + "><w:bodyx/></w:document>",
         "DOCX error: parse failed: XML error: word/document.xml holds no document body"},
        {"<w:settings " + W + "><w:body><w:p/></w:body></w:settings>",
         "DOCX error: parse failed: XML error: word/document.xml holds no document body"},
        {"<w:settings><w:body><w:p>", "DOCX error: parse failed: XML error: "},
        // Entities declared by the document type are refused, so none is ever expanded.
        {"<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><w:document " + W +
             "><w:body><w:p><w:t>&b;</w:t></w:p></w:body></w:document>",
         "DOCX error: parse failed: XML error: entity declarations are not supported at offset "},
        {"<!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><w:document " + W +
             "><w:body><w:p><w:t>&x;</w:t></w:p></w:body></w:document>",
         "DOCX error: parse failed: XML error: entity declarations are not supported at offset "},
    };
    test_util::ScratchDir dir;
    for (const auto& c : cases) {
        auto r = docx_to_text(make_docx(dir.path / "bad.docx", c.xml).string());
        // The streamed *r is only evaluated when the assertion fails, which is exactly when r
        // holds a value.
        ASSERT_FALSE(r) << c.xml << " gave " << *r;
        const std::string msg = r.error().to_string();
        // A message ending in a blank is only a prefix, because the parser's text and offset
        // follow it.
        if (c.message.ends_with(" ")) {
            EXPECT_EQ(msg.rfind(c.message, 0), 0u) << c.xml << " gave " << msg;
            EXPECT_NE(msg.find(" at offset "), std::string::npos) << msg;
        } else {
            EXPECT_EQ(msg, c.message) << c.xml;
        }
    }
}

}  // namespace
