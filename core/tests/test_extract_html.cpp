#include <gtest/gtest.h>
#include <gumbo.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "converter/extractor/extractor.hpp"
#include "converter/extractor/html.hpp"
#include "scratch_dir.hpp"

using veltrane::extractor::extract_document_text;
using veltrane::extractor::html_as_parsed;
using veltrane::extractor::html_to_text;
using veltrane::extractor::last_parser_heap_peak;

namespace {

struct HtmlCase {
    const char* name;
    std::string html;
    std::string text;
};

class HtmlTable : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlTable, Converts) { EXPECT_EQ(html_to_text(GetParam().html), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Pages, HtmlTable,
    ::testing::Values(
        HtmlCase{"paragraph", "<body><p>Hello</p></body>", "\nHello \n"},
        HtmlCase{"div_with_br", "<div>a<br>b</div>", "\na \nb \n"},
        // Text standing in the body is kept like text in any element.
        HtmlCase{"body_text_kept", "<body>Intro<p>Body</p></body>", "Intro \nBody \n"},
        HtmlCase{"spans", "<p><span>GHS</span><span>07</span></p>", "\nGHS 07 \n"},
        HtmlCase{"table_blank_cells", "<table><tr><td>Name</td><td> </td><td>Value</td></tr><tr><td></td><td>\n</td></tr></table>",
                 "Name\tValue\n"},
        HtmlCase{"nbsp_trimmed", "<p>&nbsp;Acetone&nbsp;</p>", "\nAcetone \n"},
        HtmlCase{"skipped_areas", "<header>H</header><nav><p>N</p></nav><main><p>M</p><script>s()</script>"
                                  "<style>p{}</style><noscript>NS</noscript></main><footer>F</footer>",
                 "\nM \n"},
        // The text nodes of one cell are joined by one space; script text inside a cell is taken.
        HtmlCase{"cell_nodes_joined", "<table><tr><th>Product<br>name</th><td><b>Acetone</b><script>x</script></td></tr></table>",
                 "Product name\tAcetone x\n"},
        HtmlCase{"nested_table_rows", "<table><tr><td>outer<table><tr><td>inner</td></tr></table></td></tr></table>",
                 "outer inner\tinner\ninner\n"},
        HtmlCase{"frameset", "<html><frameset><frame src=a></frameset></html>", ""},
        HtmlCase{"empty", "", ""},
        HtmlCase{"list_and_headings", "<h1>Title</h1><ul><li>one</li><li>two</li></ul>", "\nTitle \none \ntwo \n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Html, DeepNestingDoesNotOverflowTheStack) {
    const int depth = 200000;
    std::string html;
    html.reserve(depth * 12);
    for (int i = 0; i < depth; ++i) html += "<span>";
    html += "deep";
    std::string out;
    // A worker thread has the ordinary 8 MiB stack at most.
    std::thread([&] { out = html_to_text(html); }).join();
    EXPECT_EQ(out, "deep ");
}

// The depth of the tree the parser builds for a page: the tree builder's work per token grows
// with the elements open, so a bounded depth keeps parsing linear.
std::size_t parsed_depth(const std::string& page) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    std::size_t deepest = 0;
    std::vector<std::pair<const GumboNode*, std::size_t>> todo{{output->root, 1}};
    while (!todo.empty()) {
        auto [n, depth] = todo.back();
        todo.pop_back();
        deepest = std::max(deepest, depth);
        if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) {
            for (unsigned i = 0; i < n->v.element.children.length; ++i) {
                todo.emplace_back(static_cast<const GumboNode*>(n->v.element.children.data[i]), depth + 1);
            }
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return deepest;
}

// The smallest of three timings of f, in seconds.
template <class F>
double best_of_three(F f) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

std::string repeat(const std::string& piece, int n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(Html, NestingBeyondTheBoundKeepsTheTextAndStaysShallow) {
    // Unbounded, the tree builder needs tens of seconds for this megabyte of nested div elements.
    const int depth = 100000;
    const std::string html = "<body>" + repeat("<div>", depth) + "<p>deep</p>" + repeat("</div>", depth) +
                             "<p>after</p>" + repeat("<div><span>", depth) + "<li>never closed";
    EXPECT_EQ(html_to_text(html), "\ndeep \nafter \nnever closed \n");
    // The parser sees at most 512 open elements (and the document's own few), not 200,000.
    EXPECT_LE(parsed_depth(html_as_parsed(html)), 520u);
}

TEST(Html, NestingBoundCannotBeSlippedPast) {
    // Each page nests 60,000 levels deep in the tree builder while a scan that closed too much,
    // or misread a comment or an attribute, would see a shallow page and let it through; the tree
    // builder then needs many seconds for it.
    struct Case {
        const char* name;
        std::string html;
    };
    const int n = 60000;
    const Case cases[] = {
        {"li_around_section", repeat("<li><section>", n)},
        {"dd_around_section", repeat("<dd><section>", n)},
        {"dt_around_article", repeat("<dt><article>", n)},
        {"a_around_div", repeat("<a><div>", n)},
        {"nobr_around_div", repeat("<nobr><div>", n)},
        {"cells_outside_a_table", repeat("<td><div>", n)},
        {"rows_outside_a_table", repeat("<tr><div>", n)},
        {"abrupt_empty_comment", "<!-->" + repeat("<div>", n)},
        {"abrupt_dash_comment", "<!--->" + repeat("<div>", n)},
        {"comment_closed_by_bang", "<!-- x --!>" + repeat("<div>", n)},
        {"bogus_comment_with_quote", "<!x a='" + repeat("<div>", n) + "'>"},
        {"equals_begins_attribute_name", "<b =\">" + repeat("<div>", n) + "\">"},
    };
    for (const auto& c : cases) {
        const std::string page = "<body>" + c.html + "<p>deep</p>";
        EXPECT_NE(html_to_text(page).find("deep \n"), std::string::npos) << c.name;
        EXPECT_LE(parsed_depth(html_as_parsed(page)), 520u) << c.name;
    }
}

TEST(Html, ElementsThatCloseImplicitlyDoNotCountAsNesting) {
    // Thousands of unclosed paragraphs, items, cells and rows are siblings, not a deep tree: every
    // one keeps its own line.
    std::string paragraphs, items, rows, expected_lines, expected_rows;
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        paragraphs += "<p>p" + n;
        items += "<li>i" + n;
        rows += "<tr><td>r" + n + "<td>v" + n;
        expected_lines += "p" + n + " \n";
        expected_rows += "r" + n + "\tv" + n + "\n";
    }
    EXPECT_EQ(html_to_text("<body>" + paragraphs + "<div>end</div>"), "\n" + expected_lines + "end \n");
    std::string expected_items;
    for (int i = 0; i < 3000; ++i) expected_items += "i" + std::to_string(i) + " \n";
    EXPECT_EQ(html_to_text("<body><ul>" + items + "</ul><p>end</p>"), "\n" + expected_items + "end \n");
    EXPECT_EQ(html_to_text("<body><table>" + rows + "</table>"), expected_rows);
}

TEST(Html, ScriptBeyondTheBoundStaysHidden) {
    const std::string html = "<body>" + repeat("<div>", 2000) + "<script>hidden()</script><p>shown</p>";
    EXPECT_EQ(html_to_text(html), "\nshown \n");
}

TEST(Html, ConcurrentCallsShareTheSelectors) {
    std::vector<std::thread> threads;
    std::vector<std::string> outs(8);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] { outs[i] = html_to_text("<table><tr><td>" + std::to_string(i) + "</td></tr></table>"); });
    }
    for (auto& t : threads) t.join();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(outs[i], std::to_string(i) + "\n");
}

}  // namespace

