#include "converter/extractor/html.hpp"

#include <gumbo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "converter/extractor/utf8.hpp"

namespace veltrane::extractor {

namespace {

// A selector of element names: a comma-separated list of type selectors, which is all the
// extraction needs ("tr", "td, th", "body").
class TagSelector {
public:
    explicit TagSelector(std::string_view text) {
        std::size_t pos = 0;
        while (pos <= text.size()) {
            std::size_t comma = text.find(',', pos);
            if (comma == std::string_view::npos) comma = text.size();
            std::string_view part = text.substr(pos, comma - pos);
            while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
            while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
            if (part.empty()) throw std::logic_error("static CSS selector is valid");
            std::string name;
            for (char c : part) {
                if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
                    throw std::logic_error("static CSS selector is valid");
                }
                name += c;
            }
            GumboTag tag = gumbo_tag_enum(name.c_str());
            if (tag == GUMBO_TAG_UNKNOWN) throw std::logic_error("static CSS selector is valid");
            tags_.push_back(tag);
            pos = comma + 1;
        }
    }
    bool matches(const GumboNode* n) const {
        if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) return false;
        for (GumboTag t : tags_) {
            if (n->v.element.tag == t) return true;
        }
        return false;
    }

private:
    std::vector<GumboTag> tags_;
};

struct Selectors {
    TagSelector tr{"tr"};
    TagSelector cell{"td, th"};
    TagSelector body{"body"};
};

// Built together on the first use in the process, then only read.
const Selectors& selectors() {
    static const Selectors s;
    return s;
}

enum class Class { Skipped, Block, Table, Inline };

Class class_of(const GumboNode* n) {
    switch (n->v.element.tag) {
        case GUMBO_TAG_NAV: case GUMBO_TAG_STYLE: case GUMBO_TAG_SCRIPT: case GUMBO_TAG_HEADER:
        case GUMBO_TAG_FOOTER: case GUMBO_TAG_NOSCRIPT:
            return Class::Skipped;
        case GUMBO_TAG_P: case GUMBO_TAG_LI: case GUMBO_TAG_DT: case GUMBO_TAG_DD: case GUMBO_TAG_H1:
        case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4: case GUMBO_TAG_H5: case GUMBO_TAG_H6:
        case GUMBO_TAG_BR: case GUMBO_TAG_HR: case GUMBO_TAG_DIV: case GUMBO_TAG_PRE:
        case GUMBO_TAG_SECTION: case GUMBO_TAG_ARTICLE: case GUMBO_TAG_BLOCKQUOTE:
            return Class::Block;
        case GUMBO_TAG_TABLE:
            return Class::Table;
        default:
            return Class::Inline;
    }
}

bool is_element(const GumboNode* n) { return n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE; }
bool is_text(const GumboNode* n) {
    return n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_CDATA || n->type == GUMBO_NODE_WHITESPACE;
}

const GumboVector* children_of(const GumboNode* n) {
    if (n->type == GUMBO_NODE_DOCUMENT) return &n->v.document.children;
    if (is_element(n)) return &n->v.element.children;
    return nullptr;
}

void ensure_line_break(std::string& out) {
    if (out.empty() || out.back() != '\n') out += '\n';
}

// What the walk does after visiting a node.
enum class Walk { Descend, Skip, Stop };

// Calls f on every descendant of root in document order, without recursion; f decides whether
// the walk enters the node, passes over it, or ends.
template <class F>
bool walk_descendants(const GumboNode* root, F f) {
    struct Frame {
        const GumboVector* kids;
        unsigned i;
    };
    std::vector<Frame> stack;
    if (const GumboVector* k = children_of(root)) stack.push_back({k, 0});
    while (!stack.empty()) {
        Frame& fr = stack.back();
        if (fr.i >= fr.kids->length) {
            stack.pop_back();
            continue;
        }
        const GumboNode* n = static_cast<const GumboNode*>(fr.kids->data[fr.i++]);
        const Walk w = f(n);
        if (w == Walk::Stop) return false;
        if (w == Walk::Descend) {
            if (const GumboVector* k = children_of(n)) stack.push_back({k, 0});
        }
    }
    return true;
}

// The text written for one page may not grow past this: rows take the cells nested in them and
// cells the text nested in them, so tables nested n deep repeat each text about n^2 times. An
// ordinary page stays far below the bound; a hostile one is cut there instead of filling memory.
struct TextBudget {
    std::size_t limit;
    bool spent(const std::string& out) const { return out.size() > limit; }
};

// A set of nodes: open addressing in a power-of-two table, so that marking the nodes of a large
// table costs no allocation per node.
class NodeSet {
public:
    // True when n was not in the set before.
    bool insert(const GumboNode* n) {
        if (2 * (size_ + 1) > slots_.size()) grow();
        const GumboNode*& slot = slots_[slot_of(slots_, n)];
        if (slot == n) return false;
        slot = n;
        ++size_;
        return true;
    }
    bool contains(const GumboNode* n) const { return !slots_.empty() && slots_[slot_of(slots_, n)] == n; }

private:
    // The slot that holds n, or the empty one where it would go.
    static std::size_t slot_of(const std::vector<const GumboNode*>& slots, const GumboNode* n) {
        const std::size_t mask = slots.size() - 1;
        // Fibonacci hashing spreads the aligned addresses over the table.
        std::size_t i = ((reinterpret_cast<std::uintptr_t>(n) * 0x9E3779B97F4A7C15ull) >> 20) & mask;
        while (slots[i] != nullptr && slots[i] != n) i = (i + 1) & mask;
        return i;
    }
    void grow() {
        std::vector<const GumboNode*> bigger(slots_.empty() ? 64 : 2 * slots_.size(), nullptr);
        for (const GumboNode* n : slots_) {
            if (n != nullptr) bigger[slot_of(bigger, n)] = n;
        }
        slots_.swap(bigger);
    }

