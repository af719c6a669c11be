// PubChem enrichment: name comparison, the warning records, and lookups against a loopback server.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "enrichment/cas_warning.hpp"
#include "enrichment/pubchem.hpp"
#include "event_capture.hpp"
#include "fake_http_server.hpp"
#include "json/printer.hpp"
#include "model/document.hpp"
#include "runtime/runtime.hpp"

namespace ve = veltrane::enrichment;
namespace vm = veltrane::model;
namespace vj = veltrane::json;
using veltrane::testing::FakeHttpServer;
using veltrane::testing::ScriptedResponse;
using Clock = std::chrono::steady_clock;

namespace {

// Builds the exact request target the enrichment must send for one CAS text, so the targets the
// server records can be compared as plain strings. For example, "64-17-5" gives
// "/rest/pug/compound/name/64-17-5/property/IUPACName,MolecularFormula,CID/JSON".
std::string property_path(const std::string& cas) {
    return "/rest/pug/compound/name/" + cas + "/property/IUPACName,MolecularFormula,CID/JSON";
}

// Status 200 with a JSON content type. The body is passed through unchecked, so tests can also
// send non-JSON or oddly shaped JSON as if it were a normal answer.
ScriptedResponse json_answer(const std::string& body) {
    return ScriptedResponse(200, {{"Content-Type", "application/json"}}, body);
}

// Puts the name into a one-row PropertyTable as it stands, with no escaping. The CID and formula
// are fixed, and no assertion reads them; only IUPACName reaches the warnings.
ScriptedResponse iupac_answer(const std::string& name) {
    return json_answer(R"({"PropertyTable":{"Properties":[{"CID":702,"MolecularFormula":"C2H6O","IUPACName":")" + name +
                       R"("}]}})");
}

// A parse failure is recorded as a non-fatal test failure that shows the parser's error. An empty
// SdsRoot is then returned so the rest of the test still runs.
vm::SdsRoot read_document(const std::string& text) {
    auto doc = vm::SdsRoot::from_json_text(text);
    EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error());
    return doc.ok() ? std::move(doc.value()) : vm::SdsRoot{};
}

// One composition entry with the given names member (may be empty) and CAS texts.
std::string entry(const std::string& names, const std::vector<std::string>& cas) {
    std::string list;
    // Quotes each text and joins them with commas. {"a","b"} gives "a","b" with the quotes
    // included, and an empty vector gives an empty FullText array.
    for (const auto& c : cas) list += (list.empty() ? "\"" : ",\"") + c + "\"";
    std::string ids = "\"SubstanceIdentity\":{\"CASno\":{\"FullText\":[" + list + "]}}";
    // SubstanceNames is left out entirely when names is empty, which is how tests build an entry
    // with no SDS name. For example, entry("", {"64-17-5"}) yields
    // {"SubstanceIdentifiers":{"SubstanceIdentity":{"CASno":{"FullText":["64-17-5"]}}}}.
    if (!names.empty()) ids = "\"SubstanceNames\":" + names + "," + ids;
    return "{\"SubstanceIdentifiers\":{" + ids + "}}";
}

// Entries are inserted verbatim, so hand-written raw JSON objects can sit beside the output of
// entry() in one list.
std::string composition(const std::vector<std::string>& entries) {
    std::string list;
    for (const auto& e : entries) list += (list.empty() ? "" : ",") + e;
    return "{\"Composition\":{\"CompositionAndConcentration\":[" + list + "]}}";
}

// Points the settings at the loopback server and shortens both pauses so lookups run quickly.
// Every other field keeps its default.
ve::PubChemSettings fast_settings(const FakeHttpServer& server) {
    ve::PubChemSettings s;
    s.base_url = server.base_url();
    s.pause_after_lookup = std::chrono::milliseconds(5);
    s.pause_before_retry = std::chrono::milliseconds(10);
    return s;
}

// Runs the synchronous entry point inside the shared runtime and returns its Result unchanged.
veltrane::Result<std::vector<ve::CasWarning>> run_enrichment(const vm::SdsRoot& doc, const ve::PubChemSettings& s) {
    return veltrane::runtime::shared_runtime().block_on([&] { return ve::enrich_composition(doc, s); });
}

