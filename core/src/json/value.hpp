// The in-memory JSON value: objects keep each key once, in ascending byte order.
#pragma once

#include <nlohmann/json.hpp>

namespace veltrane::json {

using Value = nlohmann::json;

}  // namespace veltrane::json