    std::vector<const GumboNode*> slots_;
    std::size_t size_ = 0;
};

// The elements under a table whose subtree holds some non-blank text: the row and cell walks
// pass over everything else, so their cost follows the text they write.
NodeSet nodes_with_text(const GumboNode* table) {
    NodeSet with_text;
    walk_descendants(table, [&](const GumboNode* n) {
        if (is_text(n) && !unicode::trim(n->v.text.text).empty()) {
            for (const GumboNode* p = n->parent; p != nullptr && p != table; p = p->parent) {
                if (!with_text.insert(p)) break;  // its ancestors are marked already
            }
        }
        return Walk::Descend;
    });
    return with_text;
}

// The row lines of a table: every row at any depth, its cells at any depth; the text nodes of a
// cell are trimmed and joined by one space; blank cells are dropped. False once the budget is
// spent.
bool table_to_text(const GumboNode* table, std::string& out, const TextBudget& budget) {
    const Selectors& sel = selectors();
    const auto with_text = nodes_with_text(table);
    auto relevant = [&](const GumboNode* n) { return is_text(n) || with_text.contains(n); };
    return walk_descendants(table, [&](const GumboNode* row) {
        if (!relevant(row)) return Walk::Skip;
        if (!sel.tr.matches(row)) return Walk::Descend;
        std::vector<std::string> cells;
        std::size_t size = out.size();
        const bool whole = walk_descendants(row, [&](const GumboNode* cell) {
            if (!relevant(cell)) return Walk::Skip;
            if (!sel.cell.matches(cell)) return Walk::Descend;
            std::string text;
            walk_descendants(cell, [&](const GumboNode* t) {
                if (!relevant(t)) return Walk::Skip;
                if (!is_text(t)) return Walk::Descend;
                std::string_view piece = unicode::trim(t->v.text.text);
                if (piece.empty()) return Walk::Skip;
                if (!text.empty()) text += ' ';
                text.append(piece);
                return size + text.size() > budget.limit ? Walk::Stop : Walk::Skip;
            });
            if (!text.empty()) {
                size += text.size() + 1;
                cells.push_back(std::move(text));
            }
            return size > budget.limit ? Walk::Stop : Walk::Descend;
        });
        if (cells.empty()) return whole ? Walk::Descend : Walk::Stop;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i) out += '\t';
            out += cells[i];
        }
        out += '\n';
        return whole && !budget.spent(out) ? Walk::Descend : Walk::Stop;
    });
}

// The walk of one element and everything under it, with an explicit stack so that deep pages
// cannot overflow the thread's stack.
void html_node_to_text(const GumboNode* root, std::string& out, const TextBudget& budget) {
    struct Frame {
        const GumboNode* el;
        unsigned i;
        bool block;
    };
    std::vector<Frame> stack;
    bool stopped = false;
    auto enter = [&](const GumboNode* el) {
        Class c = class_of(el);
        if (c == Class::Skipped) return;
        if (c == Class::Table) {
            if (!table_to_text(el, out, budget)) stopped = true;
            return;
        }
        bool block = c == Class::Block;
        if (block) ensure_line_break(out);
        stack.push_back({el, 0, block});
    };
    enter(root);
    while (!stack.empty() && !stopped && !budget.spent(out)) {
        Frame& fr = stack.back();
        const GumboVector& kids = fr.el->v.element.children;
        if (fr.i >= kids.length) {
            if (fr.block) ensure_line_break(out);
            stack.pop_back();
            continue;
        }
        const GumboNode* n = static_cast<const GumboNode*>(kids.data[fr.i++]);
        if (is_text(n)) {
            std::string_view t = unicode::trim(n->v.text.text);
            if (!t.empty()) {
                out.append(t);
                out += ' ';
            }
        } else if (is_element(n)) {
            enter(n);
        }
    }
}

// ---- nesting bound ------------------------------------------------------------------------------

// The tree builder looks through the whole stack of open elements for most tags, so a page nested
// n levels deep costs about n^2 steps: one megabyte of nested div elements takes half a minute.
// Like browsers, which stop nesting at a fixed depth, the parser is handed at most kMaxNesting
// open elements: a start tag that would open an element deeper than that is left out together
// with its end tag, and its content stays in the deepest element kept. The depth is followed by
// a light scan of the tags that knows the elements which close others implicitly, so ordinary
// pages (unclosed p, li, td, tr, option) never come near the bound and are parsed unchanged.
constexpr std::size_t kMaxNesting = 512;

struct OpenElement {
    GumboTag tag;
    std::string name;         // lower-case, only for tags the parser does not know
    std::uint32_t specials;   // special elements open up to and including this one
    std::uint32_t scopes;     // elements that bound a scope, likewise
};

bool tag_in(GumboTag t, std::initializer_list<GumboTag> set) {
    for (GumboTag s : set) {
        if (s == t) return true;
    }
    return false;
}

// A set of tags looked up by index: the scan asks about every tag of the page.
class TagSet {
public:
    constexpr TagSet(std::initializer_list<GumboTag> tags) {
        for (GumboTag t : tags) in_[t] = true;
    }
    constexpr bool contains(GumboTag t) const { return t >= 0 && t <= GUMBO_TAG_LAST && in_[t]; }

private:
    bool in_[GUMBO_TAG_LAST + 1] = {};
};

