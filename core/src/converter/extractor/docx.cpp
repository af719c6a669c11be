#include <expat.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "converter/extractor/office.hpp"
#include "converter/extractor/zip_archive.hpp"

namespace veltrane::extractor {

using converter::ConvertError;

namespace {

// Local name of a namespaced element ("w:p" -> "p").
std::string_view local_name(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The local name as an XPath local-name() test reads it: after the first colon.
std::string_view xpath_local_name(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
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

// ---- encoding ---------------------------------------------------------------------------------

enum class Encoding { Utf8, Latin1, Utf16Le, Utf16Be, Utf32 };

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == y;
           });
}

// The encoding of a part as read so far: a byte order mark or the shape of the first "<" decides
// UTF-16 and UTF-32; otherwise UTF-8, unless the declaration names Latin-1. Any other declared
// encoding is read as UTF-8 too.
Encoding guess_encoding(std::string_view s) {
    if (s.size() < 4) return Encoding::Utf8;
    const auto d0 = static_cast<unsigned char>(s[0]), d1 = static_cast<unsigned char>(s[1]),
               d2 = static_cast<unsigned char>(s[2]), d3 = static_cast<unsigned char>(s[3]);
    if ((d0 == 0 && d1 == 0 && d2 == 0xFE && d3 == 0xFF) || (d0 == 0xFF && d1 == 0xFE && d2 == 0 && d3 == 0) ||
        (d0 == 0 && d1 == 0 && d2 == 0 && d3 == 0x3C) || (d0 == 0x3C && d1 == 0 && d2 == 0 && d3 == 0)) {
        return Encoding::Utf32;
    }
    if (d0 == 0xFE && d1 == 0xFF) return Encoding::Utf16Be;
    if (d0 == 0xFF && d1 == 0xFE) return Encoding::Utf16Le;
    if (d0 == 0xEF && d1 == 0xBB && d2 == 0xBF) return Encoding::Utf8;
    if (d0 == 0 && d1 == 0x3C) return Encoding::Utf16Be;
    if (d0 == 0x3C && d1 == 0) return Encoding::Utf16Le;
    if (!s.starts_with("<?xm")) return Encoding::Utf8;
    const std::string_view decl = s.substr(0, std::min(s.find("?>"), s.size()));
    std::size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return Encoding::Utf8;
    at += 8;
    auto skip_blanks = [&] {
        while (at < decl.size() && (decl[at] == ' ' || decl[at] == '\t' || decl[at] == '\r' || decl[at] == '\n')) ++at;
    };
    skip_blanks();
    if (at >= decl.size() || decl[at] != '=') return Encoding::Utf8;
    ++at;
    skip_blanks();
    if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\'')) return Encoding::Utf8;
    const std::size_t end = decl.find(decl[at], at + 1);
    if (end == std::string_view::npos) return Encoding::Utf8;
    const std::string_view name = decl.substr(at + 1, end - at - 1);
    return iequals(name, "iso-8859-1") || iequals(name, "latin1") ? Encoding::Latin1 : Encoding::Utf8;
}

// Length of the well-formed UTF-8 character at p that XML allows, or 0 for a byte that is not
// one (ill-formed UTF-8, a control character, U+FFFE, U+FFFF). NUL counts as allowed: it stays
// an error.
std::size_t allowed_char_length(const unsigned char* p, const unsigned char* end) {
    const unsigned c = p[0];
    if (c < 0x80) return (c >= 0x20 || c == 0 || c == '\t' || c == '\n' || c == '\r') ? 1 : 0;
    auto cont = [&](std::size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return p + i < end && p[i] >= lo && p[i] <= hi;
    };
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2)) return 0;
        if (c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
}

bool all_allowed(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const std::size_t n = allowed_char_length(p, end);
        if (n == 0) return false;
        p += n;
    }
    return true;
}

// A damaged part holds bytes the XML parser refuses but that the text passes on as they are (the
// caller replaces what is not UTF-8). Such a byte in character data travels through the parser as
// a private-use character U+10FF01..U+10FFFF and is turned back into the byte in the text; inside
// markup, where it can never become text, it is read as '_'. A small scanner tells the two apart.
class ByteEscaper {
public:
    explicit ByteEscaper(std::string_view src) : src_(src) {}

