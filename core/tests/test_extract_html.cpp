#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "converter/extractor/html.hpp"

using veltrane::extractor::html_to_text;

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

std::string repeat(const std::string& piece, int n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(Html, NestingBeyondTheBoundKeepsTheTextAndTakesLittleTime) {
    // Unbounded, the tree builder needs tens of seconds for this megabyte of nested div elements.
    const int depth = 100000;
    const std::string html = "<body>" + repeat("<div>", depth) + "<p>deep</p>" + repeat("</div>", depth) +
                             "<p>after</p>" + repeat("<div><span>", depth) + "<li>never closed";
    const auto start = std::chrono::steady_clock::now();
    const std::string out = html_to_text(html);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(out, "\ndeep \nafter \nnever closed \n");
    EXPECT_LT(seconds, 5.0);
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
        const auto start = std::chrono::steady_clock::now();
        const std::string out = html_to_text("<body>" + c.html + "<p>deep</p>");
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_NE(out.find("deep \n"), std::string::npos) << c.name;
        EXPECT_LT(seconds, 2.0) << c.name;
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
TEST(Html, NestedTablesAreBoundedInTextAndTime) {
    const std::string filler(8000, 'x');
    std::string page = "<body>";
    for (int i = 0; i < 150; ++i) page += "<table><tr><td>" + filler + std::to_string(i);
    const auto start = std::chrono::steady_clock::now();
    const std::string text = html_to_text(page);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    const std::size_t limit = 2 * page.size() + (16u << 20);
    EXPECT_GT(text.size(), limit / 2);
    EXPECT_LE(text.size(), limit + page.size());
    EXPECT_EQ(text.substr(0, filler.size() + 2), filler + "0 ");  // the outermost cell comes first

    std::string empty = "<body>";
    for (int i = 0; i < 20000; ++i) empty += "<table><tr><td>";
    empty += "end";
    const auto start2 = std::chrono::steady_clock::now();
    const std::string end = html_to_text(empty);
    EXPECT_LT(std::chrono::steady_clock::now() - start2, std::chrono::seconds(20));
    EXPECT_NE(end.find("end"), std::string::npos);
}

// Unclosed formatting elements are reopened in every following block; with different attributes
// nothing merges them, so their number is bounded and the page still reads in linear time.
TEST(Html, UnclosedFormattingElementsTakeLittleTime) {
    std::string page = "<body>";
    for (int i = 0; i < 6000; ++i) page += "<p><b class=c" + std::to_string(i) + ">w" + std::to_string(i) + "</p>";
    const auto start = std::chrono::steady_clock::now();
    const std::string text = html_to_text(page);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(text.find("w0 "), std::string::npos);
    EXPECT_NE(text.find("w5999 "), std::string::npos);
    // A page with a few unclosed formatting elements is parsed as it stands.
    EXPECT_EQ(html_to_text("<p><b>bold<i>both</p><p>still</p>"), "\nbold both \nstill \n");
}