// Rows take the cells nested in them and cells the text nested in them, so nested tables repeat
// their text once per enclosing row and cell. The text written stays within twice the page and
// 16 MiB, and empty nested tables cost no more than their size.
TEST(Html, NestedTablesAreBoundedInTextAndWork) {
    const std::string filler(8000, 'x');
    std::string page = "<body>";
    for (int i = 0; i < 150; ++i) page += "<table><tr><td>" + filler + std::to_string(i);
    const std::string text = html_to_text(page);
    const std::size_t limit = 2 * page.size() + (16u << 20);
    EXPECT_GT(text.size(), limit / 2);
    EXPECT_LE(text.size(), limit + page.size());
    EXPECT_EQ(text.substr(0, filler.size() + 2), filler + "0 ");  // the outermost cell comes first

    // Empty nested tables: eight times the tables cost about eight times as much, not 64 times
    // (the factor allowed is wide: timings on a busy machine vary).
    auto empty_tables = [](int n) { return "<body>" + repeat("<table><tr><td>", n) + "end"; };
    const std::string small = empty_tables(2500), large = empty_tables(20000);
    EXPECT_NE(html_to_text(large).find("end"), std::string::npos);
    const double t_small = best_of_three([&] { (void)html_to_text(small); });
    const double t_large = best_of_three([&] { (void)html_to_text(large); });
    EXPECT_LT(t_large, 30 * t_small + 0.05) << t_small << " s for 2,500 tables, " << t_large << " s for 20,000";
}