    bool done() const { return pos_ >= src_.size(); }

    // Appends the escaped form of the next bytes of the part to out, about `budget` bytes.
    void next(std::string& out, std::size_t budget) {
        const auto* base = reinterpret_cast<const unsigned char*>(src_.data());
        const auto* end = base + src_.size();
        const std::size_t stop = out.size() + budget;
        while (pos_ < src_.size() && out.size() < stop) {
            const unsigned char* p = base + pos_;
            const std::size_t n = allowed_char_length(p, end);
            if (n == 0) {
                if (state_ == State::Content || state_ == State::Cdata) {
                    out += '\xF4';
                    out += '\x8F';
                    out += static_cast<char>(0xBC | (p[0] >> 6));
                    out += static_cast<char>(0x80 | (p[0] & 0x3F));
                } else {
                    out += '_';
                }
                ++pos_;
                continue;
            }
            if (n == 1) scan(*p);
            out.append(src_.data() + pos_, n);
            pos_ += n;
        }
    }

private:
    enum class State { Content, Tag, Comment, Cdata, Pi, Decl };

    bool ahead(std::string_view s) const { return src_.substr(pos_, s.size()) == s; }

    void scan(unsigned char c) {
        switch (state_) {
            case State::Content:
                if (c != '<') return;
                if (ahead("<!--")) {
                    state_ = State::Comment;
                    skip_ = 3;  // "-->" may not reuse the opening dashes
                } else if (ahead("<![CDATA[")) {
                    state_ = State::Cdata;
                    skip_ = 8;
                } else if (ahead("<?")) {
                    state_ = State::Pi;
                    skip_ = 1;
                } else {
                    state_ = ahead("<!") ? State::Decl : State::Tag;
                    quote_ = 0;
                    brackets_ = 0;
                }
                return;
            case State::Tag:
            case State::Decl:
                if (quote_ != 0) {
                    if (c == quote_) quote_ = 0;
                } else if (c == '"' || c == '\'') {
                    quote_ = static_cast<char>(c);
                } else if (state_ == State::Decl && c == '[') {
                    ++brackets_;
                } else if (state_ == State::Decl && c == ']') {
                    if (brackets_ > 0) --brackets_;
                } else if (c == '>' && brackets_ == 0) {
                    state_ = State::Content;
                }
                return;
            case State::Comment:
            case State::Cdata:
            case State::Pi:
                if (skip_ > 0) {
                    --skip_;
                    return;
                }
                // The rest of the closing delimiter holds no '<': content may resume at once.
                if ((state_ == State::Comment && c == '-' && ahead("-->")) ||
                    (state_ == State::Cdata && c == ']' && ahead("]]>")) || (state_ == State::Pi && c == '?' && ahead("?>"))) {
                    state_ = State::Content;
                }
                return;
        }
    }

    std::string_view src_;
    std::size_t pos_ = 0;
    State state_ = State::Content;
    char quote_ = 0;
    int brackets_ = 0;
    int skip_ = 0;
};

