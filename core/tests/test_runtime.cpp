#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "http/client.hpp"
#include "runtime/runtime.hpp"
#include "url/url.hpp"

using veltrane::runtime::Runtime;
using veltrane::runtime::RuntimeCell;
using namespace std::chrono_literals;

namespace {

constexpr int kMaskCpus = 16384;

// The processors in the calling thread's affinity mask.
std::vector<int> allowed_cpus() {
    cpu_set_t* set = CPU_ALLOC(kMaskCpus);
    const std::size_t size = CPU_ALLOC_SIZE(kMaskCpus);
    CPU_ZERO_S(size, set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, size, set) == 0) {
        for (int cpu = 0; cpu < kMaskCpus; ++cpu)
            if (CPU_ISSET_S(cpu, size, set)) cpus.push_back(cpu);
    }
    CPU_FREE(set);
    return cpus;
}

// Restricts the calling thread to the given processors while it lives (threads it starts inherit
// the mask), then restores the mask it had.
class AffinityRestriction {
public:
    explicit AffinityRestriction(const std::vector<int>& cpus) : saved_(allowed_cpus()) { ok_ = apply(cpus); }
    ~AffinityRestriction() { apply(saved_); }
    bool ok() const { return ok_; }

private:
    static bool apply(const std::vector<int>& cpus) {
        cpu_set_t* set = CPU_ALLOC(kMaskCpus);
        const std::size_t size = CPU_ALLOC_SIZE(kMaskCpus);
        CPU_ZERO_S(size, set);
        for (int cpu : cpus) CPU_SET_S(cpu, size, set);
        const bool done = sched_setaffinity(0, size, set) == 0;
        CPU_FREE(set);
        return done;
    }
    std::vector<int> saved_;
    bool ok_ = false;
};

TEST(Runtime, BlockingTasksReturnResultsAndPanicsBecomeJoinErrors) {
    Runtime rt(Runtime::Settings{2, 4});
    auto ok = rt.block_on([&] { return rt.spawn_blocking([] { return 41 + 1; }).get(); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, 42);
    auto bad = rt.spawn_blocking([]() -> int { throw std::runtime_error("boom"); }).get();
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().description, "task panicked: boom");
    auto net = rt.spawn([] { return std::this_thread::get_id(); }).get();
    ASSERT_TRUE(net);
    EXPECT_NE(*net, std::this_thread::get_id());
}

TEST(Runtime, BlockOnSetsTheCurrentRuntime) {
    Runtime rt(Runtime::Settings{1, 1});
    EXPECT_EQ(Runtime::current(), nullptr);
    EXPECT_EQ(rt.block_on([] { return Runtime::current(); }), &rt);
    EXPECT_EQ(Runtime::current(), nullptr);
}

TEST(Runtime, BlockingPoolIsBoundedAndEveryTaskRuns) {
    Runtime rt(Runtime::Settings{1, 8});
    std::atomic<int> running{0}, peak{0}, done{0};
    std::vector<veltrane::runtime::Future<veltrane::runtime::TaskResult<std::function<int()>>>> futures;
    for (int i = 0; i < 40; ++i) {
        futures.push_back(rt.spawn_blocking(std::function<int()>([&] {
            int now = ++running;
            int p = peak.load();
            while (now > p && !peak.compare_exchange_weak(p, now)) {
            }
            std::this_thread::sleep_for(5ms);
            --running;
            return ++done;
        })));
    }
    for (auto& f : futures) ASSERT_TRUE(f.get());
    EXPECT_EQ(done.load(), 40);
    EXPECT_LE(peak.load(), 8);
    EXPECT_GT(peak.load(), 1);
    EXPECT_LE(rt.blocking_thread_count(), 8u);
}

TEST(Runtime, DefaultSettings) {
    Runtime rt(Runtime::Settings{});
    EXPECT_EQ(rt.worker_thread_count(), std::max<std::size_t>(1, allowed_cpus().size()));
    EXPECT_EQ(rt.max_blocking_threads(), 512u);
}

