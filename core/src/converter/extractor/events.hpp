// Diagnostic events of the extraction, under its own target, through the shared events facade.
#pragma once

#include <initializer_list>
#include <string_view>

#include "util/events.hpp"

namespace veltrane::extractor {

inline constexpr std::string_view kEventTarget = "veltrane_core::converter::extractor";

using EventLevel = events::Level;
using EventField = events::Field;
using EventSink = events::Sink;

// The one process-wide sink, shared by every module's events.
inline void set_event_sink(EventSink sink) { events::set_sink(sink); }

inline void emit_event(EventLevel level, std::string_view message, std::initializer_list<EventField> fields = {}) {
    events::emit(level, kEventTarget, message, fields);
}

}  // namespace veltrane::extractor