bool is_void_tag(GumboTag t) {
    static constexpr TagSet kTags{GUMBO_TAG_AREA, GUMBO_TAG_BASE, GUMBO_TAG_BR, GUMBO_TAG_COL, GUMBO_TAG_EMBED, GUMBO_TAG_HR,
                                  GUMBO_TAG_IMG, GUMBO_TAG_IMAGE, GUMBO_TAG_INPUT, GUMBO_TAG_KEYGEN, GUMBO_TAG_LINK,
                                  GUMBO_TAG_META, GUMBO_TAG_PARAM, GUMBO_TAG_SOURCE, GUMBO_TAG_TRACK, GUMBO_TAG_WBR,
                                  GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_FRAME, GUMBO_TAG_MENUITEM};
    return kTags.contains(t);
}

// Elements whose content is text up to their own end tag.
bool is_raw_text_tag(GumboTag t) {
    static constexpr TagSet kTags{GUMBO_TAG_SCRIPT, GUMBO_TAG_STYLE, GUMBO_TAG_TEXTAREA, GUMBO_TAG_TITLE, GUMBO_TAG_XMP,
                                  GUMBO_TAG_IFRAME, GUMBO_TAG_NOEMBED, GUMBO_TAG_NOFRAMES};
    return kTags.contains(t);
}

// Start tags that close an open p element.
bool closes_p(GumboTag t) {
    static constexpr TagSet kTags{GUMBO_TAG_ADDRESS, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE, GUMBO_TAG_BLOCKQUOTE,
                                  GUMBO_TAG_CENTER, GUMBO_TAG_DETAILS, GUMBO_TAG_DIR, GUMBO_TAG_DIV, GUMBO_TAG_DL,
                                  GUMBO_TAG_FIELDSET, GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE, GUMBO_TAG_FOOTER,
                                  GUMBO_TAG_FORM, GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5,
                                  GUMBO_TAG_H6, GUMBO_TAG_HEADER, GUMBO_TAG_HGROUP, GUMBO_TAG_MAIN, GUMBO_TAG_MENU,
                                  GUMBO_TAG_NAV, GUMBO_TAG_OL, GUMBO_TAG_P, GUMBO_TAG_PRE, GUMBO_TAG_LISTING,
                                  GUMBO_TAG_SECTION, GUMBO_TAG_SUMMARY, GUMBO_TAG_TABLE, GUMBO_TAG_UL, GUMBO_TAG_LI,
                                  GUMBO_TAG_DD, GUMBO_TAG_DT};
    return kTags.contains(t);
}

// The elements the tree builder treats as special: they stop the search for an li, dd or dt
// element to close, and they are the furthest block that makes an a or nobr element stay open.
bool is_special(GumboTag t) {
    static constexpr TagSet kTags{GUMBO_TAG_ADDRESS, GUMBO_TAG_APPLET, GUMBO_TAG_AREA, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE,
                                  GUMBO_TAG_BASE, GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_BODY,
                                  GUMBO_TAG_BR, GUMBO_TAG_BUTTON, GUMBO_TAG_CAPTION, GUMBO_TAG_CENTER, GUMBO_TAG_COL,
                                  GUMBO_TAG_COLGROUP, GUMBO_TAG_DD, GUMBO_TAG_DETAILS, GUMBO_TAG_DIR, GUMBO_TAG_DIV, GUMBO_TAG_DL,
                                  GUMBO_TAG_DT, GUMBO_TAG_EMBED, GUMBO_TAG_FIELDSET, GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE,
                                  GUMBO_TAG_FOOTER, GUMBO_TAG_FORM, GUMBO_TAG_FRAME, GUMBO_TAG_FRAMESET, GUMBO_TAG_H1,
                                  GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6, GUMBO_TAG_HEAD,
                                  GUMBO_TAG_HEADER, GUMBO_TAG_HGROUP, GUMBO_TAG_HR, GUMBO_TAG_HTML, GUMBO_TAG_IFRAME,
                                  GUMBO_TAG_IMG, GUMBO_TAG_INPUT, GUMBO_TAG_ISINDEX, GUMBO_TAG_KEYGEN, GUMBO_TAG_LI,
                                  GUMBO_TAG_LINK, GUMBO_TAG_LISTING, GUMBO_TAG_MAIN, GUMBO_TAG_MARQUEE, GUMBO_TAG_MENU,
                                  GUMBO_TAG_MENUITEM, GUMBO_TAG_META, GUMBO_TAG_NAV, GUMBO_TAG_NOEMBED, GUMBO_TAG_NOFRAMES,
                                  GUMBO_TAG_NOSCRIPT, GUMBO_TAG_OBJECT, GUMBO_TAG_OL, GUMBO_TAG_P, GUMBO_TAG_PARAM,
                                  GUMBO_TAG_PLAINTEXT, GUMBO_TAG_PRE, GUMBO_TAG_SCRIPT, GUMBO_TAG_SECTION, GUMBO_TAG_SELECT,
                                  GUMBO_TAG_SOURCE, GUMBO_TAG_STYLE, GUMBO_TAG_SUMMARY, GUMBO_TAG_TABLE, GUMBO_TAG_TBODY,
                                  GUMBO_TAG_TD, GUMBO_TAG_TEMPLATE, GUMBO_TAG_TEXTAREA, GUMBO_TAG_TFOOT, GUMBO_TAG_TH,
                                  GUMBO_TAG_THEAD, GUMBO_TAG_TITLE, GUMBO_TAG_TR, GUMBO_TAG_TRACK, GUMBO_TAG_UL, GUMBO_TAG_WBR,
                                  GUMBO_TAG_XMP, GUMBO_TAG_MI, GUMBO_TAG_MO, GUMBO_TAG_MN, GUMBO_TAG_MS, GUMBO_TAG_MTEXT,
                                  GUMBO_TAG_ANNOTATION_XML, GUMBO_TAG_FOREIGNOBJECT, GUMBO_TAG_DESC};
    return kTags.contains(t);
}

bool is_heading(GumboTag t) {
    static constexpr TagSet kTags{GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6};
    return kTags.contains(t);
}

