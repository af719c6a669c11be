// The process-wide runtime: worker threads for network work, a pool of at most 512 blocking
// threads for file work and external programs, and timers. A call's body runs on the calling
// thread (block_on) and hands work to the runtime, waiting on the futures it gets back.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace veltrane::runtime {

// A task that threw (the runtime's "panic") or was dropped before it ran.
struct JoinError {
    std::string description;
    // What the task threw, for a caller that waits synchronously and passes it on; empty when the
    // task was dropped.
    std::exception_ptr thrown{};
};

template <class T>
using Joined = Result<T, JoinError>;

namespace detail {

template <class T>
struct FutureState {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<T> value;
};

}  // namespace detail

// The result of work handed to the runtime; get() waits for it.
template <class T>
class Future {
public:
    Future() = default;
    explicit Future(std::shared_ptr<detail::FutureState<T>> s) : s_(std::move(s)) {}

    bool valid() const { return s_ != nullptr; }
    bool ready() const {
        std::lock_guard lk(s_->mu);
        return s_->value.has_value();
    }
    // Takes the value and lets go of the state. The lock is released before the state: when the
    // other side has already dropped its reference, this one is the last, and the mutex must not
    // be unlocked in freed memory.
    T get() {
        std::shared_ptr<detail::FutureState<T>> state = std::move(s_);
        std::unique_lock lk(state->mu);
        state->cv.wait(lk, [&] { return state->value.has_value(); });
        T v = std::move(*state->value);
        lk.unlock();
        return v;
    }
    template <class Rep, class Period>
    bool wait_for(std::chrono::duration<Rep, Period> d) const {
        std::unique_lock lk(s_->mu);
        return s_->cv.wait_for(lk, d, [&] { return s_->value.has_value(); });
    }

private:
    std::shared_ptr<detail::FutureState<T>> s_;
};

template <class T>
class Promise {
public:
    Promise() : s_(std::make_shared<detail::FutureState<T>>()) {}
    Future<T> future() const { return Future<T>(s_); }
    void set(T v) const {
        {
            std::lock_guard lk(s_->mu);
            s_->value.emplace(std::move(v));
        }
        s_->cv.notify_all();
    }

private:
    std::shared_ptr<detail::FutureState<T>> s_;
};

template <class F>
using TaskResult = Joined<std::invoke_result_t<F>>;

// The far end of a chain of steps that run as blocking tasks and timer-armed continuations, with
// no thread waiting in between: it completes its future once, with the chain's result, with the
// exception a step threw, or, when the chain is dropped unfinished (its runtime shut down), with a
// cancelled task.
template <class T>
class ChainEnd {
public:
    ChainEnd() = default;
    ChainEnd(const ChainEnd&) = delete;
    ChainEnd& operator=(const ChainEnd&) = delete;
    ~ChainEnd() {
        if (!done_) promise_.set(fail(JoinError{"task was cancelled"}));
    }

    Future<Joined<T>> future() const { return promise_.future(); }
    void complete(T value) { finish(Joined<T>(std::move(value))); }
    // Called inside a catch block: completes with the exception being handled.
    void complete_with_current_exception() {
        std::exception_ptr thrown = std::current_exception();
        std::string description = "task panicked";
        try {
            std::rethrow_exception(thrown);
        } catch (const std::exception& e) {
            description += std::string(": ") + e.what();
        } catch (...) {
        }
        finish(fail(JoinError{std::move(description), std::move(thrown)}));
    }

private:
    void finish(Joined<T> outcome) {
        if (done_) return;
        done_ = true;
        promise_.set(std::move(outcome));
    }

    Promise<Joined<T>> promise_;
    bool done_ = false;
};

// Waits for a chain's outcome on the calling thread: its result, or the exception a step threw,
// rethrown; a cancelled chain throws std::runtime_error.
template <class T>
T wait_rethrowing(Future<Joined<T>> future) {
    Joined<T> outcome = future.get();
    if (outcome) return std::move(*outcome);
    if (outcome.error().thrown) std::rethrow_exception(outcome.error().thrown);
    throw std::runtime_error(outcome.error().description);
}

class Runtime {
public:
    struct Settings {
        std::size_t worker_threads = 0;  // 0: one per available processor
        std::size_t max_blocking_threads = 512;
        std::chrono::milliseconds blocking_keep_alive{10'000};
    };

    explicit Runtime(Settings settings);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Runs f on the blocking pool; a throwing f gives a JoinError.
    template <class F>
    Future<TaskResult<F>> spawn_blocking(F f) {
        return submit(std::move(f), [this](std::function<void()> job) { enqueue_blocking(std::move(job)); });
    }

    // Runs f on a worker thread; a throwing f gives a JoinError.
    template <class F>
    Future<TaskResult<F>> spawn(F f) {
        return submit(std::move(f), [this](std::function<void()> job) { enqueue_worker(std::move(job)); });
    }

