// Running a piece of a test in a child process whose memory is limited.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define VELTRANE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTRANE_TEST_ASAN 1
#endif
#endif
#ifdef VELTRANE_TEST_ASAN
extern "C" std::size_t __sanitizer_get_heap_size();
extern "C" int __lsan_do_recoverable_leak_check();
#endif

namespace test_util {

// Bytes the sanitizer's heap holds (it keeps what it once took, so this follows the peak); 0
// without the sanitizer, where the address-space limit bounds memory instead.
inline std::size_t sanitizer_heap_bytes() {
#ifdef VELTRANE_TEST_ASAN
    return __sanitizer_get_heap_size();
#else
    return 0;
#endif
}

// Runs `body(check_heap)` in a child process whose memory is limited (by the address-space limit,
// or under AddressSanitizer by watching its heap: `check_heap()` ends the child when the heap
// passed the limit), and expects it to finish normally.
template <class F>
void in_bounded_child(F body, std::size_t limit_bytes) {
    auto child = [&] {
#ifndef VELTRANE_TEST_ASAN
        rlimit lim{limit_bytes, limit_bytes};
        setrlimit(RLIMIT_AS, &lim);
#endif
        body([limit_bytes] {
            if (sanitizer_heap_bytes() > limit_bytes) {
                std::fprintf(stderr, "heap %zu bytes\n", sanitizer_heap_bytes());
                std::_Exit(3);
            }
        });
#ifdef VELTRANE_TEST_ASAN
        // The child ends without the exit-time leak check: it runs here.
        if (__lsan_do_recoverable_leak_check()) std::_Exit(4);
#endif
        std::_Exit(::testing::Test::HasFailure() ? 2 : 0);
    };
    // The child starts afresh (no fork of a process whose other threads hold locks).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace test_util
