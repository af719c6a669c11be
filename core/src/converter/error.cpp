/*
 * Builds the display text of a ConvertError. describe_os_error turns an errno value into its
 * system message followed by the number, and io wraps that in an Io payload. fmt visits the
 * variant with one lambda per alternative and writes a label and the payload's text. to_string
 * gathers fmt's output into a new string.
 */
#include "converter/error.hpp"

#include <cstring>

namespace veltrane::converter {

std::string describe_os_error(int os_error) {
    char buf[256];
    // GNU strerror_r returns the message, which may or may not live in buf.
    const char* msg = strerror_r(os_error, buf, sizeof buf);
    // Copied into a std::string before returning, because msg may point into buf, which ends with
    // this function; errno 2 reads "<message> (os error 2)".
    std::string out = msg;
    out += " (os error ";
    out += std::to_string(os_error);
    out += ')';
    return out;
}

ConvertError ConvertError::io(int os_error) { return Io{describe_os_error(os_error)}; }

namespace {

// Merges the lambdas into one callable, so std::visit calls the overload that matches the payload
// type held; the guide below lets Overload{...} deduce its lambda types.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

void ConvertError::fmt(std::string& sink) const {
    std::visit(Overload{
                   [&](const Io& e) { sink += "IO error: "; sink += e.description; },
                   [&](const Json& e) { sink += "JSON error: "; sink += e.description; },
                   [&](const Http& e) { sink += "HTTP error: "; sink += e.description; },
                   [&](const Extraction& e) { sink += "Extraction failed: "; sink += e.text; },
                   [&](const Docx& e) { sink += "DOCX error: "; sink += e.text; },
                   [&](const UnsupportedFormat& e) { sink += "Unsupported file format: "; sink += e.text; },
                   [&](const Config& e) { sink += "Configuration error: "; sink += e.text; },
                   [&](const LlmApi& e) {
                       // Status and body are joined with " - ": status 429 and body "x" read "LLM
                       // API error: 429 - x".
                       sink += "LLM API error: ";
                       sink += std::to_string(e.status);
                       sink += " - ";
                       sink += e.body;
                   },
                   [&](const LlmParse& e) { sink += "LLM response parse error: "; sink += e.text; },
                   [&](const ImageOnlyPdf& e) {
                       sink += "PDF appears to be image-only (OCR unavailable): ";
                       sink += e.text;
                   },
               },
               v_);
}

std::string ConvertError::to_string() const {
    std::string s;
    fmt(s);
    return s;
}

}  // namespace veltrane::converter
