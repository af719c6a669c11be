// Repair of model answers: the text repairs one by one, the parse ladder, and the report with its
// dump file when nothing parses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "converter/llm/backend.hpp"
#include "converter/llm/repair.hpp"
#include "event_capture.hpp"

namespace llm = veltrane::llm;
using veltrane::events::Level;
using veltrane::testing::EventCapture;

namespace {

struct Case {
    std::string in;
    std::string out;
};

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class TempDir {
public:
    TempDir() {
        std::string t = (std::filesystem::temp_directory_path() / "llm-repair-XXXXXX").string();
        path_ = mkdtemp(t.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

TEST(LlmRepair, StripCodeFences) {
    const std::vector<Case> cases = {
        {"```json\n{\"a\":1}\n```", "{\"a\":1}"},
        {"```\n{\"a\":1}\n```", "{\"a\":1}"},
        {"```json\n{\"a\":1}```", "{\"a\":1}"},
        {" \n\n  ```json\r\n  {\"a\":1}\n```\n ", "{\"a\":1}"},
        {"\xE3\x80\x80{\"a\":1}\xE3\x80\x80", "{\"a\":1}"},  // ideographic spaces are trimmed
        {"{\"a\":1}\n```", "{\"a\":1}"},                      // a closing fence alone goes too
        {"```JSON\n{\"a\":1}\n```", "JSON\n{\"a\":1}"},       // another tag stays
        {"```python\n[1]\n```", "python\n[1]"},
        {"```json\n{}\n```\nHope this helps.", "{}\n```\nHope this helps."},
        {"```json\t{}```", "{}"},  // a tab is no fence blank, but the last trim takes it
        {"``json {}", "``json {}"},
        {"```", ""},
        {"plain text", "plain text"},
    };
    for (const auto& c : cases) EXPECT_EQ(llm::strip_code_fences(c.in), c.out) << c.in;
}

TEST(LlmRepair, CloseJsonBrackets) {
    const std::vector<Case> cases = {
        {"{\"a\": [1, 2,]}", "{\"a\": [1, 2]}"},
        {"[1, 2,\n  ]", "[1, 2\n  ]"},            // the blanks before the bracket stay
        {"{\"a\": \"x,]\"}", "{\"a\": \"x,]\"}"},  // never inside a string
        {"{\"a\": \"q\\\",}\"}", "{\"a\": \"q\\\",}\"}"},
        {"[1,,,]", "[1]"},                        // one comma per pass
        {"[1" + std::string(12, ',') + "]", "[1,,]"},  // at most ten passes
        {"{\"a\": {\"b\": \"cut", "{\"a\": {\"b\": \"cut\"}}"},
        {"{\"a\": [1, {\"b\": 2", "{\"a\": [1, {\"b\": 2}]}"},
        {"{\"a\": \"q\\\"", "{\"a\": \"q\\\"\"}"},
        {"{\"a\": \"x\\", "{\"a\": \"x\\\"}"},
        {"[1,", "[1,]"},        // a comma at the very end is kept
        {"]}", "]}"},           // nothing to pop
        {"[{]", "[{]]"},        // a closer pops whatever is on top
        {"{\"a\":1}", "{\"a\":1}"},
    };
    for (const auto& c : cases) EXPECT_EQ(llm::close_json_brackets(c.in), c.out) << c.in;
}

TEST(LlmRepair, EscapeInnerQuotes) {
    const std::vector<Case> cases = {
        {R"({"FullText": "He said "hello" to me"})", R"({"FullText": "He said \"hello\" to me"})"},
        {R"({"a": "x "y": z"})", R"({"a": "x \"y": z"})"},       // a quote before ":" ends the text
        {R"({"a": "path\\": 1})", R"({"a": "path\\\": 1})"},     // not after an escaped backslash
        {R"({"a": "path\\"})", R"({"a": "path\\"})"},
        {R"({"a": "say \"hi\""})", R"({"a": "say \"hi\""})"},
        {"{\"a\": \"x\" \t}", "{\"a\": \"x\" \t}"},
        {"[\"a\"\n,\"b\"\r]", "[\"a\"\n,\"b\"\r]"},
        {"{\"a\": \"x\"", "{\"a\": \"x\""},                       // end of text closes
        {R"({"a": "5" inch"})", R"({"a": "5\" inch"})"},
        {R"(["\\" ok"])", R"(["\\\" ok"])"},
    };
    for (const auto& c : cases) EXPECT_EQ(llm::escape_inner_quotes(c.in), c.out) << c.in;
}