// Turns the whole warning list into one compact JSON array, so a test can check both the content
// and the order of the warnings with a single string comparison.
std::string printed(const std::vector<ve::CasWarning>& warnings) {
    vj::Value list = vj::Value::array();
    for (const auto& w : warnings) list.push_back(ve::CasWarning::to_json_value(w));
    return vj::print_compact(list);
}

}  // namespace

// Taken together, the cases pin down the rule. Words are lower-cased with Unicode rules and split
// on white space, including tabs and U+3000. Only distinct words count. Two names are similar when
// the shared words make up at least half of all distinct words in both names. So 2 shared of 4 is
// similar, 2 of 5 is not, and a name with no words never matches.
TEST(EnrichmentNames, Similarity) {
    struct Case {
        const char* a;
        const char* b;
        bool similar;
    };
    const std::vector<Case> cases = {
        {"ethanol", "Ethanol", true},
        {"sodium chloride", "sodium hydroxide", false},  // 1 of 3 words
        {"propan-2-ol", "2-propanol", false},
        {"acetic acid", "Acetic  acid\t", true},
        {"acetic acid glacial", "acetic acid", true},          // 2 of 3
        {"a b c d", "a b e f", false},                         // 2 of 6
        {"a b c", "a b d e", false},                           // 2 of 5 (0.4)
        {"a b", "a b c d", true},                              // exactly 0.5
        {"ÉTHANOL", "éthanol", true},                          // Unicode lower-casing
        {"water water", "water", true},                        // distinct words only
        {"water,", "water", false},                            // punctuation stays in its word
        {"酢酸\u3000エチル", "酢酸 エチル", true},              // U+3000 separates words
        {"   ", "water", false},
        {"", "", false},
    };
    // Each pair is checked in both argument orders, so names_similar must give the same answer
    // whichever name comes first.
    for (const auto& c : cases) {
        EXPECT_EQ(ve::names_similar(c.a, c.b), c.similar) << c.a << " / " << c.b;
        EXPECT_EQ(ve::names_similar(c.b, c.a), c.similar) << c.b << " / " << c.a;
    }
}

// Each warning becomes a single-key object named after its kind. NameMismatch takes its fields in
// the order cas, pubchem_name, sds_name. Non-ASCII text is printed as UTF-8 characters, and pretty
// output indents by two spaces.
TEST(EnrichmentWarnings, ValueForm) {
    EXPECT_EQ(vj::print_compact(ve::CasWarning::to_json_value(ve::CasWarning::NotFound{"64-17-5"})),
              R"({"NotFound":{"cas":"64-17-5"}})");
    vj::Value mismatch =
        ve::CasWarning::to_json_value(ve::CasWarning::NameMismatch{"1310-73-2", "sodium chloride", "水酸化ナトリウム"});
    EXPECT_EQ(vj::print_pretty(mismatch),
              "{\n  \"NameMismatch\": {\n    \"cas\": \"1310-73-2\",\n    \"pubchem_name\": \"sodium chloride\",\n"
              "    \"sds_name\": \"水酸化ナトリウム\"\n  }\n}");
    // Empty texts are kept: the report is not pruned.
    EXPECT_EQ(vj::print_compact(ve::CasWarning::to_json_value(ve::CasWarning::NameMismatch{"", "", ""})),
              R"({"NameMismatch":{"cas":"","pubchem_name":"","sds_name":""}})");
}

// Known codes get their standard reason phrase. Codes missing from the table get "<unknown status
// code>", even inside valid ranges such as 299 and 599.
TEST(EnrichmentStatus, StandardReasonPhrases) {
    EXPECT_EQ(ve::describe_status(503), "503 Service Unavailable");
    EXPECT_EQ(ve::describe_status(500), "500 Internal Server Error");
    EXPECT_EQ(ve::describe_status(429), "429 Too Many Requests");
    EXPECT_EQ(ve::describe_status(418), "418 I'm a teapot");
    EXPECT_EQ(ve::describe_status(599), "<unknown status code>");
    EXPECT_EQ(ve::describe_status(299), "<unknown status code>");
}