namespace {
std::size_t parsed_nodes(const std::string& page);
}  // namespace

// Unclosed formatting elements are reopened in every following block; with different attributes
// nothing merges them, so their number is bounded and the page still reads in linear time.
TEST(Html, UnclosedFormattingElementsStayBounded) {
    std::string page = "<body>";
    for (int i = 0; i < 6000; ++i) page += "<p><b class=c" + std::to_string(i) + ">w" + std::to_string(i) + "</p>";
    const std::string text = html_to_text(page);
    // The parser's work: each paragraph, its text, its b and at most 32 reopened elements.
    EXPECT_LE(parsed_nodes(html_as_parsed(page)), std::size_t{6000} * (3 + 32) + 8);
    EXPECT_NE(text.find("w0 "), std::string::npos);
    EXPECT_NE(text.find("w5999 "), std::string::npos);
    // A page with a few unclosed formatting elements is parsed as it stands.
    EXPECT_EQ(html_to_text("<p><b>bold<i>both</p><p>still</p>"), "\nbold both \nstill \n");
}

namespace {

// n copies of the pattern, with every '#' in it replaced by the copy's number.
std::string numbered(const std::string& pattern, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        for (char c : pattern) {
            if (c == '#') {
                out += std::to_string(i);
            } else {
                out += c;
            }
        }
    }
    return out;
}

// The nodes of the tree the parser builds for a page: every element the tree builder creates,
// copies of reopened formatting elements included, so the count follows the parser's work.
std::size_t parsed_nodes(const std::string& page) {
    GumboOutput* output = gumbo_parse(page.c_str());
    std::size_t nodes = 0;
    std::vector<const GumboNode*> todo{output->root};
    while (!todo.empty()) {
        const GumboNode* n = todo.back();
        todo.pop_back();
        ++nodes;
        if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) {
            for (unsigned i = 0; i < n->v.element.children.length; ++i) {
                todo.push_back(static_cast<const GumboNode*>(n->v.element.children.data[i]));
            }
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return nodes;
}

struct BoundaryCase {
    const char* name;
    std::string html;
    std::string text;
    enum { AsWritten, Bounded, EitherWay } parsed;  // whether the page reaches the parser unchanged
};

}  // namespace

