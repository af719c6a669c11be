// Diagnostic events of the extraction. The module installs no sink, so they are dropped; a sink
// can be installed to look at them.
#pragma once

#include <atomic>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace veltrane::extractor {

inline constexpr std::string_view kEventTarget = "veltrane_core::converter::extractor";

enum class EventLevel { Trace, Debug, Warn };

struct EventField {
    std::string_view name;
    std::string value;
};

using EventSink = void (*)(EventLevel, std::string_view target, std::string_view message,
                           std::initializer_list<EventField> fields);

void set_event_sink(EventSink sink);
void emit_event(EventLevel level, std::string_view message, std::initializer_list<EventField> fields = {});

}  // namespace veltrane::extractor
