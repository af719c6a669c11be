// Every declared model type, by name, with entry points that read a JSON text
// through either route; used to check the engine's invariants over all types.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace veltrane::model {

struct TypeInfo {
    std::string_view name;
    std::size_t field_count;
    std::vector<std::string_view> keys;
    std::vector<bool> lenient;
    // The text route over a whole text; the result is the compact print of the value form.
    Result<std::string> (*read_text)(std::string_view text);
    // The text parsed into a value, then the in-memory route; null for SdsRoot.
    Result<std::string> (*read_value)(std::string_view text);
    // The compact text form of the record read by the text route.
    Result<std::string> (*write_compact)(std::string_view text);
};

const std::vector<TypeInfo>& registry();
const TypeInfo* find_type(std::string_view name);

}  // namespace veltrane::model
