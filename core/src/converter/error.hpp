// The converter's one error type: every fallible step of a conversion returns its value or a
// ConvertError, which travels up unchanged to the Python boundary and is raised there with its
// display text.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace veltrane::converter {

class ConvertError {
public:
    // Payloads, one per kind, in declaration order.
    struct Io { std::string description; };          // an operating-system I/O error
    struct Json { std::string description; };        // a JSON reading or writing error
    struct Http { std::string description; };        // an HTTP client error
    struct Extraction { std::string text; };
    struct Docx { std::string text; };
    struct UnsupportedFormat { std::string text; };
    struct Config { std::string text; };
    struct LlmApi { std::uint16_t status; std::string body; };
    struct LlmParse { std::string text; };
    struct ImageOnlyPdf { std::string text; };

    using Variant = std::variant<Io, Json, Http, Extraction, Docx, UnsupportedFormat, Config, LlmApi,
                                 LlmParse, ImageOnlyPdf>;

    template <class V>
        requires std::is_constructible_v<Variant, V&&>
    ConvertError(V&& v) : v_(std::forward<V>(v)) {}

    static ConvertError io(int os_error);
    static ConvertError extraction(std::string text) { return Extraction{std::move(text)}; }
    static ConvertError docx(std::string text) { return Docx{std::move(text)}; }
    static ConvertError unsupported_format(std::string text) { return UnsupportedFormat{std::move(text)}; }
    static ConvertError image_only_pdf(std::string text) { return ImageOnlyPdf{std::move(text)}; }
    static ConvertError http(std::string description) { return Http{std::move(description)}; }

    const Variant& variant() const { return v_; }
    template <class V>
    bool is() const { return std::holds_alternative<V>(v_); }
    template <class V>
    const V& as() const { return std::get<V>(v_); }

    // Writes the display text into the sink.
    void fmt(std::string& sink) const;
    std::string to_string() const;

private:
    Variant v_;
};

// "{system message} (os error {n})": how operating-system errors read in every message.
std::string describe_os_error(int os_error);

}  // namespace veltrane::converter
