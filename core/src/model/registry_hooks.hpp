// Registry entries made from a type's declaration; each group of model types
// instantiates its entries in a file of its own.
#pragma once

#include "model/document.hpp"
#include "model/registry.hpp"

namespace veltrane::model::registry_detail {


// Reads by the text route, then prints the record's value form compactly. A read failure is passed
// on as the error.
template <class T>
Result<std::string> read_text_hook(std::string_view text) {
    auto rec = read_text<T>(text);
    if (!rec) return fail(std::move(rec).error());
    return json::print_compact(to_json_value(*rec));
}

// Parses first, so a syntax error fails before T is read. The output has read_text_hook's form, so
// the two routes can be compared.
template <class T>
Result<std::string> read_value_hook(std::string_view text) {
    auto value = json::parse_value(text);
    if (!value) return fail(std::move(value).error());
    auto rec = read_value<T>(std::move(*value));
    if (!rec) return fail(std::move(rec).error());
    return json::print_compact(to_json_value(*rec));
}

// The same read, but written by write_json rather than printed from to_json_value.
template <class T>
Result<std::string> write_compact_hook(std::string_view text) {
    auto rec = read_text<T>(text);
    if (!rec) return fail(std::move(rec).error());
    std::string out;
    write_json(*rec, out);
    return out;
}

// When in_memory is false, read_value is left null, as for SdsRoot.
template <class T>
TypeInfo info(bool in_memory) {
    using Tb = Table<T>;
    return TypeInfo{type_name<T>(),
                    Tb::size,
                    std::vector<std::string_view>(Tb::keys.begin(), Tb::keys.end()),
                    std::vector<bool>(Tb::lenient.begin(), Tb::lenient.end()),
                    &read_text_hook<T>,
                    in_memory ? &read_value_hook<T> : nullptr,
                    &write_compact_hook<T>};
}

// Pushes one entry per type, in list order, each with read_value set.
template <class... Ts>
inline void add(std::vector<TypeInfo>& out, TypeList<Ts...>) {
    (out.push_back(info<Ts>(true)), ...);
}

}  // namespace veltrane::model::registry_detail