TEST(LlmRepair, DropUnmatchedBrackets) {
    const std::vector<Case> cases = {
        {"{\"a\": [1, 2]]}", "{\"a\": [1, 2]}"},
        {"{\"a\": 1}}", "{\"a\": 1}}"},  // an unmatched brace stays
        {"{\"a\": \"]\"}", "{\"a\": \"]\"}"},
        {"[{]}", "[{}"},
        {"]x", "x"},
        {"{\"a\": \"\\\"]\"}]", "{\"a\": \"\\\"]\"}"},
    };
    for (const auto& c : cases) EXPECT_EQ(llm::drop_unmatched_brackets(c.in), c.out) << c.in;
}

TEST(LlmRepair, InsertMissingCommas) {
    const std::vector<Case> cases = {
        {R"({"L": [{"a":1} {"b":2}]})", R"({"L": [{"a":1}, {"b":2}]})"},
        {"[[1]\n[2]]", "[[1],\n[2]]"},
        {"[{\"a\":1}\r\n\t{\"b\":2}{}]", "[{\"a\":1},\r\n\t{\"b\":2},{}]"},
        {R"([{"a":1}])", R"([{"a":1}])"},
        {R"({"a": "} {"})", R"({"a": "} {"})"},
        {R"(["x" "y"])", R"(["x" "y"])"},
        {"[1 2]", "[1 2]"},
        {R"({"a": {"b":1} "c": 2})", R"({"a": {"b":1} "c": 2})"},
    };
    for (const auto& c : cases) EXPECT_EQ(llm::insert_missing_commas(c.in), c.out) << c.in;
}

TEST(LlmRepair, LadderRepairsWhatItCan) {
    const std::vector<Case> cases = {
        {"```json\n{\"a\":1}\n```", R"({"a":1})"},
        {"\n  ```\n{\"a\":1}```", R"({"a":1})"},
        {R"({"a": [1, 2,]})", R"({"a":[1,2]})"},
        {R"({"Identification": {"ProductName": "Acet)", R"({"Identification":{"ProductName":"Acet"}})"},
        {R"({"AdditionalInfo": {"FullText": "Keep "dry" and cool"}})",
         R"({"AdditionalInfo":{"FullText":"Keep \"dry\" and cool"}})"},
        {R"({"a": [1, 2]]})", R"({"a":[1,2]})"},
        {R"({"L": [{"a":1} {"b":2}]})", R"({"L":[{"a":1},{"b":2}]})"},
        {"[1, 2]", "[1,2]"},  // any kind of value ends the ladder
        {"\"just text\"", "\"just text\""},
        {R"({"a":1,"a":2})", R"({"a":2})"},
        {std::string(127, '[') + std::string(127, ']'), std::string(127, '[') + std::string(127, ']')},
    };
    for (const auto& c : cases) {
        auto r = llm::parse_llm_json(c.in);
        ASSERT_TRUE(r) << c.in << "\n" << r.error().to_string();
        EXPECT_EQ(r->dump(), c.out) << c.in;
    }
}

TEST(LlmRepair, RealisticTruncatedAnswer) {
    auto r = llm::parse_llm_json(slurp(VELTRANE_TESTDATA_DIR "/llm/truncated_answer.txt"));
    ASSERT_TRUE(r) << r.error().to_string();
    const auto& v = *r;
    EXPECT_EQ(v["Identification"]["ProductIdentifier"]["ProductName"], "アセトン \"工業用\" グレード");
    EXPECT_EQ(v["Identification"]["RecommendedUseAndRestrictions"]["RecommendedUse"].dump(),
              "[\"溶剤\",\"洗浄剤\"]");
    ASSERT_EQ(v["Composition"]["CompositionAndIngredients"].size(), 2u);
    EXPECT_EQ(v["Composition"]["CompositionAndIngredients"][1]["CAS"], "7732-18-5");
    EXPECT_EQ(v["HazardIdentification"]["HazardsSummary"]["AdditionalInfo"]["FullText"][0], "引火性の高い液体及び蒸気");
}

TEST(LlmRepair, LadderGivesUpOnWhatNoRepairFixes) {
    const std::vector<std::string> cases = {
        "```JSON\n{\"a\":1}\n```",
        "```json\n{\"a\":1}\n```\nLet me know if you need more.",
        R"({"a": "x "y": z"})",
        R"({"a": 1}})",
        "[1 2]",
        R"({"a": {"b":1} "c": 2})",
        std::string(128, '[') + std::string(128, ']'),
        "",
    };
    for (const auto& c : cases) {
        auto r = llm::parse_llm_json(c);
        ASSERT_FALSE(r) << c << " gave " << r->dump();
        ASSERT_TRUE(r.error().is<veltrane::converter::ConvertError::LlmParse>());
        EXPECT_EQ(r.error().to_string().rfind("LLM response parse error: Invalid JSON: ", 0), 0u) << c;
    }
}

