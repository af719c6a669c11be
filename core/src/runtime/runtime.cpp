#include "runtime/runtime.hpp"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace veltrane::runtime {

namespace {
thread_local Runtime* t_current = nullptr;

bool later(const auto& a, const auto& b) { return a.deadline > b.deadline; }

}  // namespace

// The processors the calling thread may run on (its CPU affinity mask, which `taskset` and
// cgroup cpusets restrict), at least one. The mask is read with a set large enough for the
// machine; only when it cannot be read at all does the count of installed processors serve.
std::size_t available_processors() {
    for (int count = CPU_SETSIZE; count <= (1 << 20); count *= 2) {
        cpu_set_t* set = CPU_ALLOC(count);
        if (set == nullptr) break;
        const std::size_t size = CPU_ALLOC_SIZE(count);
        CPU_ZERO_S(size, set);
        const int rc = sched_getaffinity(0, size, set);
        const int err = errno;
        const int allowed = rc == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (rc == 0) return std::max(1, allowed);
        if (err != EINVAL) break;  // EINVAL: the kernel's mask is larger than this set
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

Runtime::ContextGuard::ContextGuard(Runtime* rt) : previous(t_current) { t_current = rt; }
Runtime::ContextGuard::~ContextGuard() { t_current = previous; }

Runtime* Runtime::current() { return t_current; }

Runtime::Runtime(Settings settings) : settings_(settings) {
    if (settings_.worker_threads == 0) {
        settings_.worker_threads = available_processors();
    }
    if (settings_.max_blocking_threads == 0) settings_.max_blocking_threads = 1;
    try {
        workers_.reserve(settings_.worker_threads);
        for (std::size_t i = 0; i < settings_.worker_threads; ++i) {
            workers_.emplace_back([this] { worker_loop(); });
        }
        timer_thread_ = std::thread([this] { timer_loop(); });
    } catch (...) {
        {
            std::lock_guard lk(worker_mu_);
            stopping_ = true;
        }
        worker_cv_.notify_all();
        for (auto& t : workers_) t.join();
        throw;
    }
}

Runtime::~Runtime() {
    {
        std::scoped_lock lk(worker_mu_, blocking_mu_, timer_mu_);
        stopping_ = true;
    }
    worker_cv_.notify_all();
    blocking_cv_.notify_all();
    timer_cv_.notify_all();
    for (auto& t : workers_) t.join();
    if (timer_thread_.joinable()) timer_thread_.join();
    std::unique_lock lk(blocking_mu_);
    blocking_exit_cv_.wait(lk, [&] { return blocking_threads_ == 0; });
    // Jobs still queued are dropped here; their futures report a cancelled task.
    auto leftover = std::move(blocking_queue_);
    lk.unlock();
    leftover.clear();
    std::lock_guard wl(worker_mu_);
    worker_queue_.clear();
}

void Runtime::enqueue_worker(std::function<void()> job) {
    {
        std::lock_guard lk(worker_mu_);
        worker_queue_.push_back(std::move(job));
    }
    worker_cv_.notify_one();
}

void Runtime::worker_loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lk(worker_mu_);
            worker_cv_.wait(lk, [&] { return stopping_ || !worker_queue_.empty(); });
            if (worker_queue_.empty()) return;
            job = std::move(worker_queue_.front());
            worker_queue_.pop_front();
        }
        job();
    }
}

void Runtime::enqueue_blocking(std::function<void()> job) {
    std::unique_lock lk(blocking_mu_);
    blocking_queue_.push_back(std::move(job));
    if (blocking_idle_ >= blocking_queue_.size() || blocking_threads_ >= settings_.max_blocking_threads) {
        lk.unlock();
        blocking_cv_.notify_one();
        return;
    }
    ++blocking_threads_;
    try {
        std::thread([this] { blocking_loop(); }).detach();
    } catch (...) {
        --blocking_threads_;
        // With no thread to run it, the job is dropped and its future reports a cancelled task;
        // otherwise it waits in the queue for a thread that exists.
        if (blocking_threads_ == 0) {
            auto dropped = std::move(blocking_queue_.back());
            blocking_queue_.pop_back();
            lk.unlock();
        }
    }
}

void Runtime::blocking_loop() {
    std::unique_lock lk(blocking_mu_);
    for (;;) {
        if (blocking_queue_.empty()) {
            if (stopping_) break;
            ++blocking_idle_;
            bool woke = blocking_cv_.wait_for(lk, settings_.blocking_keep_alive,
                                              [&] { return stopping_ || !blocking_queue_.empty(); });
            --blocking_idle_;
            if (!woke || blocking_queue_.empty()) break;  // idle too long, or stopping
        }
        auto job = std::move(blocking_queue_.front());
        blocking_queue_.pop_front();
        lk.unlock();
        job();
        job = nullptr;
        lk.lock();
    }
    --blocking_threads_;
    blocking_exit_cv_.notify_all();
}

