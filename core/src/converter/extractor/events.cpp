/*
 * Keeps one process-wide sink in an atomic pointer and hands each event to it under the extraction
 * target, or drops it when none is set.
 */
#include "converter/extractor/events.hpp"

namespace veltrane::extractor {

namespace {
std::atomic<EventSink> g_sink{nullptr};
}

void set_event_sink(EventSink sink) { g_sink.store(sink); }

void emit_event(EventLevel level, std::string_view message, std::initializer_list<EventField> fields) {
    // The single load makes the null check and the call use the same sink.
    if (EventSink sink = g_sink.load()) sink(level, kEventTarget, message, fields);
}

}  // namespace veltrane::extractor