bool ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char ascii_lower_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool tag_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The tokenizer checks each attribute of a tag against all the earlier ones: a tag with many
// attributes costs the square of their number. Attributes hold no text; the parser is handed at
// most this many per tag.
constexpr std::size_t kMaxAttributes = 64;

struct TagExtent {
    std::size_t end;  // just past the '>' that ends the tag, or the end of the text
    // Where the attribute after the last one kept begins, or npos when the tag has no more.
    std::size_t attributes_cut = std::string_view::npos;
    bool closed = false;        // a '>' ends the tag
    bool self_closing = false;  // the '>' follows a "/" the tokenizer reads as self-closing
};

// The extent of the tag starting at lt. Quotes count only where the tokenizer reads an attribute
// value, that is after the "=" that follows an attribute name; an "=" that begins an attribute
// name starts no value.
TagExtent scan_tag(std::string_view html, std::size_t lt) {
    enum class State { Name, BeforeAttribute, Attribute, AfterAttribute, BeforeValue, Unquoted };
    State state = State::Name;
    TagExtent tag{html.size()};
    std::size_t attributes = 0;
    bool after_slash = false;
    // An attribute begins at i. The name of an end tag is read as one here (the scan starts at
    // its "/"); it is no attribute.
    const auto attribute_at = [&](std::size_t i) {
        if (i == lt + 2 && html[lt + 1] == '/') return;
        if (++attributes == kMaxAttributes + 1) tag.attributes_cut = i;
    };
    std::size_t i = lt + 1;
    while (i < html.size()) {
        const char c = html[i];
        if (state == State::BeforeValue && (c == '"' || c == '\'')) {
            const std::size_t close = html.find(c, i + 1);
            if (close == std::string_view::npos) return tag;
            i = close + 1;
            state = State::BeforeAttribute;
            after_slash = false;
            continue;
        }
        if (c == '>') {
            tag.end = i + 1;
            tag.closed = true;
            tag.self_closing = after_slash;
            return tag;
        }
        after_slash = c == '/' && state != State::BeforeValue && state != State::Unquoted;
        switch (state) {
            case State::Name:
                if (tag_space(c) || c == '/') state = State::BeforeAttribute;
                break;
            case State::BeforeAttribute:
                if (!tag_space(c) && c != '/') {
                    state = State::Attribute;  // "=" here is part of the name
                    attribute_at(i);
                }
                break;
            case State::Attribute:
                if (c == '=') state = State::BeforeValue;
                else if (tag_space(c)) state = State::AfterAttribute;
                else if (c == '/') state = State::BeforeAttribute;
                break;
            case State::AfterAttribute:
                if (c == '=') state = State::BeforeValue;
                else if (c == '/') state = State::BeforeAttribute;
                else if (!tag_space(c)) {
                    state = State::Attribute;
                    attribute_at(i);
                }
                break;
            case State::BeforeValue:
                if (!tag_space(c)) state = State::Unquoted;
                break;
            case State::Unquoted:
                if (tag_space(c)) state = State::BeforeAttribute;
                break;
        }
        ++i;
    }
    return tag;
}

// The end of a construct that the tokenizer reads as a bogus comment ("<!x", "<?x", "</ x") or a
// doctype: the first '>', quoted or not.
std::size_t bogus_end(std::string_view html, std::size_t lt) {
    const std::size_t gt = html.find('>', lt + 1);
    return gt == std::string_view::npos ? html.size() : gt + 1;
}

// The end of a comment begun by "<!--" at lt: "<!-->" and "<!--->" are whole comments, and
// "--!>" closes a comment as "-->" does. Nothing (npos) when the comment runs to the end.
std::size_t comment_end(std::string_view html, std::size_t lt) {
    const std::size_t body = lt + 4;
    if (html.compare(body, 1, ">") == 0) return body + 1;
    if (html.compare(body, 2, "->") == 0) return body + 2;
    for (std::size_t i = html.find("--", body); i != std::string_view::npos; i = html.find("--", i + 1)) {
        if (html.compare(i + 2, 1, ">") == 0) return i + 3;
        if (html.compare(i + 2, 2, "!>") == 0) return i + 4;
    }
    return std::string_view::npos;
}

// The position of the end tag "</name" that closes raw text begun at from, or the end of the text.
std::size_t raw_text_end(std::string_view html, std::size_t from, std::string_view name) {
    std::size_t i = from;
    while ((i = html.find("</", i)) != std::string_view::npos) {
        std::size_t k = 0;
        while (k < name.size() && i + 2 + k < html.size() && ascii_lower_char(html[i + 2 + k]) == name[k]) ++k;
        std::size_t after = i + 2 + k;
        if (k == name.size() && (after == html.size() || tag_space(html[after]) || html[after] == '/' || html[after] == '>')) {
            return i;
        }
        i += 2;
    }
    return html.size();
}

// The elements that bound the scope in which the tree builder looks for an open element.
bool bounds_scope(GumboTag t) {
    return tag_in(t, {GUMBO_TAG_APPLET, GUMBO_TAG_CAPTION, GUMBO_TAG_HTML, GUMBO_TAG_TABLE, GUMBO_TAG_TD,
                      GUMBO_TAG_TH, GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT, GUMBO_TAG_TEMPLATE, GUMBO_TAG_MI,
                      GUMBO_TAG_MO, GUMBO_TAG_MN, GUMBO_TAG_MS, GUMBO_TAG_MTEXT, GUMBO_TAG_ANNOTATION_XML,
                      GUMBO_TAG_FOREIGNOBJECT, GUMBO_TAG_DESC, GUMBO_TAG_TITLE});
}

// The open elements of the scan, with a count per tag so that a tag whose element is not open
// costs no walk through the stack.
class OpenElements {
public:
    // Elements whose low-water mark is followed: the latest a and the latest nobr.
    static constexpr std::size_t kWatches = 2;

