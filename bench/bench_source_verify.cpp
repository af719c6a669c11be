// The source checks of a large conversion: 1,000 composition entries whose names and CAS numbers
// are looked up in an 80,000-character source, most of them only after normalisation. The cost
// must follow names + text, not names x text.
#include <chrono>
#include <cstdio>
#include <string>

#include "converter/validator/source_verify.hpp"
#include "model/document.hpp"

namespace {

veltrane::model::SdsRoot make_document(int entries) {
    std::string doc = R"({"Identification":{"TradeProductIdentity":{"TradeNameEN":"Solvent Blend 7"}},)"
                      R"("Composition":{"CompositionAndConcentration":[)";
    for (int i = 0; i < entries; ++i) {
        if (i) doc += ",";
        const std::string n = std::to_string(i);
        // The IupacName is in the source only with other blanks; the GenericName is missing.
        doc += R"({"SubstanceIdentifiers":{"SubstanceNames":{"IupacName":"2,4-dinitro phenol )" + n +
               R"(","GenericName":"compound )" + n + R"( absent"},"SubstanceIdentity":{"CASno":{"FullText":["64-17-5"]}}}})";
    }
    doc += "]}}";
    auto root = veltrane::model::SdsRoot::from_json_text(doc);
    if (!root) {
        std::fprintf(stderr, "document: %s\n", root.error().c_str());
        std::exit(1);
    }
    return std::move(*root);
}

std::string make_source(std::size_t chars) {
    std::string s = "SAFETY DATA SHEET ethanol 64 - 17 - 5 ";
    for (int i = 0; s.size() < chars; ++i) s += "2,4-dinitrophenol " + std::to_string(i) + " listed; ";
    s.resize(chars);
    return s;
}

}  // namespace

int main() {
    const auto document = make_document(1000);
    const std::string source = make_source(80'000);
    double best = 1e9;
    std::size_t warnings = 0;
    for (int round = 0; round < 5; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        warnings = veltrane::validator::verify_against_source(document, source, {}).size();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    std::printf("1000 entries, %zu-character source: %zu warnings, best of 5: %.1f ms\n", source.size(), warnings,
                best * 1000.0);
    std::printf("target: under 200 ms (names + text, not names x text)\n");
    return 0;
}