// An a start tag closes the a before it, and a nobr start tag the nobr before it, so pages of
// anchors keep one formatting element open and reach the parser as written. Where a page does
// run into the bound, the tags left out still part the text around them.
TEST(Html, AnchorsAndNobrKeepTheSpaceAfterEachTextNode) {
    const std::string words = numbered("w# ", 60);
    const BoundaryCase cases[] = {
        {"anchors_in_a_paragraph", "<body><p>" + numbered("<a name=a#/>w#", 60) + "</p><p>Flash<b>point</b></p>",
         "\n" + words + "\nFlash point \n", BoundaryCase::AsWritten},
        {"anchors_in_headings",
         "<body>" + numbered("<h2><a name=s#/>Section #</h2><p>one<p>two<p>three<div>four</div>", 60) +
             "<p>Flash<a name=end/>point",
         "\n" + numbered("Section # \none \ntwo \nthree \nfour \n", 60) + "Flash point \n", BoundaryCase::AsWritten},
        {"nobr_in_a_row", "<body><p>" + numbered("<nobr class=n#>w#", 60) + "<p>Flash<b>point</b>",
         "\n" + words + "\nFlash point \n", BoundaryCase::AsWritten},
        {"anchors_in_one_cell", "<body><table><tr><td>" + numbered("<a name=a#/>w#", 60) + " Flash<a name=z/>point</table>",
         words + "Flash point\n", BoundaryCase::AsWritten},
        // Each cell's anchors go with the cell; where the scan does not follow that and leaves
        // anchors out, the text reads as the parser's own all the same.
        {"anchors_in_many_cells", "<body><table>" + numbered("<tr><td><a name=r#/>Flash<a name=p#/>point<td>v#", 60) + "</table>",
         numbered("Flash point\tv#\n", 60), BoundaryCase::EitherWay},
        {"anchors_past_the_bound", "<body><p>" + numbered("<b class=b#>", 40) + numbered("<a name=a#/>w#", 60) + " Flash<a name=z/>point",
         "\n" + words + "Flash point \n", BoundaryCase::Bounded},
        {"unclosed_bold_past_the_bound", "<body><p>" + numbered("<b class=b#>w#", 60) + "<p>Flash<b>point</b>",
         "\n" + words + "\nFlash point \n", BoundaryCase::Bounded},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(html_to_text(c.html), c.text) << c.name;
        if (c.parsed != BoundaryCase::EitherWay) {
            EXPECT_EQ(html_as_parsed(c.html) == c.html, c.parsed == BoundaryCase::AsWritten) << c.name;
        }
    }
}

// Where the tree builder keeps the earlier nobr on its list (eight special elements opened after
// it are still open, so the adoption agency gives up and leaves a copy; or a table ends its scope),
// the new one does not take its place, and the open formatting elements stay bounded: unbounded,
// every paragraph below reopens all 100 of them. The work is counted as the elements the parser
// creates for each trailing paragraph: the paragraph, its text and at most 32 reopened elements.
TEST(Html, FormattingElementsThatStayOpenAreStillBounded) {
    const std::string eight_divs = repeat("<div>", 8), closing = repeat("</div>", 1000);
    struct Case {
        const char* name;
        std::string setup;
    };
    const int n = 100;
    const Case cases[] = {
        {"nobr_under_eight_blocks", numbered("<nobr class=n#>x" + eight_divs, n) + closing},
        {"a_under_eight_blocks", numbered("<a class=n#>x" + eight_divs, n) + closing},
        {"nobr_past_a_table", numbered("<p><nobr class=n#><table><nobr class=m#>x</table>y#</p>", n)},
        {"nobr_past_a_caption", numbered("<p><nobr class=n#><table><caption><nobr class=m#>x</table>y#</p>", n)},
        {"a_past_a_marker", numbered("<p><a class=n#><object><a class=m#>x</object>y#</p>", n)},
        {"unclosed_bold", numbered("<p><b class=c#>y#</p>", n)},
        {"anchors_in_paragraphs", numbered("<p><a class=c#>y#</p>", n)},
    };
    const int blocks = 200;
    for (const auto& c : cases) {
        const std::string page = "<body>" + c.setup;
        const std::size_t before = parsed_nodes(html_as_parsed(page));
        const std::size_t after = parsed_nodes(html_as_parsed(page + repeat("<p>z", blocks)));
        EXPECT_LE(after - before, std::size_t{blocks} * (2 + 32)) << c.name;
        EXPECT_NE(html_to_text(page + "<p>z").find("z "), std::string::npos) << c.name;
    }
}