    // A future that completes after d.
    Future<Unit> sleep(std::chrono::steady_clock::duration d);

    // Runs job on the blocking pool, with no future: a step of a chain that reports through its
    // own ChainEnd. The job must not throw.
    void post_blocking(std::function<void()> job);

    // Arms a timer: once d has passed, the timer thread hands job to the blocking pool. No thread
    // waits in the meantime. A job still pending when the runtime shuts down is destroyed without
    // running. The job must not throw.
    void post_blocking_after(std::chrono::steady_clock::duration d, std::function<void()> job);

    // Runs the body on the calling thread inside this runtime's context and returns its output.
    template <class F>
    std::invoke_result_t<F> block_on(F f) {
        ContextGuard guard(this);
        return f();
    }

    // The runtime whose block_on the calling thread is inside, or nullptr.
    static Runtime* current();

    std::size_t worker_thread_count() const { return workers_.size(); }
    std::size_t blocking_thread_count() const;
    std::size_t max_blocking_threads() const { return settings_.max_blocking_threads; }

private:
    struct ContextGuard {
        explicit ContextGuard(Runtime* rt);
        ~ContextGuard();
        Runtime* previous;
    };

    template <class F, class Enqueue>
    Future<TaskResult<F>> submit(F f, Enqueue enqueue) {
        using R = TaskResult<F>;
        Promise<R> promise;
        auto fut = promise.future();
        // The promise is completed exactly once: by the job, or by the guard if the job is
        // destroyed without running.
        struct Once {
            Promise<R> p;
            bool done = false;
            ~Once() {
                if (!done) p.set(fail(JoinError{"task was cancelled"}));
            }
        };
        auto once = std::make_shared<Once>();
        once->p = promise;
        enqueue([once, f = std::move(f)]() mutable {
            try {
                once->p.set(R(f()));
            } catch (const std::exception& e) {
                once->p.set(fail(JoinError{std::string("task panicked: ") + e.what()}));
            } catch (...) {
                once->p.set(fail(JoinError{"task panicked"}));
            }
            once->done = true;
        });
        return fut;
    }

    void enqueue_worker(std::function<void()> job);
    void enqueue_blocking(std::function<void()> job);
    void worker_loop();
    void blocking_loop();
    void timer_loop();

    Settings settings_;
    bool stopping_ = false;

    std::mutex worker_mu_;
    std::condition_variable worker_cv_;
    std::deque<std::function<void()>> worker_queue_;
    std::vector<std::thread> workers_;

    mutable std::mutex blocking_mu_;
    std::condition_variable blocking_cv_;
    std::condition_variable blocking_exit_cv_;
    std::deque<std::function<void()>> blocking_queue_;
    std::size_t blocking_threads_ = 0;
    std::size_t blocking_idle_ = 0;

    struct Timer {
        std::chrono::steady_clock::time_point deadline;
        std::function<void()> job;
        // A sleep's job only completes its promise: it runs on the timer thread, and at shutdown
        // too, so no waiter hangs. Every other job goes to the blocking pool.
        bool on_timer_thread = false;
    };
    void arm(Timer timer);

    std::mutex timer_mu_;
    std::condition_variable timer_cv_;
    std::vector<Timer> timers_;  // a min-heap on deadline
    std::thread timer_thread_;
};

// A cell that builds its runtime on first use and keeps it for the life of the process. A failed
// build leaves the cell empty, so the next use tries again.
class RuntimeCell {
public:
    using Builder = std::function<std::unique_ptr<Runtime>()>;
    explicit RuntimeCell(Builder builder) : builder_(std::move(builder)) {}
    // Throws std::runtime_error("creating the runtime failed: ...") when the build fails.
    Runtime& get();
    bool built() const;

private:
    Builder builder_;
    mutable std::mutex mu_;
    Runtime* runtime_ = nullptr;  // never freed: the runtime lives until the process ends
};

// The processors the calling thread may run on (its CPU affinity mask, which `taskset` and
// cgroup cpusets restrict), at least one: the default worker count.
std::size_t available_processors();

// The process-wide runtime, built on the first call. A child made by fork() does not use the
// parent's runtime (its threads do not exist there): it builds its own on its first call.
Runtime& shared_runtime();
// Whether shared_runtime() has been built in this process.
bool shared_runtime_built();

// Hands f to the blocking pool of the runtime the caller runs in (the shared one outside any).
template <class F>
Future<TaskResult<F>> spawn_blocking(F f) {
    Runtime* rt = Runtime::current();
    return (rt ? *rt : shared_runtime()).spawn_blocking(std::move(f));
}

// Hands f to a worker thread of the runtime the caller runs in (the shared one outside any).
template <class F>
Future<TaskResult<F>> spawn(F f) {
    Runtime* rt = Runtime::current();
    return (rt ? *rt : shared_runtime()).spawn(std::move(f));
}

}  // namespace veltrane::runtime