// One lookup per CAS text leads to one of four results: a 404 gives NotFound; a name that fails
// the similarity test gives NameMismatch; transport, status or parse failures give a warning event
// only; and a well-formed answer that lacks a usable string IUPACName gives nothing at all.
TEST(Enrichment, OutcomesPerNumberInLookupOrder) {
    FakeHttpServer server;
    server.enqueue(property_path("64-17-5"), iupac_answer("ethanol"));
    server.enqueue(property_path("7732-18-5"), ScriptedResponse(404, {}, R"({"Fault":{"Code":"PUGREST.NotFound"}})"));
    server.enqueue(property_path("1310-73-2"), iupac_answer("sodium chloride"));
    server.enqueue(property_path("67-63-0"), iupac_answer("propan-2-ol"));
    server.enqueue(property_path("50-00-0"), iupac_answer("formaldehyde"));
    server.enqueue(property_path("7647-14-5"), iupac_answer("sodium chloride"));
    server.enqueue(property_path("71-43-2"), ScriptedResponse(503, {}, "busy"));
    server.enqueue(property_path("108-88-3"), json_answer("<html>not json</html>"));
    server.enqueue(property_path("67-64-1"), json_answer(R"({"PropertyTable":{"Properties":[{"CID":180}]}})"));
    server.enqueue(property_path("7664-93-9"), json_answer(R"({"PropertyTable":{"Properties":[{"IUPACName":7}]}})"));
    server.enqueue(property_path("7697-37-2"), json_answer(R"({"Waiting":{"ListKey":"123"}})"));

    // The SDS name is taken in the order IupacName, then CasInventoryName, then GenericName. For
    // 67-63-0 this makes "2-propanol", not "isopropanol", the name compared with "propan-2-ol",
    // and the 1 of 3 shared words makes it a mismatch.
    vm::SdsRoot doc = read_document(composition({
        entry(R"({"IupacName":"Ethanol","GenericName":"alcohol"})", {"64-17-5", "7732-18-5"}),
        entry(R"({"IupacName":"sodium hydroxide"})", {"1310-73-2"}),
        entry(R"({"CasInventoryName":"2-propanol","GenericName":"isopropanol"})", {"67-63-0"}),
        // The first present name counts even when empty: no comparison.
        entry(R"({"IupacName":"","CasInventoryName":"Ethanol"})", {"50-00-0"}),
        // A name of white space only has no words, so it never matches.
        entry(R"({"GenericName":" \u3000 "})", {"7647-14-5"}),
        entry("", {"64-17-6", "71-43-2", "108-88-3"}),
        entry(R"({"IupacName":"acetone"})", {"67-64-1", "7664-93-9", "7697-37-2"}),
        R"({"SubstanceIdentifiers":{"SubstanceNames":{"IupacName":"no numbers"}}})",
        "{}",
    }));

    veltrane::testing::EventCapture events;
    auto result = run_enrichment(doc, fast_settings(server));
    ASSERT_TRUE(result.ok());
    // Only four warnings come from eleven requests. For example, 64-17-5 answers "ethanol" against
    // "Ethanol", which is similar, so it produces no warning. Also, sds_name keeps the
    // white-space-only name exactly as written in the document.
    EXPECT_EQ(printed(*result),
              R"([{"NotFound":{"cas":"7732-18-5"}},)"
              R"({"NameMismatch":{"cas":"1310-73-2","pubchem_name":"sodium chloride","sds_name":"sodium hydroxide"}},)"
              R"({"NameMismatch":{"cas":"67-63-0","pubchem_name":"propan-2-ol","sds_name":"2-propanol"}},)"
              "{\"NameMismatch\":{\"cas\":\"7647-14-5\",\"pubchem_name\":\"sodium chloride\",\"sds_name\":\" \u3000 \"}}]");

    // One request per valid number, in document order; the malformed number is never sent.
    std::vector<std::string> targets;
    // Every lookup must be a body-less GET, and the recorded targets show both the order of the
    // requests and that no text was asked twice.
    for (const auto& r : server.requests()) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_TRUE(r.body.empty());
        targets.push_back(r.target);
    }
    EXPECT_EQ(targets, (std::vector<std::string>{
                           property_path("64-17-5"), property_path("7732-18-5"), property_path("1310-73-2"),
                           property_path("67-63-0"), property_path("50-00-0"), property_path("7647-14-5"),
                           property_path("71-43-2"), property_path("108-88-3"), property_path("67-64-1"),
                           property_path("7664-93-9"), property_path("7697-37-2")}));

    // Only warn-level events under the enrichment's own target are counted. The malformed 64-17-6
    // is rejected before any request is made, yet its warning still takes its place in lookup
    // order.
    auto warns = events.with(std::string(ve::kEventTarget), veltrane::events::Level::Warn);
    ASSERT_EQ(warns.size(), 3u);
    EXPECT_EQ(warns[0].message,
              "PubChem lookup error for CAS 64-17-6: Extraction failed: Invalid CAS number: 64-17-6");
    EXPECT_EQ(warns[1].message,
              "PubChem lookup error for CAS 71-43-2: Extraction failed: PubChem returned HTTP 503 Service Unavailable");
    EXPECT_TRUE(warns[2].message.starts_with(
        "PubChem lookup error for CAS 108-88-3: Extraction failed: PubChem JSON parse failed: "))
        << warns[2].message;
    // Exactly three events at any level over the whole run. This shows that the CID-only,
    // numeric-IUPACName and Waiting answers are dropped without logging anything.
    EXPECT_EQ(events.all().size(), 3u);
}