// A leading byte-order mark is the encoding's signature, not text, in an HTML file and in a page.
TEST(Html, LeadingByteOrderMarkIsNoText) {
    const std::string bom = "\xEF\xBB\xBF";
    EXPECT_EQ(html_to_text(bom + "<p>Flash point</p>"), "\nFlash point \n");
    EXPECT_EQ(html_to_text(bom + "Intro<p>Body</p>"), "Intro \nBody \n");
    EXPECT_EQ(html_as_parsed(bom + "<p>x</p>"), "<p>x</p>");
    // Only the first character of the page is the signature.
    EXPECT_EQ(html_to_text("<p>a" + bom + "b</p>"), "\na" + bom + "b \n");
    EXPECT_EQ(html_to_text(bom + bom + "<p>x</p>"), bom + " \nx \n");

    test_util::ScratchDir dir;
    const auto with_mark = extract_document_text(dir.write("sds.html", bom + "<h1>SDS</h1><p>Acetone</p>"), 80000);
    const auto without = extract_document_text(dir.write("plain.html", "<h1>SDS</h1><p>Acetone</p>"), 80000);
    ASSERT_TRUE(with_mark && without);
    EXPECT_EQ(*with_mark, *without);
    EXPECT_EQ(with_mark->find(bom), std::string::npos);
}