    OpenElements() : count_(GUMBO_TAG_LAST + 1, 0) {}
    std::size_t size() const { return open_.size(); }
    bool any(GumboTag t) const { return count_[t] > 0; }
    std::size_t foreign() const { return count_[GUMBO_TAG_SVG] + count_[GUMBO_TAG_MATH]; }
    GumboTag top() const { return open_.empty() ? GUMBO_TAG_LAST : open_.back().tag; }
    void push(GumboTag t, std::string name) {
        ++count_[t];
        const std::uint32_t specials = (open_.empty() ? 0 : open_.back().specials) + (is_special(t) ? 1 : 0);
        const std::uint32_t scopes = (open_.empty() ? 0 : open_.back().scopes) + (bounds_scope(t) ? 1 : 0);
        open_.push_back({t, std::move(name), specials, scopes});
    }
    // Closes open[k] and everything above it.
    void pop_to(std::size_t k) {
        for (std::size_t j = k; j < open_.size(); ++j) --count_[open_[j].tag];
        open_.resize(k);
        for (std::size_t& w : low_) w = std::min(w, k);
    }
    // Starts following the element on top: from now on every element open at a position from
    // low(w) upwards was opened after it (or is the element itself).
    void watch_top(std::size_t w) { low_[w] = open_.size() - 1; }
    std::size_t low(std::size_t w) const { return low_[w]; }
    // The special and the scope-bounding elements open at positions from k upwards.
    std::uint32_t specials_from(std::size_t k) const { return specials_at(open_.size()) - specials_at(k); }
    std::uint32_t scopes_from(std::size_t k) const { return scopes_at(open_.size()) - scopes_at(k); }
    // Closes the nearest open element of the targets, unless a boundary comes first.
    void close_nearest(std::initializer_list<GumboTag> targets, std::initializer_list<GumboTag> boundaries) {
        close_nearest_unless(targets, [&](GumboTag t) { return tag_in(t, boundaries); });
    }
    template <class Boundary>
    void close_nearest_unless(std::initializer_list<GumboTag> targets, Boundary boundary) {
        bool open_target = false;
        for (GumboTag t : targets) open_target = open_target || any(t);
        if (!open_target) return;
        for (std::size_t k = open_.size(); k-- > 0;) {
            if (tag_in(open_[k].tag, targets)) {
                pop_to(k);
                return;
            }
            if (boundary(open_[k].tag)) return;
        }
    }
    // An end tag: closes the nearest open element of its name, if there is one.
    void close(GumboTag t, const std::string& name) {
        if (!any(t)) return;
        for (std::size_t k = open_.size(); k-- > 0;) {
            if (open_[k].tag == t && (t != GUMBO_TAG_UNKNOWN || open_[k].name == name)) {
                pop_to(k);
                return;
            }
        }
    }

private:
    std::uint32_t specials_at(std::size_t k) const { return k == 0 ? 0 : open_[std::min(k, open_.size()) - 1].specials; }
    std::uint32_t scopes_at(std::size_t k) const { return k == 0 ? 0 : open_[std::min(k, open_.size()) - 1].scopes; }

    std::vector<OpenElement> open_;
    std::vector<std::uint32_t> count_;
    std::size_t low_[kWatches] = {0, 0};
};

// The HTML with the start and end tags beyond the nesting bound replaced by empty comments and
// the attributes beyond kMaxAttributes of each tag left out, or nothing when the page stays within
// both bounds. A tag splits the text around it into two text nodes, and so does a comment: the
// text keeps the one space after each text node.
// Formatting elements (b, i, a, font, ...) left open stay on the tree builder's list of active
// formatting elements, and every new block reopens all of them: a page of unclosed b elements
// with different attributes costs the square of their number. At most this many are kept open at
// once; a further formatting start tag is left out with its end tag (they carry no text).
constexpr std::uint32_t kMaxOpenFormatting = 32;

bool is_formatting_tag(GumboTag t) {
    static constexpr TagSet kTags{GUMBO_TAG_A, GUMBO_TAG_B, GUMBO_TAG_BIG, GUMBO_TAG_CODE, GUMBO_TAG_EM, GUMBO_TAG_FONT,
                                  GUMBO_TAG_I, GUMBO_TAG_NOBR, GUMBO_TAG_S, GUMBO_TAG_SMALL, GUMBO_TAG_STRIKE,
                                  GUMBO_TAG_STRONG, GUMBO_TAG_TT, GUMBO_TAG_U};
    return kTags.contains(t);
}

// A new a start tag makes the tree builder run the adoption agency on the a before it and drop
// that one from the list of active formatting elements; a nobr start tag does the same with a nobr
// in scope. Anchors in a row (<a name=x/> is an open a: the slash means nothing there) so keep one
// formatting element open, not one each. The scan takes the earlier one as dropped only where that
// surely happens: fewer than 8 special elements opened after it are still open (the adoption
// agency gives up after 8 of them and leaves a copy on the list), and no element opened after it
// that bounds the scope (a cell, caption, object, table, ...) is still open, so no marker on the
// list hides the earlier one and a nobr is still in scope.
constexpr std::uint32_t kAdoptionAgencyRounds = 8;

