// Guessing the document's language from its characters when the caller names none.
#pragma once

#include <string_view>

#include "converter/options.hpp"

namespace veltrane::converter {

// Japanese for every text too short or fitting no other rule; never fails.
SourceLanguage detect_source_language(std::string_view text);

}  // namespace veltrane::converter