TEST(Enrichment, RequestCarriesNoHeaderOfItsOwn) {
    FakeHttpServer server;
    server.enqueue(property_path("64-17-5"), iupac_answer("ethanol"));
    // The entry has no SDS name, so the answer is never compared and the result stays empty. The
    // test looks only at what went out on the wire.
    auto result = run_enrichment(read_document(composition({entry("", {"64-17-5"})})), fast_settings(server));
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result->empty());
    ASSERT_EQ(server.request_count(), 1u);
    // Header names are compared in lower case. Only host and accept may appear, so the client must
    // add no user agent, content type or other header of its own.
    for (const auto& name : server.requests()[0].header_names())
        EXPECT_TRUE(name == "host" || name == "accept") << name;
}

TEST(Enrichment, NoCasNumberNoRequest) {
    FakeHttpServer server;
    // Each document stops one level deeper before reaching a CAS text. All four must succeed with
    // no warnings, and the one server shared across them must see zero requests in total.
    for (const char* text : {"{}", R"({"Composition":{}})", R"({"Composition":{"CompositionAndConcentration":[]}})",
                             R"({"Composition":{"CompositionAndConcentration":[{},{"SubstanceIdentifiers":{}},
                                 {"SubstanceIdentifiers":{"SubstanceIdentity":{"CASno":{}}}}]}})"}) {
        auto result = run_enrichment(read_document(text), fast_settings(server));
        ASSERT_TRUE(result.ok()) << text;
        EXPECT_TRUE(result->empty()) << text;
    }
    EXPECT_EQ(server.request_count(), 0u);
}

TEST(Enrichment, LookupsOneAfterAnotherWithTheirPauses) {
    FakeHttpServer server;
    server.enqueue(property_path("64-17-5"), iupac_answer("ethanol"));
    server.enqueue(property_path("7732-18-5"), iupac_answer("oxidane"));
    // A default-constructed settings object keeps the real pauses; only the base URL is changed.
    ve::PubChemSettings settings;  // the real pauses
    settings.base_url = server.base_url();
    vm::SdsRoot doc = read_document(composition({entry(R"({"IupacName":"ethanol"})", {"64-17-5", "7732-18-5", "1-1-1"})}));

    auto started = Clock::now();
    auto result = run_enrichment(doc, settings);
    auto elapsed = Clock::now() - started;
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(printed(*result), R"([{"NameMismatch":{"cas":"7732-18-5","pubchem_name":"oxidane","sds_name":"ethanol"}}])");
    EXPECT_EQ(server.request_count(), 2u);
    // 250 ms after each of the three texts, the malformed one included.
    EXPECT_GE(elapsed, std::chrono::milliseconds(750));
}