// One worker per processor the process may run on (as under `taskset -c 0`), not per processor
// installed.
TEST(Runtime, WorkersFollowTheAffinityMask) {
    const std::vector<int> cpus = allowed_cpus();
    ASSERT_FALSE(cpus.empty());
    for (std::size_t allowed : {std::size_t{1}, std::size_t{2}}) {
        if (cpus.size() < allowed) continue;  // a machine with one processor checks only one
        {
            AffinityRestriction restricted(std::vector<int>(cpus.begin(), cpus.begin() + allowed));
            ASSERT_TRUE(restricted.ok());
            Runtime rt(Runtime::Settings{});
            EXPECT_EQ(rt.worker_thread_count(), allowed);
            // An explicit count is kept as given.
            Runtime three(Runtime::Settings{3, 1});
            EXPECT_EQ(three.worker_thread_count(), 3u);
        }
        EXPECT_EQ(allowed_cpus(), cpus);
    }
}

// A timer-armed job goes to the blocking pool when its timer fires, in deadline order, and no
// thread waits for it meanwhile: the one blocking thread serves other work during the wait.
TEST(Runtime, TimerArmedJobsRunOnTheBlockingPoolInDeadlineOrder) {
    Runtime rt(Runtime::Settings{1, 1});
    std::mutex mu;
    std::vector<std::string> order;
    auto note = [&](std::string what) {
        std::lock_guard lk(mu);
        order.push_back(std::move(what));
    };
    veltrane::runtime::Promise<std::thread::id> late_thread;
    auto late_ran = late_thread.future();
    rt.post_blocking_after(700ms, [&, late_thread] {
        note("late");
        late_thread.set(std::this_thread::get_id());
    });
    rt.post_blocking_after(300ms, [&] { note("early"); });
    auto during = rt.spawn_blocking([&] {
        note("during");
        return std::this_thread::get_id();
    });
    ASSERT_TRUE(during.wait_for(5s));
    auto pool_thread = during.get();
    ASSERT_TRUE(pool_thread);
    const std::thread::id late_on = late_ran.get();
    EXPECT_EQ(late_on, *pool_thread);  // the pool's only thread
    EXPECT_EQ(order, (std::vector<std::string>{"during", "early", "late"}));
    EXPECT_EQ(rt.blocking_thread_count(), 1u);
}

// The end of a chain reports the result, the exception a step threw (kept for a synchronous
// waiter to rethrow), or a cancelled task when the runtime drops the chain unfinished.
TEST(Runtime, ChainEndOutcomes) {
    using End = veltrane::runtime::ChainEnd<int>;
    Runtime rt(Runtime::Settings{1, 2});

    auto done = std::make_shared<End>();
    auto done_future = done->future();
    rt.post_blocking([done] { done->complete(7); });
    EXPECT_EQ(veltrane::runtime::wait_rethrowing(std::move(done_future)), 7);

    auto throwing = [&rt] {
        auto threw = std::make_shared<End>();
        auto future = threw->future();
        rt.post_blocking_after(1ms, [threw] {
            try {
                throw std::out_of_range("step failed");
            } catch (...) {
                threw->complete_with_current_exception();
            }
        });
        return future;
    };
    auto outcome = throwing().get();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().description, "task panicked: step failed");
    ASSERT_TRUE(outcome.error().thrown);
    EXPECT_THROW(std::rethrow_exception(outcome.error().thrown), std::out_of_range);
    EXPECT_THROW(veltrane::runtime::wait_rethrowing(throwing()), std::out_of_range);

    veltrane::runtime::Future<veltrane::runtime::Joined<int>> dropped;
    bool ran = false;
    {
        Runtime short_lived(Runtime::Settings{1, 1});
        auto pending = std::make_shared<End>();
        dropped = pending->future();
        short_lived.post_blocking_after(1h, [pending, &ran] {
            ran = true;
            pending->complete(1);
        });
    }
    auto cancelled = dropped.get();
    EXPECT_FALSE(ran);
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().description, "task was cancelled");
    EXPECT_FALSE(cancelled.error().thrown);
}

TEST(Runtime, SleepCompletesAfterTheDuration) {
    Runtime rt(Runtime::Settings{1, 1});
    auto start = std::chrono::steady_clock::now();
    auto late = rt.sleep(60ms);
    auto early = rt.sleep(10ms);
    early.get();
    EXPECT_FALSE(late.ready());
    late.get();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
}