// The parser is handed the first 64 attributes of a tag and the tag's own close, whatever the
// syntax of the attributes: names, values unquoted, single and double quoted (a quoted ">" or
// "=" is part of the value), duplicates. The page as handed over is checked before any parse, so
// the huge pages never reach the parser unbounded.
TEST(Html, AttributesPerTagAreBounded) {
    // Five attributes a copy, the last a duplicate name.
    const std::string pattern = "a#=1 b#='q r' c#=\"s>t u=v\" d# dup=w ";
    const std::string before = "<p>Flash point</p>", after = "in</div><p>Boiling point</p>";
    // 12 copies and 4 attributes of the 13th make 64.
    const std::string kept = "<div " + numbered(pattern, 12) + "a12=1 b12='q r' c12=\"s>t u=v\" d12 >";
    for (const int copies : {20000, 200000}) {
        const std::string page = before + "<div " + numbered(pattern, copies) + ">" + after;
        const std::string parsed = html_as_parsed(page);
        ASSERT_EQ(parsed, before + kept + after) << copies;
        EXPECT_EQ(html_to_text(page), "\nFlash point \nin \nBoiling point \n") << copies;
    }

    // The element keeps the distinct names among its 64 attributes.
    GumboOutput* output = gumbo_parse(html_as_parsed(before + "<div " + numbered(pattern, 100) + ">" + after).c_str());
    std::vector<const GumboNode*> todo{output->root};
    std::size_t div_attributes = 0;
    while (!todo.empty()) {
        const GumboNode* n = todo.back();
        todo.pop_back();
        if (n->type != GUMBO_NODE_ELEMENT) continue;
        if (n->v.element.tag == GUMBO_TAG_DIV) div_attributes = n->v.element.attributes.length;
        for (unsigned i = 0; i < n->v.element.children.length; ++i) {
            todo.push_back(static_cast<const GumboNode*>(n->v.element.children.data[i]));
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    EXPECT_EQ(div_attributes, std::size_t{13 * 4 + 1});

    struct Case {
        const char* name;
        std::string html;
        std::string parsed;
    };
    const Case cases[] = {
        {"sixty_four_stay", "<div " + numbered("a# ", 64) + ">x</div>", "<div " + numbered("a# ", 64) + ">x</div>"},
        {"sixty_five", "<div " + numbered("a# ", 65) + ">x</div>", "<div " + numbered("a# ", 64) + ">x</div>"},
        {"self_closing", "<svg><g " + numbered("a#=1 ", 100) + "/>x</svg>", "<svg><g " + numbered("a#=1 ", 64) + "/>x</svg>"},
        {"slash_in_unquoted_value", "<div " + numbered("a#=x/ ", 99) + "a99=x/>y</div>",
         "<div " + numbered("a#=x/ ", 64) + ">y</div>"},
        {"slash_before_the_cut", "<svg><g " + numbered("a#/", 100) + "z>x</g></svg>",
         "<svg><g " + numbered("a#/", 64) + " >x</g></svg>"},
        {"names_begun_by_equals", "<div " + numbered("=a#=1 ", 100) + ">x</div>",
         "<div " + numbered("=a#=1 ", 64) + ">x</div>"},
        {"no_space_after_quotes", "<div " + numbered("a#=\"1\"", 100) + ">x</div>",
         "<div " + numbered("a#=\"1\"", 64) + ">x</div>"},
        {"end_tag", "<div>x</div " + numbered("a# ", 100) + ">y", "<div>x</div " + numbered("a# ", 64) + ">y"},
        {"unclosed_at_the_end", "<p>x</p><div " + numbered("a# ", 100), "<p>x</p><div " + numbered("a# ", 64)},
    };
    for (const auto& c : cases) EXPECT_EQ(html_as_parsed(c.html), c.parsed) << c.name;
}

namespace {

// What the parser holds at once when every block is a malloc of its own: the most bytes and the
// most blocks live together while the page is parsed.
struct LiveBlocks {
    std::size_t bytes = 0, blocks = 0;
};

LiveBlocks malloc_peak(const std::string& page) {
    struct Counter {
        std::unordered_map<void*, std::size_t> live;
        std::size_t bytes = 0;
        LiveBlocks peak;
    } counter;
    GumboOptions options = kGumboDefaultOptions;
    options.userdata = &counter;
    options.max_errors = 0;
    options.allocator = [](void* self, size_t n) {
        auto* c = static_cast<Counter*>(self);
        void* p = std::malloc(n ? n : 1);
        c->live.emplace(p, n);
        c->bytes += n;
        c->peak.bytes = std::max(c->peak.bytes, c->bytes);
        c->peak.blocks = std::max(c->peak.blocks, c->live.size());
        return p;
    };
    options.deallocator = [](void* self, void* p) {
        auto* c = static_cast<Counter*>(self);
        const auto it = c->live.find(p);
        if (it == c->live.end()) return;
        c->bytes -= it->second;
        c->live.erase(it);
        std::free(p);
    };
    const std::string parsed = html_as_parsed(page);
    GumboOutput* output = gumbo_parse_with_options(&options, parsed.data(), parsed.size());
    gumbo_destroy_output(&options, output);
    for (const auto& [p, n] : counter.live) std::free(p);
    return counter.peak;
}

}  // namespace

// The parser frees most of what it allocates (the buffers of every token, and each vector and
// string buffer it grows, since it has no realloc), so its heap takes freed blocks again and gives
// large ones back: what it holds stays within a small factor of what the parser keeps live, both
// on pages whose tokens are all thrown away and on a page that builds a large tree.
TEST(Html, ParserHeapStaysNearWhatTheParserKeepsLive) {
    struct Case {
        const char* name;
        std::string page;
    };
    const std::string big_value(20000, 'v');
    const Case cases[] = {
        // About 25 MB allocated and freed again, a few KB live at once.
        {"end_tags_with_attributes", "<body>" + numbered("</span a=1 bb=22 ccc=333 d#='" + std::string(20, 'v') + "'>", 40000)},
        // Every value takes a large block, freed when its end tag is dropped.
        {"large_attribute_values", "<body>" + numbered("</span a#='" + big_value + "'>", 200)},
        {"long_text", "<body><p>" + repeat("word &amp; ", 200000)},
        {"small_elements", "<body>" + numbered("<p><span class=s>ab#</span> <a href=#x#>c</a></p>", 20000)},
    };
    for (const auto& c : cases) {
        const LiveBlocks live = malloc_peak(c.page);
        (void)html_to_text(c.page);
        const std::size_t held = last_parser_heap_peak();
        EXPECT_GE(held, live.bytes) << c.name;
        // Each block rounds up to its size class (at most twice its size) behind a 16-byte header
        // inside 64 KiB to 1 MiB chunks.
        EXPECT_LE(held, 2 * (live.bytes + 32 * live.blocks) + (2u << 20))
            << c.name << ": " << live.bytes << " bytes in " << live.blocks << " blocks live";
    }
}