// The pause after a lookup and the pause before a repeated 429 are timers, not sleeping threads:
// on a runtime with one blocking thread, other blocking work runs during either pause, while the
// enrichment is still unfinished and before its next request goes out.
TEST(Enrichment, PausesHoldNoThread) {
    struct Case {
        const char* name;
        std::vector<ScriptedResponse> answers;
        bool long_retry_pause;  // else a long pause after the lookup
        std::size_t requests;
    };
    const std::vector<Case> cases = {
        {"pause after the lookup", {iupac_answer("ethanol")}, false, 1},
        {"pause before the repeat", {ScriptedResponse(429), iupac_answer("ethanol")}, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server;
        for (const auto& a : c.answers) server.enqueue(property_path("64-17-5"), a);
        ve::PubChemSettings settings = fast_settings(server);
        (c.long_retry_pause ? settings.pause_before_retry : settings.pause_after_lookup) = std::chrono::seconds(2);
        vm::SdsRoot doc = read_document(composition({entry(R"({"IupacName":"Ethanol"})", {"64-17-5"})}));

        // One worker thread and one blocking thread. If a pause put a thread to sleep, the probe
        // could not run until the pause ended.
        veltrane::runtime::Runtime::Settings one_blocking;
        one_blocking.worker_threads = 1;
        one_blocking.max_blocking_threads = 1;
        veltrane::runtime::Runtime rt(one_blocking);
        // Here block_on returns the handle from the async variant rather than a finished result,
        // so the enrichment keeps running in the background while the test goes on.
        auto enrichment = rt.block_on([&] { return ve::enrich_composition_async(doc, settings); });
        // Waits until the first request has reached the server, so the probe starts only once the
        // enrichment is inside the pause that follows it.
        ASSERT_TRUE(server.wait_for_requests(1));
        // Runs on the pool's only thread once the first request has its answer.
        auto during_pause = rt.spawn_blocking([&] { return server.request_count(); }).get();
        ASSERT_TRUE(during_pause);
        EXPECT_EQ(*during_pause, 1u);
        EXPECT_FALSE(enrichment.ready());
        // get() waits for the enrichment to finish. The outer check covers the handle having a
        // value, and the inner check covers the enrichment's own Result.
        auto outcome = enrichment.get();
        ASSERT_TRUE(outcome);
        ASSERT_TRUE(outcome->ok());
        EXPECT_TRUE(outcome->value().empty());
        EXPECT_EQ(server.request_count(), c.requests);
    }
}

TEST(Enrichment, TooManyRequestsIsRetriedAfterASecond) {
    FakeHttpServer server;
    server.enqueue(property_path("64-17-5"), ScriptedResponse(429, {{"Retry-After", "1"}}, "slow down"));
    server.enqueue(property_path("64-17-5"), iupac_answer("propan-2-ol"));
    ve::PubChemSettings settings = fast_settings(server);
    // Takes the retry pause from a default-constructed settings object, so the one-second lower
    // bound below meets the real wait. The pause after each lookup stays short.
    settings.pause_before_retry = ve::PubChemSettings{}.pause_before_retry;  // the real one
    vm::SdsRoot doc = read_document(composition({entry(R"({"IupacName":"ethanol"})", {"64-17-5"})}));

    auto started = Clock::now();
    auto result = run_enrichment(doc, settings);
    auto elapsed = Clock::now() - started;
    ASSERT_TRUE(result.ok());
    // The second answer is used as if it were the first.
    EXPECT_EQ(printed(*result),
              R"([{"NameMismatch":{"cas":"64-17-5","pubchem_name":"propan-2-ol","sds_name":"ethanol"}}])");
    EXPECT_EQ(server.request_count(), 2u);
    EXPECT_GE(elapsed, std::chrono::milliseconds(1000));
}

// Each number is repeated at most once after a 429. For 7732-18-5 the 404 from the repeat becomes
// NotFound. For 1310-73-2 a second 429 ends its lookup with a warning, so the third scripted
// answer is never requested.
TEST(Enrichment, SecondTooManyRequestsIsNotRepeated) {
    FakeHttpServer server;
    server.enqueue(property_path("7732-18-5"), ScriptedResponse(429));
    server.enqueue(property_path("7732-18-5"), ScriptedResponse(404));
    server.enqueue(property_path("1310-73-2"), ScriptedResponse(429));
    server.enqueue(property_path("1310-73-2"), ScriptedResponse(429));
    server.enqueue(property_path("1310-73-2"), iupac_answer("never asked"));
    vm::SdsRoot doc = read_document(composition({entry(R"({"IupacName":"ethanol"})", {"7732-18-5", "1310-73-2"})}));

    veltrane::testing::EventCapture events;
    auto result = run_enrichment(doc, fast_settings(server));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(printed(*result), R"([{"NotFound":{"cas":"7732-18-5"}}])");
    EXPECT_EQ(server.requests_for(property_path("1310-73-2")).size(), 2u);
    EXPECT_EQ(events.messages(std::string(ve::kEventTarget), veltrane::events::Level::Warn),
              (std::vector<std::string>{"PubChem lookup error for CAS 1310-73-2: Extraction failed: PubChem returned "
                                        "HTTP 429 Too Many Requests"}));
}

TEST(Enrichment, TransportFailures) {
    FakeHttpServer server;
    // A cut body after a complete header block is a body failure, not a send failure.
    server.enqueue(property_path("64-17-5"),
                   [] {
                       ScriptedResponse r;
                       // The raw text skips the status and header fields. The response promises
                       // 100 bytes of body but sends only the 6 bytes of {"Prop, so the headers
                       // arrive whole and the body fails to parse.
                       r.raw = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"Prop";
                       return r;
                   }());
    // The repeat after this 429 gets a reply that is not HTTP at all. Its failure is reported with
    // the "(retry)" tag, which tells it apart from a failure of the first send.
    server.enqueue(property_path("7732-18-5"), ScriptedResponse(429));
    server.enqueue(property_path("7732-18-5"), [] {
        ScriptedResponse r;
        r.raw = "not an HTTP answer\r\n\r\n";
        return r;
    }());
    vm::SdsRoot doc = read_document(composition({entry("", {"64-17-5", "7732-18-5"})}));
    veltrane::testing::EventCapture events;
    auto result = run_enrichment(doc, fast_settings(server));
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result->empty());
    auto warns = events.messages(std::string(ve::kEventTarget), veltrane::events::Level::Warn);
    ASSERT_EQ(warns.size(), 2u);
    EXPECT_TRUE(warns[0].starts_with("PubChem lookup error for CAS 64-17-5: Extraction failed: PubChem JSON parse "
                                     "failed: "))
        << warns[0];
    EXPECT_TRUE(warns[1].starts_with("PubChem lookup error for CAS 7732-18-5: Extraction failed: PubChem request "
                                     "failed (retry): "))
        << warns[1];

    // Nothing listening: every number fails on its own and the next one is still tried.
    const std::string base = server.base_url();
    // The server is stopped before its old address is reused, so every connection attempt in the
    // second run fails.
    server.stop();
    // Clears the events from the first run so the counts below cover only the second run.
    events.clear();
    ve::PubChemSettings closed;
    closed.base_url = base;
    closed.pause_after_lookup = std::chrono::milliseconds(1);
    result = run_enrichment(doc, closed);
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result->empty());
    warns = events.messages(std::string(ve::kEventTarget), veltrane::events::Level::Warn);
    ASSERT_EQ(warns.size(), 2u);
    EXPECT_TRUE(warns[0].starts_with("PubChem lookup error for CAS 64-17-5: Extraction failed: PubChem request "
                                     "failed: "))
        << warns[0];
    EXPECT_TRUE(warns[1].starts_with("PubChem lookup error for CAS 7732-18-5: Extraction failed: PubChem request "
                                     "failed: "))
        << warns[1];
}
