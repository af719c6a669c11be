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

// Where a value met by the normalisation stands.
enum class Place {
    Plain,           // joins and flattening apply
    AdditionalInfo,  // the direct value of an "AdditionalInfo" member: neither applies
};

// A value whose model type is not known (unknown keys, items read as compact text).
struct Untyped {};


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

template <class T>
void walk(Value& value, Place place);

template <class X>
inline constexpr bool is_record_list = false;
template <class R>
inline constexpr bool is_record_list<std::vector<R>> = model::Model<R>;

// A field's value, walked by its declared kind: records and lists of records keep their type, so
// that a list-typed FullText inside them is known in the object and the array form alike.
template <class Fd>
void walk_field(Value& value, Place place) {
    using X = typename Fd::value_type;
    if constexpr (model::Model<X>) {
        walk<X>(value, place);
    } else if constexpr (is_record_list<X>) {
        using R = typename X::value_type;
        if (value.is_array()) {
            for (auto& item : value.get_ref<Value::array_t&>()) walk<R>(item, place);
        } else if constexpr (std::is_same_v<typename Fd::reader, model::OneOrMany>) {
            walk<R>(value, place);
        } else {
            walk<Untyped>(value, place);
        }
    } else {
        walk<Untyped>(value, place);
    }
}

// A section's value in the shapes its reading accepts: a single section sent as a list of
// records is read from its first record, a list section sent as one record is read as a list.
template <class Fd>
void walk_section(Value& value, Place place) {
    using X = typename Fd::value_type;
    if constexpr (is_record_list<X>) {
        if (value.is_object()) return walk<typename X::value_type>(value, place);
    } else if constexpr (model::Model<X>) {
        if (value.is_array()) {
            auto& items = value.get_ref<Value::array_t&>();
            if (!items.empty() && items.front().is_object()) {
                for (auto& item : items) walk<X>(item, place);
                return;
            }
        }
    }
    walk_field<Fd>(value, place);
}

template <class T, class FieldList = typename model::Declare<T>::fields>
struct Walkers;
template <class T, class... Fs>
struct Walkers<T, model::Fields<Fs...>> {
    static constexpr bool root = std::is_same_v<T, model::SdsRoot>;
    static constexpr std::array<void (*)(Value&, Place), sizeof...(Fs)> at{
        (root ? &walk_section<Fs> : &walk_field<Fs>)...};
    static constexpr std::array<bool, sizeof...(Fs)> list_of_texts{
        std::is_same_v<typename Fs::value_type, std::vector<std::string>>...};
};

// The member's walk under type T: its field's kind, or untyped for a key T does not have.
template <class T>
void walk_member(std::string_view key, Value& member, Place place) {
    if constexpr (std::is_same_v<T, Untyped>) {
        walk<Untyped>(member, place);
    } else {
        const std::size_t i = model::match_field<T>(key);
        if (i < model::field_count<T>) return Walkers<T>::at[i](member, place);
        walk<Untyped>(member, place);
    }
}

// Whether T declares `key` as a list of texts: such a field keeps its array.
template <class T>
bool keeps_list(std::string_view key) {
    if constexpr (std::is_same_v<T, Untyped>) {
        return false;
    } else {
        const std::size_t i = model::match_field<T>(key);
        return i < model::field_count<T> && Walkers<T>::list_of_texts[i];
    }
}

template <class T>
void walk(Value& value, Place place) {
    if (value.is_array()) {
        auto& items = value.get_ref<Value::array_t&>();
        if constexpr (std::is_same_v<T, Untyped>) {
            for (auto& item : items) walk<Untyped>(item, place);
        } else {
            // The array form: each element is the field at its position.
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i < model::field_count<T>) Walkers<T>::at[i](items[i], place);
                else walk<Untyped>(items[i], place);
            }
        }
        return;
    }
    if (!value.is_object()) return;
    auto& members = value.get_ref<Value::object_t&>();
    if (place != Place::AdditionalInfo) {
        for (std::string_view key : JOINED_TEXT_KEYS) {
            if (keeps_list<T>(key)) continue;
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
        walk_member<T>(key, member, key == "AdditionalInfo" ? Place::AdditionalInfo : Place::Plain);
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
    walk<Untyped>(value, inside_additional_info ? Place::AdditionalInfo : Place::Plain);
}

Result<ParsedSections, converter::ConvertError> read_llm_sections(Value value) {
    // The same normalisation, walked along the document's types where the answer follows them.
    walk<model::SdsRoot>(value, Place::Plain);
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