std::optional<std::string> bound_nesting(std::string_view html) {
    OpenElements open;
    std::vector<std::pair<std::size_t, std::size_t>> cut;  // byte ranges of the tags left out
    // Byte ranges of the attributes left out, each with the text that closes its tag.
    struct AttributesCut {
        std::size_t from, to;
        std::string_view close;
    };
    std::vector<AttributesCut> attributes_cut;
    // Start tags left out whose end tag has not come yet: by tag, and by name for unknown tags.
    std::vector<std::uint32_t> left_out(GUMBO_TAG_LAST + 1, 0);
    std::unordered_map<std::string, std::uint32_t> left_out_unknown;
    // Formatting elements started and not yet ended by their own end tag, by tag and in all.
    std::vector<std::uint32_t> formatting_open(GUMBO_TAG_LAST + 1, 0);
    std::uint32_t formatting_total = 0;
    // Whether the latest a, and the latest nobr, is counted and not ended since.
    bool latest_counted[OpenElements::kWatches] = {false, false};
    const auto scope = {GUMBO_TAG_TABLE,   GUMBO_TAG_TD,     GUMBO_TAG_TH,       GUMBO_TAG_CAPTION,
                        GUMBO_TAG_BUTTON,  GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT,  GUMBO_TAG_APPLET,
                        GUMBO_TAG_TEMPLATE, GUMBO_TAG_MI,     GUMBO_TAG_MO,      GUMBO_TAG_MN,
                        GUMBO_TAG_MS,      GUMBO_TAG_MTEXT,  GUMBO_TAG_ANNOTATION_XML, GUMBO_TAG_FOREIGNOBJECT,
                        GUMBO_TAG_DESC,    GUMBO_TAG_TITLE};

    std::size_t i = 0;
    while ((i = html.find('<', i)) != std::string_view::npos) {
        const std::size_t lt = i;
        if (html.compare(lt, 4, "<!--") == 0) {
            const std::size_t end = comment_end(html, lt);
            if (end == std::string_view::npos) break;
            i = end;
            continue;
        }
        if (open.foreign() > 0 && html.compare(lt, 9, "<![CDATA[") == 0) {
            const std::size_t end = html.find("]]>", lt + 9);
            if (end == std::string_view::npos) break;
            i = end + 3;
            continue;
        }
        if (lt + 1 >= html.size()) break;
        const char next = html[lt + 1];
        const bool is_end = next == '/';
        if (next == '!' || next == '?' || (is_end && (lt + 2 >= html.size() || !ascii_alpha(html[lt + 2])))) {
            i = bogus_end(html, lt);
            continue;
        }
        if (!is_end && !ascii_alpha(next)) {
            i = lt + 1;
            continue;
        }
        const std::size_t name_start = lt + (is_end ? 2 : 1);
        std::size_t name_end = name_start;
        while (name_end < html.size() && !tag_space(html[name_end]) && html[name_end] != '/' && html[name_end] != '>') {
            ++name_end;
        }
        const std::string_view raw_name = html.substr(name_start, name_end - name_start);
        const GumboTag tag = gumbo_tagn_enum(raw_name.data(), static_cast<unsigned>(raw_name.size()));
        std::string name;  // kept only for tags the parser does not know
        if (tag == GUMBO_TAG_UNKNOWN) {
            name.assign(raw_name);
            for (char& c : name) c = ascii_lower_char(c);
        }
        const TagExtent extent = scan_tag(html, lt);
        const std::size_t end = extent.end;
        i = end;
        if (extent.attributes_cut != std::string_view::npos) {
            // The tag keeps its first attributes and its close; one that runs to the end of the
            // text stays unclosed (the tokenizer drops it there).
            // A "/" kept before a plain close is set apart from it, so the tag does not become
            // self-closing.
            std::string_view close;
            if (extent.closed) close = extent.self_closing ? "/>" : (html[extent.attributes_cut - 1] == '/' ? " >" : ">");
            attributes_cut.push_back({extent.attributes_cut, end, close});
        }
        if (tag_in(tag, {GUMBO_TAG_HTML, GUMBO_TAG_HEAD, GUMBO_TAG_BODY, GUMBO_TAG_FRAMESET})) continue;

        if (is_end) {
            if (tag != GUMBO_TAG_UNKNOWN && left_out[tag] > 0) {
                --left_out[tag];
                cut.emplace_back(lt, end);
                continue;
            }
            if (tag == GUMBO_TAG_UNKNOWN) {
                auto dropped = left_out_unknown.find(name);
                if (dropped != left_out_unknown.end()) {
                    if (--dropped->second == 0) left_out_unknown.erase(dropped);
                    cut.emplace_back(lt, end);
                    continue;
                }
            }
            if (tag != GUMBO_TAG_UNKNOWN && formatting_open[tag] > 0) {
                --formatting_open[tag];
                --formatting_total;
            }
            if (tag == GUMBO_TAG_A) latest_counted[0] = false;
            if (tag == GUMBO_TAG_NOBR) latest_counted[1] = false;
            open.close(tag, name);
            continue;
        }

        if (tag == GUMBO_TAG_PLAINTEXT) break;  // the rest of the page is text
        if (is_raw_text_tag(tag) && open.foreign() == 0) {
            // Raw text nests nothing; its element is never left out, so its text never shows.
            i = raw_text_end(html, end, gumbo_normalized_tagname(tag));
            continue;
        }
        const bool self_closing = end >= 2 && html[end - 1] == '>' && html[end - 2] == '/';
        if (is_void_tag(tag) || (self_closing && open.foreign() > 0)) continue;

        // The scan must never count fewer open elements than the tree builder keeps, or the bound
        // stops holding: an element is closed here only where the tree builder surely closes it.
        const bool table_part = tag_in(tag, {GUMBO_TAG_TD, GUMBO_TAG_TH, GUMBO_TAG_TR, GUMBO_TAG_TBODY,
                                             GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT, GUMBO_TAG_CAPTION, GUMBO_TAG_COLGROUP});
        if (table_part && !open.any(GUMBO_TAG_TABLE) && !open.any(GUMBO_TAG_TEMPLATE)) continue;  // ignored there

        const bool formatting = open.foreign() == 0 && is_formatting_tag(tag);
        const std::size_t watch = tag == GUMBO_TAG_A ? 0 : 1;
        const bool replaces = formatting && (tag == GUMBO_TAG_A || tag == GUMBO_TAG_NOBR) && formatting_open[tag] > 0 &&
                              latest_counted[watch] && open.specials_from(open.low(watch)) < kAdoptionAgencyRounds &&
                              open.scopes_from(open.low(watch)) == 0;
        const bool over_formatting =
            formatting && formatting_total - (replaces ? 1 : 0) >= kMaxOpenFormatting;
        // Inside svg or math most start tags nest as foreign elements and close nothing.
        if (open.foreign() == 0) {
            const auto list_boundary = [](GumboTag t) {
                return is_special(t) && !tag_in(t, {GUMBO_TAG_ADDRESS, GUMBO_TAG_DIV, GUMBO_TAG_P});
            };
            if (closes_p(tag)) open.close_nearest({GUMBO_TAG_P}, scope);
            if (tag == GUMBO_TAG_LI) open.close_nearest_unless({GUMBO_TAG_LI}, list_boundary);
            if (tag == GUMBO_TAG_DD || tag == GUMBO_TAG_DT) {
                open.close_nearest_unless({GUMBO_TAG_DD, GUMBO_TAG_DT}, list_boundary);
            }
            if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) {
                open.close_nearest({GUMBO_TAG_TD, GUMBO_TAG_TH}, {GUMBO_TAG_TR, GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE});
            }
            if (tag == GUMBO_TAG_TR) {
                open.close_nearest({GUMBO_TAG_TR}, {GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT,
                                                    GUMBO_TAG_TEMPLATE});
            }
            if (tag_in(tag, {GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT})) {
                open.close_nearest({GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT}, {GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE});
            }
            // An a or nobr element with a block inside it is not simply closed by the next one (the
            // tree builder moves elements around then); only the plain case is followed.
            // A tag left out closes nothing: the tree builder never sees it.
            if ((tag == GUMBO_TAG_A || tag == GUMBO_TAG_NOBR) && !over_formatting) {
                open.close_nearest_unless({tag}, is_special);
            }
            if (tag == GUMBO_TAG_BUTTON) open.close_nearest({tag}, scope);
            if (is_heading(tag) && is_heading(open.top())) open.pop_to(open.size() - 1);
            if (tag == GUMBO_TAG_OPTION || tag == GUMBO_TAG_OPTGROUP) {
                if (open.top() == GUMBO_TAG_OPTION) open.pop_to(open.size() - 1);
                if (tag == GUMBO_TAG_OPTGROUP && open.top() == GUMBO_TAG_OPTGROUP) open.pop_to(open.size() - 1);
            }
        }

        if (open.size() >= kMaxNesting || over_formatting) {
            cut.emplace_back(lt, end);
            if (tag == GUMBO_TAG_UNKNOWN) {
                ++left_out_unknown[name];
            } else {
                ++left_out[tag];
            }
            continue;
        }
        if (formatting && !replaces) {  // a replacing element takes the count of the one it drops
            ++formatting_open[tag];
            ++formatting_total;
        }
        open.push(tag, std::move(name));
        if (formatting && (tag == GUMBO_TAG_A || tag == GUMBO_TAG_NOBR)) {
            latest_counted[watch] = true;
            open.watch_top(watch);
        }
    }

    if (cut.empty() && attributes_cut.empty()) return std::nullopt;
    std::string out;
    out.reserve(html.size());
    std::size_t pos = 0;
    // Both lists run in page order; the attributes of a tag left out go with it.
    auto attributes = attributes_cut.begin();
    const auto append_attributes_before = [&](std::size_t limit) {
        for (; attributes != attributes_cut.end() && attributes->from < limit; ++attributes) {
            if (attributes->from < pos) continue;
            out.append(html.substr(pos, attributes->from - pos));
            out.append(attributes->close);
            pos = attributes->to;
        }
    };
    for (const auto& [from, to] : cut) {
        append_attributes_before(from);
        out.append(html.substr(pos, from - pos));
        out.append("<!---->");
        pos = to;
    }
    append_attributes_before(html.size());
    out.append(html.substr(pos));
    return out;
}