TEST(RuntimeCell, FailedBuildIsRetriedAndSuccessIsKept) {
    int attempts = 0;
    RuntimeCell cell([&]() -> std::unique_ptr<Runtime> {
        if (++attempts == 1) throw std::runtime_error("no threads");
        return std::make_unique<Runtime>(Runtime::Settings{1, 1});
    });
    try {
        cell.get();
        FAIL() << "the first build should fail";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "creating the runtime failed: no threads");
    }
    EXPECT_FALSE(cell.built());
    Runtime& first = cell.get();
    Runtime& second = cell.get();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(attempts, 2);
}

// Runs body in a child made by fork() and returns its exit code; -1 when the child has not ended
// within the limit (it is killed then), 128 + the signal when a signal ended it.
int run_in_child(const std::function<int()>& body, std::chrono::seconds limit = 60s) {
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 98;
        try {
            code = body();
        } catch (...) {
        }
        _exit(code);
    }
    if (pid < 0) return -2;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0) return -2;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
}

// One GET through the shared page client, on a worker, of a name pinned to the loopback address
// and refused when it connects (no traffic).
bool refused_through_shared_client() {
    auto url = veltrane::url::parse("http://sds.example.com:9/");
    if (!url) return false;
    veltrane::http::RequestPolicy policy;
    policy.resolve = {"sds.example.com:9:127.0.0.1"};
    policy.address_refused = [](const sockaddr*, socklen_t) { return true; };
    const veltrane::http::HttpClient& client = veltrane::http::shared_http_client();
    auto joined = veltrane::runtime::spawn([&] { return client.get(*url, policy); }).get();
    return joined && !*joined && joined->error().kind == veltrane::http::FetchError::Kind::RefusedAddress;
}

// What a child checks: it starts with no runtime, builds its own (not the parent's), and its
// blocking pool, workers, timers and page client (its own too) all answer.
int use_runtime_in_child(const Runtime* parent_runtime, const veltrane::http::HttpClient* parent_client) {
    if (veltrane::runtime::shared_runtime_built()) return 10;
    if (&veltrane::runtime::shared_runtime() == parent_runtime) return 11;
    auto blocking = veltrane::runtime::spawn_blocking([] { return 7; }).get();
    if (!blocking || *blocking != 7) return 12;
    auto worker = veltrane::runtime::spawn([] { return 8; }).get();
    if (!worker || *worker != 8) return 13;
    veltrane::runtime::shared_runtime().sleep(1ms).get();
    if (&veltrane::http::shared_http_client() == parent_client) return 14;
    if (!refused_through_shared_client()) return 15;
    return 0;
}

TEST(SharedRuntime, ForkedChildBuildsItsOwnRuntimeAndClient) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator keeps its locks across fork: a child forked while a parent thread
    // frees memory can hang in its first allocation. The plain build and the module's fork tests
    // cover this path.
    GTEST_SKIP() << "fork of a threaded process under the address sanitizer";
#endif
    // The parent uses every part first; its blocking thread stays idle in the pool afterwards.
    Runtime& parent = veltrane::runtime::shared_runtime();
    auto blocking = veltrane::runtime::spawn_blocking([] { return 1; }).get();
    ASSERT_TRUE(blocking);
    ASSERT_TRUE(refused_through_shared_client());
    const veltrane::http::HttpClient* client = &veltrane::http::shared_http_client();

    // Forked outside any block_on, and from inside the shared runtime's block_on.
    EXPECT_EQ(run_in_child([&] { return use_runtime_in_child(&parent, client); }), 0) << "outside block_on";
    const int inside = parent.block_on([&] { return run_in_child([&] { return use_runtime_in_child(&parent, client); }); });
    EXPECT_EQ(inside, 0) << "inside block_on";

    // The parent's runtime and client are still its own.
    EXPECT_EQ(&veltrane::runtime::shared_runtime(), &parent);
    EXPECT_EQ(&veltrane::http::shared_http_client(), client);
    auto again = veltrane::runtime::spawn_blocking([] { return 2; }).get();
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, 2);
}

TEST(SharedRuntime, BuiltOnceOnFirstUse) {
    Runtime& a = veltrane::runtime::shared_runtime();
    Runtime& b = veltrane::runtime::shared_runtime();
    EXPECT_EQ(&a, &b);
    EXPECT_TRUE(veltrane::runtime::shared_runtime_built());
}

}  // namespace
