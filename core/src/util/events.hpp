// Diagnostic events: a level, a target naming the module that emits them, a message and named
// fields. The module installs no sink, so events are dropped; tests install one to look at them.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace veltrane::events {

enum class Level { Trace, Debug, Warn };

struct Field {
    std::string_view name;
    std::string value;
};

using Sink = void (*)(Level, std::string_view target, std::string_view message,
                      std::initializer_list<Field> fields);

// Installs the sink (nullptr drops events again). Callable from any thread.
void set_sink(Sink sink);

// Whether a sink is installed: lets callers skip building costly fields.
bool enabled();

void emit(Level level, std::string_view target, std::string_view message,
          std::initializer_list<Field> fields = {});

}  // namespace veltrane::events