// Turns the private-use characters of ByteEscaper back into the bytes they stand for.
std::string unescape_bytes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
        if (b(0) == 0xF4 && i + 3 < s.size() && b(1) == 0x8F && b(2) >= 0xBC && b(2) <= 0xBF && b(3) >= 0x80 &&
            b(3) <= 0xBF && (b(2) != 0xBC || b(3) != 0x80)) {
            out += static_cast<char>(((b(2) & 0x03) << 6) | (b(3) & 0x3F));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// ---- the main document, streamed ----------------------------------------------------------------

// Reads the body of a main document part in one pass, keeping one small frame per open element.
//
// The body's content elements (content controls read as their content) give one block each:
// a paragraph's text or a table's text. Paragraph text is the text of the w:t elements (the first
// text node of each), tabs and breaks, in document order, not looking inside deleted text, field
// instructions, properties and fallback content. A table gives its rows (LF) of cells (TAB); a
// cell's text is the text of every paragraph at any depth inside it, each counted on its own (a
// paragraph nested in another is counted in both), joined by one space.
//
// The paragraphs being collected are "pieces" on a stack; an element that stops the walk (w:t,
// deleted text, ...) stops it for every piece open around it, so the pieces still walking always
// are the top of the stack, from walking_from_ up.
class BodyReader {
public:
    BodyReader(XML_Parser parser, std::size_t max_text, bool escaped, std::size_t unit)
        : parser_(parser), max_text_(max_text), escaped_(escaped), unit_(unit) {
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &BodyReader::on_start, &BodyReader::on_end);
        XML_SetCharacterDataHandler(parser_, &BodyReader::on_chars);
        XML_SetCdataSectionHandler(parser_, &BodyReader::on_cdata_start, &BodyReader::on_cdata_end);
        // Comments, processing instructions and the like end a text node; they reach the
        // default handler whole, without being copied.
        XML_SetDefaultHandler(parser_, &BodyReader::on_other);
        XML_SetSkippedEntityHandler(parser_, &BodyReader::on_skipped_entity);
        XML_SetEntityDeclHandler(parser_, &BodyReader::on_entity_decl);
    }

    bool cut() const { return cut_; }
    bool entity_declared() const { return entity_declared_; }
    std::int64_t entity_offset() const { return entity_offset_; }
    bool has_body() const { return root_is_document_ && body_seen_; }

    // The text, at most max_text bytes, ending on a character boundary.
    std::string take_text() {
        if (!pieces_.empty()) flush_pieces();
        if (out_.size() > max_text_) {
            std::size_t n = max_text_;
            for (int i = 0; i < 3 && n > 0 && (static_cast<unsigned char>(out_[n]) & 0xC0) == 0x80; ++i) --n;
            if ((static_cast<unsigned char>(out_[n]) & 0xC0) == 0x80) n = max_text_;
            out_.resize(n);
        }
        return std::move(out_);
    }

private:
    enum class Kind : std::uint8_t { Ignored, Root, Body, Table, Row, Sdt, SdtContent, Paragraph, Cell, Inner };

    struct Frame {
        Kind kind = Kind::Ignored;
        Kind list = Kind::Ignored;     // Sdt, SdtContent: the list they stand in (Body, Table or Row)
        bool has_child = false;        // a child node was read
        bool content_seen = false;     // Sdt: its first sdtContent was met
        bool blocks = false;           // stops the walk of the pieces open around it
        bool piece = false;            // a paragraph collected as a piece of its own
        bool wants_text = false;       // a w:t whose first text node is still to come
        std::uint32_t saved_from = 0;  // walking_from_ before this element stopped the walk
    };

    static BodyReader& self(void* p) { return *static_cast<BodyReader*>(p); }

    static void XMLCALL on_start(void* p, const XML_Char* name, const XML_Char**) { self(p).start(name); }
    static void XMLCALL on_end(void* p, const XML_Char*) { self(p).end(); }
    static void XMLCALL on_chars(void* p, const XML_Char* s, int len) {
        self(p).chars(std::string_view(s, static_cast<std::size_t>(len)), false);
    }
    static void XMLCALL on_cdata_start(void* p) { self(p).cdata_start(); }
    static void XMLCALL on_cdata_end(void* p) { self(p).cdata_end(); }
    static void XMLCALL on_other(void* p, const XML_Char*, int) {
        BodyReader& r = self(p);
        if (!r.stopped_) r.end_run(false);
    }
    // An entity the parser knows nothing of (allowed when the document type is external) stays
    // as the reference it was written as.
    static void XMLCALL on_skipped_entity(void* p, const XML_Char* name, int is_parameter) {
        if (is_parameter) return;
        std::string ref(1, '&');
        ref.append(name).push_back(';');
        self(p).chars(ref, true);
    }
    // Entity declarations are refused: nothing is ever expanded, whatever the document type says.
    static void XMLCALL on_entity_decl(void* p, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                       const XML_Char*, const XML_Char*, const XML_Char*) {
        BodyReader& r = self(p);
        if (r.stopped_) return;
        r.entity_declared_ = true;
        r.entity_offset_ = XML_GetCurrentByteIndex(r.parser_);
        r.stop();
    }

    void stop() {
        stopped_ = true;
        XML_StopParser(parser_, XML_FALSE);
    }

    void start(const XML_Char* name) {
        if (stopped_) return;
        end_run(false);
        const std::string_view ln = local_name(name);
        Frame f;
        if (frames_.empty()) {
            root_is_document_ = ln == "document";
            f.kind = root_is_document_ ? Kind::Root : Kind::Ignored;
        } else {
            Frame& parent = frames_.back();
            parent.has_child = true;
            switch (parent.kind) {
                case Kind::Ignored:
                    break;
                case Kind::Root:
                    if (ln == "body") {
                        // The last body counts.
                        f.kind = Kind::Body;
                        body_seen_ = true;
                        out_.clear();
                        first_block_ = true;
                    }
                    break;
                case Kind::Body:
                case Kind::Table:
                case Kind::Row:
                    open_listed(f, parent.kind, ln);
                    break;
                case Kind::SdtContent:
                    open_listed(f, parent.list, ln);
                    break;
                case Kind::Sdt:
                    if (ln == "sdtContent" && !parent.content_seen) {
                        parent.content_seen = true;
                        f.kind = Kind::SdtContent;
                        f.list = parent.list;
                    }
                    break;
                case Kind::Paragraph:
                case Kind::Cell:
                case Kind::Inner:
                    open_walked(f, ln, xpath_local_name(name));
                    break;
            }
        }
        frames_.push_back(f);
    }

    // A child of the body, of a table or of a row (or of a content control standing in one).
    void open_listed(Frame& f, Kind list, std::string_view ln) {
        if (ln == "sdt") {
            f.kind = Kind::Sdt;
            f.list = list;
            return;
        }
        switch (list) {
            case Kind::Body:
                if (ln != "p" && ln != "tbl") return;
                if (!first_block_) put_out("\r\n");
                first_block_ = false;
                if (ln == "p") {
                    f.kind = Kind::Paragraph;
                    f.piece = true;
                    in_cell_ = false;
                    pieces_open_.push_back(0);
                } else {
                    f.kind = Kind::Table;
                    first_row_ = true;
                }
                return;
            case Kind::Table:
                if (ln != "tr") return;
                if (!first_row_) put_out("\n");
                first_row_ = false;
                first_cell_ = true;
                f.kind = Kind::Row;
                return;
            case Kind::Row:
                if (ln != "tc") return;
                if (!first_cell_) put_out("\t");
                first_cell_ = false;
                cell_has_text_ = false;
                in_cell_ = true;
                f.kind = Kind::Cell;
                return;
            default:
                return;
        }
    }

    // An element inside a paragraph or a cell.
    void open_walked(Frame& f, std::string_view ln, std::string_view xpath_ln) {
        f.kind = Kind::Inner;
        const std::size_t open = pieces_open_.size();
        if (ln == "t") {
            if (walking_from_ < open) {
                f.wants_text = true;
                block(f);
            }
        } else if (ln == "tab") {
            append_walking(walking_from_, "\t");
        } else if (ln == "br" || ln == "cr") {
            append_walking(walking_from_, "\n");
        } else if (ln == "delText" || ln == "instrText" || ln == "del" || ln == "pPr" || ln == "Fallback" ||
                   ln == "rPr") {
            block(f);
        } else if (xpath_ln == "p" && in_cell_) {
            f.piece = true;
            if (open == 0) {
                head_started_ = false;
                pieces_open_.push_back(0);
            } else {
                pieces_.emplace_back();
                pieces_open_.push_back(static_cast<std::uint32_t>(pieces_.size() - 1));
            }
        }
    }

    void block(Frame& f) {
        f.blocks = true;
        f.saved_from = static_cast<std::uint32_t>(walking_from_);
        walking_from_ = pieces_open_.size();
    }

    void end() {
        if (stopped_) return;
        end_run(true);
        const Frame f = frames_.back();
        frames_.pop_back();
        if (f.blocks) walking_from_ = f.saved_from;
        if (f.piece) {
            pieces_open_.pop_back();
            // The outermost paragraph of a cell is complete: the ones inside it follow it.
            if (pieces_open_.empty() && in_cell_) flush_pieces();
        }
    }

    void cdata_start() {
        if (stopped_) return;
        end_run(false);
        in_cdata_ = true;
    }

    void cdata_end() {
        if (stopped_) return;
        in_cdata_ = false;
        // A CDATA section is a text node of its own, even when empty or blank.
        Frame& top = frames_.back();
        top.has_child = true;
        top.wants_text = false;
    }

    // Character data. Text between two pieces of markup is one text node; a node of blanks only
    // (as written, not through references) counts only when the element's end tag follows it and
    // the element has no child node before it.
    void chars(std::string_view d, bool literal) {
        if (stopped_ || frames_.empty()) return;
        Frame& top = frames_.back();
        if (!top.wants_text) return;
        if (in_cdata_) {
            append_walking(top.saved_from, d);
            return;
        }
        run_seen_ = true;
        if (run_blank_ && (literal || !blank_as_written(d))) run_blank_ = false;
        if (run_blank_) {
            const std::size_t r = room();
            const std::size_t cap = r > SIZE_MAX - 4 ? SIZE_MAX : r + 4;
            if (run_buf_.size() < cap) run_buf_.append(d.substr(0, cap - run_buf_.size()));
            return;
        }
        if (!run_streaming_) {
            run_streaming_ = true;
            if (!run_buf_.empty()) append_walking(top.saved_from, run_buf_);
            run_buf_.clear();
        }
        append_walking(top.saved_from, d);
    }

    bool blank_as_written(std::string_view d) const {
        for (char c : d) {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
        }
        // A reference is one character written as at least four code units ("&#9;").
        return !(d.size() == 1 && static_cast<std::size_t>(XML_GetCurrentByteCount(parser_)) >= 4 * unit_);
    }

    // Markup ends the text node being read; `end_tag` when it is the end tag of its element.
    void end_run(bool end_tag) {
        if (!run_seen_) return;
        run_seen_ = false;
        Frame& top = frames_.back();
        if (run_streaming_) {
            top.has_child = true;
            top.wants_text = false;
        } else if (end_tag && !top.has_child) {
            top.has_child = true;
            top.wants_text = false;
            append_walking(top.saved_from, run_buf_);
        }
        run_buf_.clear();
        run_streaming_ = false;
        run_blank_ = true;
    }

    std::size_t collected() const { return out_.size() + pending_bytes_; }
    std::size_t room() const { return max_text_ > collected() ? max_text_ - collected() : 0; }

    // Appends s, or as much of it as can matter below max_text.
    void put(std::string& dst, std::string_view s) {
        const std::size_t r = room();
        dst.append(s.substr(0, r >= s.size() ? s.size() : r + 4));
    }

    void check_limit() {
        if (!stopped_ && collected() >= max_text_) {
            cut_ = true;
            stop();
        }
    }

    void put_out(std::string_view s) {
        put(out_, s);
        check_limit();
    }

    // Appends text to the pieces walking from `from` up.
    void append_walking(std::size_t from, std::string_view text) {
        if (text.empty() || from >= pieces_open_.size()) return;
        std::string plain;
        if (escaped_ && text.find('\xF4') != std::string_view::npos) {
            plain = unescape_bytes(text);
            text = plain;
        }
        for (std::size_t i = from; i < pieces_open_.size() && !stopped_; ++i) {
            if (i == 0) {
                // The outermost piece goes straight to the text.
                if (in_cell_ && !head_started_) {
                    head_started_ = true;
                    if (cell_has_text_) out_ += ' ';
                    cell_has_text_ = true;
                }
                put(out_, text);
            } else {
                std::string& piece = pieces_[pieces_open_[i]];
                const std::size_t before = piece.size();
                put(piece, text);
                pending_bytes_ += piece.size() - before;
            }
            check_limit();
        }
    }

    // The pieces of a cell held back behind its outermost paragraph, in document order.
    void flush_pieces() {
        for (const std::string& piece : pieces_) {
            if (piece.empty()) continue;
            if (cell_has_text_) out_ += ' ';
            cell_has_text_ = true;
            out_ += piece;
        }
        pieces_.clear();
        pending_bytes_ = 0;
        check_limit();
    }

    XML_Parser parser_;
    std::size_t max_text_;
    bool escaped_;
    std::size_t unit_;  // bytes per code unit of the parsed input

    std::vector<Frame> frames_;
    std::string out_;
    bool root_is_document_ = false;
    bool body_seen_ = false;
    bool first_block_ = true;
    bool first_row_ = true;
    bool first_cell_ = true;

    bool in_cell_ = false;
    bool cell_has_text_ = false;
    bool head_started_ = false;
    std::vector<std::uint32_t> pieces_open_;  // [0]: the outermost, written to out_; others index pieces_
    std::size_t walking_from_ = 0;
    std::vector<std::string> pieces_;
    std::size_t pending_bytes_ = 0;

    bool run_seen_ = false;
    bool run_blank_ = true;
    bool run_streaming_ = false;
    bool in_cdata_ = false;
    std::string run_buf_;

    bool stopped_ = false;
    bool cut_ = false;
    bool entity_declared_ = false;
    std::int64_t entity_offset_ = 0;
};