std::size_t Runtime::blocking_thread_count() const {
    std::lock_guard lk(blocking_mu_);
    return blocking_threads_;
}

Future<Unit> Runtime::sleep(std::chrono::steady_clock::duration d) {
    Promise<Unit> p;
    auto fut = p.future();
    arm(Timer{std::chrono::steady_clock::now() + d, [p] { p.set(Unit{}); }, true});
    return fut;
}

void Runtime::post_blocking(std::function<void()> job) { enqueue_blocking(std::move(job)); }

void Runtime::post_blocking_after(std::chrono::steady_clock::duration d, std::function<void()> job) {
    arm(Timer{std::chrono::steady_clock::now() + d, std::move(job), false});
}

void Runtime::arm(Timer timer) {
    {
        std::unique_lock lk(timer_mu_);
        if (stopping_ && !timer.on_timer_thread) {
            // The timer thread is gone or going: the job is dropped, outside the lock.
            lk.unlock();
            return;
        }
        timers_.push_back(std::move(timer));
        std::push_heap(timers_.begin(), timers_.end(), later<Timer, Timer>);
    }
    timer_cv_.notify_one();
}

void Runtime::timer_loop() {
    std::unique_lock lk(timer_mu_);
    while (!stopping_) {
        if (timers_.empty()) {
            timer_cv_.wait(lk);
            continue;
        }
        auto next = timers_.front().deadline;
        if (std::chrono::steady_clock::now() < next) {
            timer_cv_.wait_until(lk, next);
            continue;
        }
        std::pop_heap(timers_.begin(), timers_.end(), later<Timer, Timer>);
        Timer t = std::move(timers_.back());
        timers_.pop_back();
        lk.unlock();
        if (t.on_timer_thread) {
            t.job();
        } else {
            enqueue_blocking(std::move(t.job));
        }
        t.job = nullptr;
        lk.lock();
    }
    // Sleeps still pending at shutdown complete at once, so no waiter hangs; other jobs are
    // dropped, which tells their chains that they were cancelled.
    auto pending = std::move(timers_);
    timers_.clear();
    lk.unlock();
    for (auto& t : pending) {
        if (t.on_timer_thread) t.job();
    }
}

Runtime& RuntimeCell::get() {
    std::lock_guard lk(mu_);
    if (runtime_ == nullptr) {
        try {
            auto built = builder_();
            if (!built) throw std::runtime_error("no runtime was built");
            runtime_ = built.release();
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("creating the runtime failed: ") + e.what());
        }
    }
    return *runtime_;
}

bool RuntimeCell::built() const {
    std::lock_guard lk(mu_);
    return runtime_ != nullptr;
}

namespace {
// The shared cell of this process, made on first use. A child made by fork() starts with none:
// the parent's cell and runtime stay in its memory untouched and leaked (the runtime's threads do
// not exist in the child, and the cell's mutex or the runtime's queues may have been held by them
// at the fork), and the child's first call makes a fresh cell that builds a fresh runtime.
std::atomic<RuntimeCell*> g_shared_cell{nullptr};

// Runs in the child right after fork(), where only the forking thread exists; it only stores.
void forget_parent_runtime() {
    g_shared_cell.store(nullptr, std::memory_order_relaxed);
    t_current = nullptr;  // a fork inside block_on: the child's spawns go to its own runtime
}

// Registered when the library is loaded, before any runtime exists.
[[maybe_unused]] const int g_fork_handler = pthread_atfork(nullptr, nullptr, &forget_parent_runtime);

RuntimeCell& shared_cell() {
    if (RuntimeCell* cell = g_shared_cell.load(std::memory_order_acquire)) return *cell;
    auto fresh = std::make_unique<RuntimeCell>([] { return std::make_unique<Runtime>(Runtime::Settings{}); });
    RuntimeCell* expected = nullptr;
    if (g_shared_cell.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel)) {
        return *fresh.release();  // never freed, like the runtime it holds
    }
    return *expected;  // another thread's cell came first
}
}  // namespace

Runtime& shared_runtime() { return shared_cell().get(); }
bool shared_runtime_built() {
    const RuntimeCell* cell = g_shared_cell.load(std::memory_order_acquire);
    return cell != nullptr && cell->built();
}

}  // namespace veltrane::runtime