// The parser's heap: the whole tree is released at once when the heap goes, without gumbo's
// recursive destroy (which a deeply nested page would overflow). Gumbo has no realloc: it grows
// vectors and string buffers by allocating, copying and freeing, and frees the buffers of every
// token, so freed blocks are taken again. Small blocks come from large chunks in size classes,
// a freed one goes to the free list of its class; a large block is allocated on its own and
// given back when freed. Each block starts with a header that tells which it is.
class ParserHeap {
public:
    ParserHeap() = default;
    ParserHeap(const ParserHeap&) = delete;
    ParserHeap& operator=(const ParserHeap&) = delete;
    ~ParserHeap() {
        for (void* c : chunks_) std::free(c);
        for (void* b : large_) std::free(b);
    }

    static void* alloc(void* self, size_t n) { return static_cast<ParserHeap*>(self)->allocate(n); }
    static void dealloc(void* self, void* p) {
        if (p != nullptr) static_cast<ParserHeap*>(self)->release(p);
    }

    // The most bytes held from the system at once: the chunks and the large blocks.
    std::size_t peak_reserved() const { return peak_; }

private:
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    struct Header {
        std::uint32_t cls;        // size class, or kLarge
        std::size_t large_index;  // place in large_, for a large block
    };
    static constexpr std::size_t kHeader = (sizeof(Header) + kAlign - 1) / kAlign * kAlign;
    // Classes: multiples of 16 bytes up to 256, then powers of two up to 16 KiB; larger blocks are
    // allocated on their own.
    static constexpr std::size_t kFineLimit = 256;
    static constexpr std::size_t kFineStep = 16;
    static constexpr std::size_t kFineClasses = kFineLimit / kFineStep;  // 16 .. 256
    static constexpr std::size_t kLargeFrom = 16u << 10;
    static constexpr std::size_t kClasses = kFineClasses + 6;  // 512 .. 16 KiB
    static constexpr std::uint32_t kLarge = kClasses;
    static constexpr std::size_t kFirstChunk = 64u << 10;
    static constexpr std::size_t kMaxChunk = 1u << 20;