TEST(LlmRepair, ProseIsReportedQuotedAndDumped) {
    EventCapture events;
    const std::string prose = "I could not find a safety data sheet in this text. " + std::string(600, 'x') +
                              " marker-" + std::to_string(getpid());
    auto r = llm::parse_llm_json("  " + prose + "\n");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), "LLM response parse error: Invalid JSON: expected value at line 1 column 1\n"
                                     "Raw (first 500 chars): " + prose.substr(0, 500));
    EXPECT_EQ(events.messages(std::string(llm::kEventTarget), Level::Warn),
              (std::vector<std::string>{"JSON parse error near col 0: ..." + prose.substr(0, 240) + "...",
                                        "Full raw JSON written to /tmp/sds_llm_raw_error.json"}));
    EXPECT_EQ(slurp("/tmp/sds_llm_raw_error.json"), prose);  // the whole stripped answer
}

TEST(LlmRepair, ExcerptCountsCharactersFromTheWholeText) {
    // An error in column 10 of line 40: the excerpt is taken as if the text were one line.
    std::string answer = "[";
    for (int i = 0; i < 38; ++i) answer += "\n1,";
    answer += "\n1, 2, 3, @";
    TempDir dir;
    EventCapture events;
    auto parsed = llm::parse_json_text(answer);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().column, 10u);
    EXPECT_NE(parsed.error().message.find("line 40 column 10"), std::string::npos) << parsed.error().message;
    llm::report_llm_json_failure(answer, parsed.error(), dir / "dump.json");
    auto warns = events.messages(std::string(llm::kEventTarget), Level::Warn);
    ASSERT_EQ(warns.size(), 2u);
    EXPECT_EQ(warns[0], "JSON parse error near col 9: ..." + answer + "...");

    // Columns beyond 120 start the excerpt 120 characters before; characters, not bytes.
    std::string wide;
    for (int i = 0; i < 400; ++i) wide += i % 2 ? "a" : "é";
    events.clear();
    auto err = llm::report_llm_json_failure(wide, {"m", 300}, dir / "dump.json");
    warns = events.messages(std::string(llm::kEventTarget), Level::Warn);
    ASSERT_EQ(warns.size(), 2u);
    std::string expect_excerpt;
    for (int i = 179; i < 400 && i < 179 + 240; ++i) expect_excerpt += i % 2 ? "a" : "é";
    EXPECT_EQ(warns[0], "JSON parse error near col 299: ..." + expect_excerpt + "...");
    std::string prefix;
    for (int i = 0; i < 500 && i < 400; ++i) prefix += i % 2 ? "a" : "é";
    EXPECT_EQ(err.to_string(), "LLM response parse error: Invalid JSON: m\nRaw (first 500 chars): " + prefix);

    // Column 0: no excerpt event, the dump event still comes.
    events.clear();
    llm::report_llm_json_failure("x", {"m", 0}, dir / "dump.json");
    EXPECT_EQ(events.messages(std::string(llm::kEventTarget), Level::Warn),
              (std::vector<std::string>{"Full raw JSON written to " + (dir / "dump.json")}));
}

TEST(LlmRepair, DumpFileIsPrivateAndReplacesALink) {
    TempDir dir;
    const std::string victim = dir / "victim.txt";
    const std::string dump = dir / "dump.json";
    { std::ofstream(victim) << "keep me"; }
    ASSERT_EQ(symlink(victim.c_str(), dump.c_str()), 0);
    mode_t old = umask(0);
    bool all = false;
    bool opened = llm::write_private_file(dump, "{\"a\": 1}}", &all);
    umask(old);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(all);
    EXPECT_EQ(slurp(victim), "keep me");
    struct stat st {};
    ASSERT_EQ(lstat(dump.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(slurp(dump), "{\"a\": 1}}");
    // Overwritten by the next failure; no temporary file is left behind.
    EXPECT_TRUE(llm::write_private_file(dump, "second"));
    EXPECT_EQ(slurp(dump), "second");
    std::size_t entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir / "")) ++entries;
    EXPECT_EQ(entries, 2u);
}

TEST(LlmRepair, MissingDumpDirectoryIsSilent) {
    TempDir dir;
    EventCapture events;
    auto err = llm::report_llm_json_failure("nope", {"expected value at line 1 column 1", 1}, dir / "no/such/dir.json");
    EXPECT_EQ(err.to_string(), "LLM response parse error: Invalid JSON: expected value at line 1 column 1\n"
                               "Raw (first 500 chars): nope");
    EXPECT_EQ(events.messages(std::string(llm::kEventTarget), Level::Warn),
              (std::vector<std::string>{"JSON parse error near col 0: ...nope..."}));
    EXPECT_FALSE(llm::write_private_file(dir / "no/such/dir.json", "x"));
}

}  // namespace
