/*
 * Keeps one process-wide sink in an atomic pointer; emit loads it once and calls it, dropping
 * events while it is null.
 */
#include "util/events.hpp"

#include <atomic>

namespace veltrane::events {

namespace {
std::atomic<Sink> g_sink{nullptr};
}

void set_sink(Sink sink) { g_sink.store(sink); }

bool enabled() { return g_sink.load() != nullptr; }

void emit(Level level, std::string_view target, std::string_view message, std::initializer_list<Field> fields) {
    if (Sink sink = g_sink.load()) sink(level, target, message, fields);
}

}  // namespace veltrane::events
