#include "converter/llm/sections.hpp"

#include <algorithm>
#include <utility>

#include "converter/llm/repair.hpp"
#include "json/error.hpp"
#include "json/printer.hpp"
#include "model/engine.hpp"
#include "util/events.hpp"
#include "util/unicode.hpp"

namespace veltrane::llm {

namespace {

using json::Value;

constexpr std::size_t kPreviewChars = 200;

// How an object met by the normalisation is treated.
enum class Place {
    Plain,           // joins and flattening apply
    AdditionalInfo,  // the direct value of an "AdditionalInfo" member: neither applies
    ListFullText,    // a record whose "FullText" is a list of texts: only its FullText stays as is
};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool is_nonblank_text(const Value& v) { return v.is_string() && !unicode::is_blank(v.get_ref<const std::string&>()); }

// An array of at least one element, all of them texts: the non-empty ones joined by line feeds.
bool join_text_array(Value& v) {
    if (!v.is_array()) return false;
    const auto& items = v.get_ref<const Value::array_t&>();
    if (items.empty()) return false;
    for (const auto& item : items)
        if (!item.is_string()) return false;
    std::string joined;
    bool any = false;
    for (const auto& item : items) {
        const auto& s = item.get_ref<const std::string&>();
        if (s.empty()) continue;
        if (any) joined += '\n';
        joined += s;
        any = true;
    }
    v = Value(std::move(joined));
    return true;
}

void normalize(Value& value, Place place) {
    if (value.is_array()) {
        for (auto& item : value.get_ref<Value::array_t&>()) normalize(item, place);
        return;
    }
    if (!value.is_object()) return;
    auto& members = value.get_ref<Value::object_t&>();
    if (place != Place::AdditionalInfo) {
        for (std::string_view key : JOINED_TEXT_KEYS) {
            if (place == Place::ListFullText && key == "FullText") continue;
            auto it = members.find(std::string(key));
            if (it != members.end()) join_text_array(it->second);
        }
        for (std::string_view key : FLATTENED_PROPERTY_KEYS) {
            auto it = members.find(std::string(key));
            if (it == members.end() || !it->second.is_object()) continue;
            if (auto text = flatten_text_value(it->second)) it->second = Value(std::move(*text));
        }
    }
    for (auto& [key, member] : members) {
        Place child = Place::Plain;
        if (key == "AdditionalInfo")
            child = Place::AdditionalInfo;
        else if (contains(LIST_FULL_TEXT_OWNER_KEYS, key))
            child = Place::ListFullText;
        normalize(member, child);
    }
}

// The first `max_chars` characters of the value's compact form.
std::string preview_of(const Value& v) {
    std::string text = json::print_compact(v);
    std::size_t i = 0;
    for (std::size_t n = 0; n < kPreviewChars && i < text.size(); ++n) unicode::next_code_point(text, i);
    text.resize(i);
    return text;
}

// The section under its key, read by its type's reader; a rejected section is left absent,
// reported and named in the skipped list.
template <class Fd>
void read_section(Value::object_t& members, model::SdsRoot& document, std::vector<std::string>& skipped) {
    auto it = members.find(std::string(Fd::key));
    if (it == members.end()) return;
    Value value = std::move(it->second);
    members.erase(it);

    using X = typename Fd::value_type;
    if constexpr (model::is_vector<X>::value) {
        if (value.is_object()) {
            Value list = Value::array();
            list.push_back(std::move(value));
            value = std::move(list);
        }
    }
    // The reader consumes the value, so the preview is made first (only when someone listens).
    std::string preview = events::enabled() ? preview_of(value) : std::string();
    try {
        document.*Fd::member = model::detail::read_strict_value<X>(std::move(value));
    } catch (const json::ReadError& e) {
        std::string message = "Section '";
        message += Fd::key;
        message += "' skipped (schema mismatch): ";
        message += e.message;
        message += " | value preview: ";
        message += preview;
        events::emit(events::Level::Warn, kLlmEventTarget, message);
        skipped.emplace_back(Fd::key);
    }
}

}  // namespace

std::optional<std::string> flatten_text_value(const Value& value) {
    if (value.is_string()) {
        if (is_nonblank_text(value)) return value.get<std::string>();
        return std::nullopt;
    }
    if (value.is_array()) {
        std::string joined;
        bool any = false;
        for (const auto& item : value.get_ref<const Value::array_t&>()) {
            if (!is_nonblank_text(item)) continue;
            if (any) joined += '\n';
            joined += item.get_ref<const std::string&>();
            any = true;
        }
        if (!any) return std::nullopt;
        return joined;
    }
    if (value.is_object()) {
        const auto& members = value.get_ref<const Value::object_t&>();
        if (auto it = members.find("FullText"); it != members.end()) {
            if (auto text = flatten_text_value(it->second)) return text;
        }
        if (auto it = members.find("AdditionalInfo"); it != members.end() && it->second.is_object()) {
            const auto& inner = it->second.get_ref<const Value::object_t&>();
            if (auto ft = inner.find("FullText"); ft != inner.end()) return flatten_text_value(ft->second);
        }
    }
    return std::nullopt;
}

void normalize_text_properties(Value& value, bool inside_additional_info) {
    normalize(value, inside_additional_info ? Place::AdditionalInfo : Place::Plain);
}

Result<ParsedSections, converter::ConvertError> read_llm_sections(Value value) {
    normalize_text_properties(value, false);
    if (!value.is_object()) return fail(converter::ConvertError::LlmParse{"LLM output is not a JSON object"});
    auto& members = value.get_ref<Value::object_t&>();

    // A single section sent as a list of records is read from its first record.
    for (std::string_view key : SINGLE_OBJECT_SECTION_KEYS) {
        auto it = members.find(std::string(key));
        if (it == members.end() || !it->second.is_array()) continue;
        auto& items = it->second.get_ref<Value::array_t&>();
        if (items.empty() || !items.front().is_object()) continue;
        Value first = std::move(items.front());
        it->second = std::move(first);
    }

    ParsedSections out;
    model::for_each_field<model::SdsRoot>([&](auto fd) { read_section<decltype(fd)>(members, out.document, out.skipped); });
    return out;
}

Result<ParsedSections, converter::ConvertError> parse_llm_sections(std::string_view answer) {
    auto value = parse_llm_json(answer);
    if (!value) return fail(std::move(value).error());
    return read_llm_sections(std::move(*value));
}

}  // namespace veltrane::llm
