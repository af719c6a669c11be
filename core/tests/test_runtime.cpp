#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "runtime/runtime.hpp"

using veltrane::runtime::Runtime;
using veltrane::runtime::RuntimeCell;
using namespace std::chrono_literals;

namespace {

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
    EXPECT_EQ(rt.worker_thread_count(), std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(rt.max_blocking_threads(), 512u);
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

TEST(SharedRuntime, BuiltOnceOnFirstUse) {
    Runtime& a = veltrane::runtime::shared_runtime();
    Runtime& b = veltrane::runtime::shared_runtime();
    EXPECT_EQ(&a, &b);
    EXPECT_TRUE(veltrane::runtime::shared_runtime_built());
}

}  // namespace