    struct FreeBlock {
        FreeBlock* next;
    };

    static std::uint32_t class_of_size(std::size_t n) {
        if (n <= kFineLimit) return static_cast<std::uint32_t>((std::max<std::size_t>(n, 1) + kFineStep - 1) / kFineStep - 1);
        std::uint32_t cls = kFineClasses;
        for (std::size_t size = 2 * kFineLimit; size < n; size *= 2) ++cls;
        return cls;
    }
    static std::size_t size_of_class(std::uint32_t cls) {
        if (cls < kFineClasses) return (cls + 1) * kFineStep;
        return (2 * kFineLimit) << (cls - kFineClasses);
    }
    static Header* header_of(void* p) { return reinterpret_cast<Header*>(static_cast<char*>(p) - kHeader); }

    void* allocate(std::size_t n) {
        if (n > kLargeFrom - kHeader) return allocate_large(n);
        const std::uint32_t cls = class_of_size(n);
        if (FreeBlock* b = free_[cls]) {
            free_[cls] = b->next;
            return b;
        }
        const std::size_t block = kHeader + size_of_class(cls);
        if (static_cast<std::size_t>(end_ - next_) < block) new_chunk(block);
        char* start = next_;
        next_ += block;
        auto* h = reinterpret_cast<Header*>(start);
        h->cls = cls;
        h->large_index = 0;
        return start + kHeader;
    }

    void* allocate_large(std::size_t n) {
        void* raw = std::malloc(kHeader + n);
        if (raw == nullptr) std::abort();  // the parser cannot recover from a failed allocation
        auto* h = static_cast<Header*>(raw);
        h->cls = kLarge;
        h->large_index = large_.size();
        large_.push_back(raw);
        large_bytes_ += kHeader + n;
        sizes_.push_back(kHeader + n);
        note_peak();
        return static_cast<char*>(raw) + kHeader;
    }

    void release(void* p) {
        Header* h = header_of(p);
        if (h->cls != kLarge) {
            auto* b = static_cast<FreeBlock*>(p);
            b->next = free_[h->cls];
            free_[h->cls] = b;
            return;
        }
        // Swap the last large block into this one's place.
        const std::size_t i = h->large_index;
        large_bytes_ -= sizes_[i];
        large_[i] = large_.back();
        sizes_[i] = sizes_.back();
        static_cast<Header*>(large_[i])->large_index = i;
        large_.pop_back();
        sizes_.pop_back();
        std::free(h);
    }

    void new_chunk(std::size_t at_least) {
        const std::size_t size = std::max(next_chunk_, at_least);
        char* c = static_cast<char*>(std::malloc(size));
        if (c == nullptr) std::abort();
        chunks_.push_back(c);
        chunk_bytes_ += size;
        next_ = c;
        end_ = c + size;
        next_chunk_ = std::min(2 * next_chunk_, kMaxChunk);
        note_peak();
    }

    void note_peak() { peak_ = std::max(peak_, chunk_bytes_ + large_bytes_); }

    FreeBlock* free_[kClasses] = {};
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::size_t next_chunk_ = kFirstChunk;
    std::vector<void*> chunks_;
    std::vector<void*> large_;        // the large blocks not freed yet, at their start
    std::vector<std::size_t> sizes_;  // the bytes of each, header included
    std::size_t chunk_bytes_ = 0;
    std::size_t large_bytes_ = 0;
    std::size_t peak_ = 0;
};

thread_local std::size_t last_parser_heap_peak_bytes = 0;

// A leading byte-order mark is the encoding's signature, not text.
std::string_view without_byte_order_mark(std::string_view html) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (html.substr(0, kByteOrderMark.size()) == kByteOrderMark) html.remove_prefix(kByteOrderMark.size());
    return html;
}

}  // namespace

std::string html_as_parsed(std::string_view html) {
    html = without_byte_order_mark(html);
    std::optional<std::string> bounded = bound_nesting(html);
    return bounded ? std::move(*bounded) : std::string(html);
}

std::size_t last_parser_heap_peak() { return last_parser_heap_peak_bytes; }

std::string html_to_text(std::string_view html) {
    html = without_byte_order_mark(html);
    const Selectors& sel = selectors();
    ParserHeap heap;
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &ParserHeap::alloc;
    options.deallocator = &ParserHeap::dealloc;
    options.userdata = &heap;
    options.max_errors = 0;
    const std::optional<std::string> bounded = bound_nesting(html);
    const std::string_view page = bounded ? std::string_view(*bounded) : html;
    GumboOutput* output = gumbo_parse_with_options(&options, page.data(), page.size());
    last_parser_heap_peak_bytes = heap.peak_reserved();
    std::string out;
    if (output == nullptr) return out;
    const GumboNode* body = nullptr;
    if (sel.body.matches(output->root)) body = output->root;
    if (body == nullptr) {
        walk_descendants(output->root, [&](const GumboNode* n) {
            if (!sel.body.matches(n)) return Walk::Descend;
            body = n;
            return Walk::Stop;
        });
    }
    // Twice the page and 16 MiB more: far above what any ordinary page writes.
    const TextBudget budget{2 * html.size() + (16u << 20)};
    if (body != nullptr) html_node_to_text(body, out, budget);
    // The tree goes with the heap.
    return out;
}

}  // namespace veltrane::extractor