struct ParserFree {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

}  // namespace

Result<std::string, ConvertError> docx_to_text(const std::string& path, std::size_t max_text) {
    auto zip = ZipArchive::open(path);
    if (!zip) return fail(ConvertError::docx("open failed: " + zip.error()));
    std::string part = main_document_part(*zip);
    auto xml = zip->read(part);
    if (!xml) return fail(ConvertError::docx("open failed: " + xml.error()));

    const Encoding encoding = guess_encoding(*xml);
    if (encoding == Encoding::Utf32) {
        return fail(ConvertError::docx("parse failed: XML error: unsupported encoding (UTF-32) at offset 0"));
    }
    const char* name = encoding == Encoding::Latin1    ? "ISO-8859-1"
                       : encoding == Encoding::Utf16Le ? "UTF-16LE"
                       : encoding == Encoding::Utf16Be ? "UTF-16BE"
                                                       : "UTF-8";
    const bool escaped = encoding == Encoding::Utf8 && !all_allowed(*xml);
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(name));
    if (!parser) return fail(ConvertError::docx("parse failed: XML error: out of memory at offset 0"));
    const bool utf16 = encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be;
    BodyReader reader(parser.get(), max_text, escaped, utf16 ? 2 : 1);

    XML_Status status = XML_STATUS_OK;
    if (!escaped) {
        // One buffer for the whole part: the parser's copy replaces ours, and no token is ever
        // scanned twice.
        const std::size_t size = xml->size();
        void* buf = size > 0 ? XML_GetBuffer(parser.get(), static_cast<int>(size)) : nullptr;
        if (size == 0) {
            status = XML_Parse(parser.get(), "", 0, XML_TRUE);
        } else if (buf == nullptr) {
            status = XML_STATUS_ERROR;
        } else {
            std::memcpy(buf, xml->data(), size);
            std::string().swap(*xml);
            status = XML_ParseBuffer(parser.get(), static_cast<int>(size), XML_TRUE);
        }
    } else {
        ByteEscaper escaper(*xml);
        std::string chunk;
        while (status == XML_STATUS_OK && !escaper.done()) {
            chunk.clear();
            escaper.next(chunk, 16u << 20);
            status = XML_Parse(parser.get(), chunk.data(), static_cast<int>(chunk.size()), XML_FALSE);
        }
        if (status == XML_STATUS_OK) status = XML_Parse(parser.get(), nullptr, 0, XML_TRUE);
    }
    if (reader.cut()) return reader.take_text();
    if (reader.entity_declared()) {
        return fail(ConvertError::docx("parse failed: XML error: entity declarations are not supported at offset " +
                                       std::to_string(reader.entity_offset())));
    }
    if (status != XML_STATUS_OK) {
        const XML_LChar* what = XML_ErrorString(XML_GetErrorCode(parser.get()));
        return fail(ConvertError::docx("parse failed: XML error: " + std::string(what ? what : "out of memory") +
                                       " at offset " + std::to_string(XML_GetCurrentByteIndex(parser.get()))));
    }
    if (!reader.has_body()) {
        return fail(ConvertError::docx("parse failed: XML error: " + part + " holds no document body"));
    }
    return reader.take_text();
}

}  // namespace veltrane::extractor
