#include "model/registry.hpp"

#include "model/document.hpp"

namespace veltrane::model {

namespace {

template <class T>
Result<std::string> read_text_hook(std::string_view text) {
    auto rec = read_text<T>(text);
    if (!rec) return fail(std::move(rec).error());
    return json::print_compact(to_json_value(*rec));
}

template <class T>
Result<std::string> read_value_hook(std::string_view text) {
    auto value = json::parse_value(text);
    if (!value) return fail(std::move(value).error());
    auto rec = read_value<T>(std::move(*value));
    if (!rec) return fail(std::move(rec).error());
    return json::print_compact(to_json_value(*rec));
}

template <class T>
Result<std::string> write_compact_hook(std::string_view text) {
    auto rec = read_text<T>(text);
    if (!rec) return fail(std::move(rec).error());
    std::string out;
    write_json(*rec, out);
    return out;
}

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

template <class... Ts>
void add(std::vector<TypeInfo>& out, TypeList<Ts...>) {
    (out.push_back(info<Ts>(true)), ...);
}

std::vector<TypeInfo> build() {
    std::vector<TypeInfo> out;
    out.push_back(info<SdsRoot>(false));
    add(out, TypeList<Datasheet>{});
    add(out, SharedTypes{});
    add(out, IdentificationCompositionTypes{});
    add(out, HazardIdentificationTypes{});
    add(out, FirstAidToStorageTypes{});
    add(out, ExposureControlsTypes{});
    add(out, PhysicalStabilityTypes{});
    add(out, ToxicologicalTypes{});
    add(out, EcologicalTypes{});
    add(out, DisposalToOtherTypes{});
    return out;
}

}  // namespace

const std::vector<TypeInfo>& registry() {
    static const std::vector<TypeInfo> types = build();
    return types;
}

const TypeInfo* find_type(std::string_view name) {
    for (const auto& t : registry())
        if (t.name == name) return &t;
    return nullptr;
}

}  // namespace veltrane::model
