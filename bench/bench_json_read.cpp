// Reads a generated MHLW-shaped document of about 5 MB by the text route and
// compares the rate with Python's json.loads on the same text, in one run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "model/document.hpp"

namespace {

std::string entry(int i) {
    std::string n = std::to_string(i);
    return R"({"SubstanceIdentifiers":{"SubstanceNames":{"IupacName":"ethanol )" + n +
           R"(","GenericName":"エタノール"},"CommonName":{"OtherName":["ethyl alcohol","alcohol"]},)"
           R"("SubstanceIdentity":{"CASno":{"FullText":["64-17-5"]},"OtherNo":[{"IdentityName":"EC","FullText":"200-578-6"}]},"CBI":false},)"
           R"("MolecularFormula":"C2H6O","SMILES":"CCO","MolecularWeight":46.07,)"
           R"("Concentration":{"NumericRangeWithUnitAndQualifier":{"LowerValue":{"ValueSymbol":">=","Value":10},)"
           R"("UpperValue":{"ValueSymbol":"<","Value":20.5},"Unit":"%","AdditionalInfo":{"ItemName":"wt","FullText":"重量%"}}},)"
           R"("gazetteNo":{"CSCL":{"CsclGazetteNo":["(2)-202"],"Classification":[{"ClassificationName":"優先評価化学物質","isApplicable":false}]},)"
           R"("ISHA":{"IshaGazetteNo":["既存"]}},"Use":"solvent \u00e9\n","AdditionalInfo":{"FullText":["note )" +
           n + R"("]}})";
}

std::string make_document(std::size_t target) {
    std::string doc = R"({"Datasheet":{"IssueDate":"2024-01-01","RevisionDate":["2024-06-01"],"VersionNo":["1"],)"
                      R"("JISVersionNo":["JIS Z 7253:2019"],"SDS-SchemaVersionNo":"1.0"},)"
                      R"("Composition":{"CompositionType":"mixture","CompositionAndConcentration":[)";
    for (int i = 0; doc.size() < target; ++i) {
        if (i) doc += ",\n";
        doc += entry(i);
    }
    doc += "]}}";
    return doc;
}

template <class Fn>
double best_seconds(int rounds, Fn&& fn) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        fn();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

}  // namespace

int main() {
    const std::string doc = make_document(5 * 1024 * 1024);
    const double mb = static_cast<double>(doc.size()) / (1024.0 * 1024.0);

    double ours = best_seconds(10, [&] {
        auto r = veltrane::model::SdsRoot::from_json_text(doc);
        if (!r) {
            std::cerr << "read failed: " << r.error() << "\n";
            std::exit(1);
        }
    });

    const char* path = "/tmp/veltrane_bench_doc.json";
    std::ofstream(path, std::ios::binary) << doc;
    std::string cmd =
        "python3 -c \"import json,time\n"
        "t=open('" + std::string(path) + "',encoding='utf-8').read()\n"
        "b=1e9\n"
        "for _ in range(10):\n"
        "  s=time.perf_counter(); json.loads(t); b=min(b,time.perf_counter()-s)\n"
        "print(b)\"";
    FILE* p = popen(cmd.c_str(), "r");
    double python = 0;
    if (p == nullptr || std::fscanf(p, "%lf", &python) != 1) {
        std::cerr << "could not time json.loads\n";
        return 1;
    }
    pclose(p);
    std::remove(path);

    std::printf("document: %.2f MB\n", mb);
    std::printf("SdsRoot::from_json_text: %.1f MB/s\n", mb / ours);
    std::printf("json.loads:              %.1f MB/s\n", mb / python);
    std::printf("ratio (ours / json.loads): %.2f\n", python / ours);
    return 0;
}
