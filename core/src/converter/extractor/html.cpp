#include "converter/extractor/html.hpp"

#include <gumbo.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unordered_set>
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

// Calls f on every descendant of root in document order, without recursion.
template <class F>
void for_each_descendant(const GumboNode* root, F f) {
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
        f(n);
        if (const GumboVector* k = children_of(n)) stack.push_back({k, 0});
    }
}

void ensure_line_break(std::string& out) {
    if (out.empty() || out.back() != '\n') out += '\n';
}

// The row lines of a table: every row at any depth, its cells at any depth; the text nodes of a
// cell are trimmed and joined by one space; blank cells are dropped.
void table_to_text(const GumboNode* table, std::string& out) {
    const Selectors& sel = selectors();
    for_each_descendant(table, [&](const GumboNode* row) {
        if (!sel.tr.matches(row)) return;
        std::vector<std::string> cells;
        for_each_descendant(row, [&](const GumboNode* cell) {
            if (!sel.cell.matches(cell)) return;
            std::string text;
            for_each_descendant(cell, [&](const GumboNode* t) {
                if (!is_text(t)) return;
                std::string_view piece = trim_white_space(t->v.text.text);
                if (piece.empty()) return;
                if (!text.empty()) text += ' ';
                text.append(piece);
            });
            if (!text.empty()) cells.push_back(std::move(text));
        });
        if (cells.empty()) return;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i) out += '\t';
            out += cells[i];
        }
        out += '\n';
    });
}

// The walk of one element and everything under it, with an explicit stack so that deep pages
// cannot overflow the thread's stack.
void html_node_to_text(const GumboNode* root, std::string& out) {
    struct Frame {
        const GumboNode* el;
        unsigned i;
        bool block;
    };
    std::vector<Frame> stack;
    auto enter = [&](const GumboNode* el) {
        Class c = class_of(el);
        if (c == Class::Skipped) return;
        if (c == Class::Table) {
            table_to_text(el, out);
            return;
        }
        bool block = c == Class::Block;
        if (block) ensure_line_break(out);
        stack.push_back({el, 0, block});
    };
    enter(root);
    while (!stack.empty()) {
        Frame& fr = stack.back();
        const GumboVector& kids = fr.el->v.element.children;
        if (fr.i >= kids.length) {
            if (fr.block) ensure_line_break(out);
            stack.pop_back();
            continue;
        }
        const GumboNode* n = static_cast<const GumboNode*>(kids.data[fr.i++]);
        if (is_text(n)) {
            std::string_view t = trim_white_space(n->v.text.text);
            if (!t.empty()) {
                out.append(t);
                out += ' ';
            }
        } else if (is_element(n)) {
            enter(n);
        }
    }
}

// Every block the parser takes is recorded here and freed at the end, so the tree is released
// without gumbo's recursive destroy (which a deeply nested page would overflow).
struct TrackedHeap {
    std::unordered_set<void*> blocks;
    ~TrackedHeap() {
        for (void* p : blocks) std::free(p);
    }
    static void* alloc(void* self, size_t n) {
        void* p = std::malloc(n ? n : 1);
        if (p == nullptr) std::abort();  // the parser cannot recover from a failed allocation
        static_cast<TrackedHeap*>(self)->blocks.insert(p);
        return p;
    }
    static void dealloc(void* self, void* p) {
        if (p == nullptr) return;
        if (static_cast<TrackedHeap*>(self)->blocks.erase(p)) std::free(p);
    }
};

}  // namespace

std::string html_to_text(std::string_view html) {
    const Selectors& sel = selectors();
    TrackedHeap heap;
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &TrackedHeap::alloc;
    options.deallocator = &TrackedHeap::dealloc;
    options.userdata = &heap;
    options.max_errors = 0;
    GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
    std::string out;
    if (output == nullptr) return out;
    const GumboNode* body = nullptr;
    if (sel.body.matches(output->root)) body = output->root;
    for_each_descendant(output->root, [&](const GumboNode* n) {
        if (body == nullptr && sel.body.matches(n)) body = n;
    });
    if (body != nullptr) html_node_to_text(body, out);
    // The tree goes with the heap.
    return out;
}

}  // namespace veltrane::extractor
