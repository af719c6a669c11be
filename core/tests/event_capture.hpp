// Collects the diagnostic events emitted while it lives (from any thread), for assertions.
//
//   veltrane::testing::EventCapture events;
//   ... code under test ...
//   auto warns = events.with("veltrane_core::converter::llm", veltrane::events::Level::Warn);
//   EXPECT_EQ(warns[0].message, "...");  warns[0].field("out_tokens")
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "util/events.hpp"

namespace veltrane::testing {

struct CapturedEvent {
    events::Level level;
    std::string target;
    std::string message;
    std::vector<std::pair<std::string, std::string>> fields;  // in emission order

    // Returns the first field with that name, or nullopt when none matches; later fields with the
    // same name are never returned.
    std::optional<std::string> field(const std::string& name) const {
        for (const auto& [k, v] : fields)
            if (k == name) return v;
        return std::nullopt;
    }
};

// One capture at a time per process (the sink is process-wide).
class EventCapture {
public:
    // Clears events left by an earlier capture, under the lock, before installing the sink, so
    // each capture starts empty.
    EventCapture() {
        std::lock_guard lk(mu());
        store().clear();
        events::set_sink(&sink);
    }
    // Only resets the sink; the captured events stay in the static store until the next capture or
    // clear() empties it.
    ~EventCapture() { events::set_sink(nullptr); }
    EventCapture(const EventCapture&) = delete;
    EventCapture& operator=(const EventCapture&) = delete;

    // Returns a copy taken under the lock, so callers can read it while other threads keep
    // emitting.
    std::vector<CapturedEvent> all() const {
        std::lock_guard lk(mu());
        return store();
    }
    // Filters a snapshot from all() in emission order; events emitted after that snapshot are not
    // included.
    std::vector<CapturedEvent> with(const std::string& target) const {
        std::vector<CapturedEvent> out;
        for (auto& e : all())
            if (e.target == target) out.push_back(e);
        return out;
    }
    std::vector<CapturedEvent> with(const std::string& target, events::Level level) const {
        std::vector<CapturedEvent> out;
        for (auto& e : with(target))
            if (e.level == level) out.push_back(e);
        return out;
    }
    // Messages only, of one target and level.
    std::vector<std::string> messages(const std::string& target, events::Level level) const {
        std::vector<std::string> out;
        for (auto& e : with(target, level)) out.push_back(e.message);
        return out;
    }
    void clear() {
        std::lock_guard lk(mu());
        store().clear();
    }

private:
    // Function-local statics are shared by every instance and by the static sink, which has no
    // object to reach them through.
    static std::mutex& mu() {
        static std::mutex m;
        return m;
    }
    static std::vector<CapturedEvent>& store() {
        static std::vector<CapturedEvent> s;
        return s;
    }
    static void sink(events::Level level, std::string_view target, std::string_view message,
                     std::initializer_list<events::Field> fields) {
        // Copies target, message and field names into owned strings before taking the lock, since
        // the emitted views and list live only for the emit call.
        CapturedEvent e{level, std::string(target), std::string(message), {}};
        for (const auto& f : fields) e.fields.emplace_back(std::string(f.name), f.value);
        std::lock_guard lk(mu());
        store().push_back(std::move(e));
    }
};

}  // namespace veltrane::testing
