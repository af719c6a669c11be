/*
 * Turns loosely shaped JSON into plain texts for the lenient readers. An array keeps its non-empty
 * strings and flattened objects, and an object is flattened to its full text, its item name, or
 * else compact JSON.
 */
#include "model/engine.hpp"

namespace veltrane::model {

std::vector<std::string> collect_text_items(Value::array_t&& items) {
    std::vector<std::string> out;
    for (auto& item : items) {
        // Strings are moved out of the caller's array and empty ones are dropped. Numbers,
        // booleans, nulls and nested arrays are skipped without error.
        if (item.is_string()) {
            auto& s = item.get_ref<std::string&>();
            if (!s.empty()) out.push_back(std::move(s));
        } else if (item.is_object()) {
            std::string text = flatten_value_to_text(item);
            if (!text.empty()) out.push_back(std::move(text));
        }
    }
    return out;
}

std::string flatten_value_to_text(const Value& value) {
    if (value.is_object()) {
        const auto& members = value.get_ref<const Value::object_t&>();
        auto info = members.find("AdditionalInfo");
        if (info != members.end() && info->second.is_object()) {
            const auto& info_members = info->second.get_ref<const Value::object_t&>();
            auto full = info_members.find("FullText");
            if (full != info_members.end()) {
                // A FullText string is returned as is, even when empty; the caller then drops it.
                if (full->second.is_string()) return full->second.get<std::string>();
                if (full->second.is_array()) {
                    std::string joined;
                    bool any = false;
                    for (const auto& e : full->second.get_ref<const Value::array_t&>()) {
                        if (!e.is_string()) continue;
                        // Non-string entries are skipped, so ["a", 1, "b"] gives "a / b". An array
                        // with no string falls through to ItemName.
                        if (any) joined += " / ";
                        joined += e.get_ref<const std::string&>();
                        any = true;
                    }
                    if (any) return joined;
                }
            }
        }
        auto name = members.find("ItemName");
        if (name != members.end() && name->second.is_string() &&
            !name->second.get_ref<const std::string&>().empty())
            return name->second.get<std::string>();
    }
    // Anything else, including every non-object, becomes its compact JSON text.
    return json::print_compact(value);
}

}  // namespace veltrane::model
