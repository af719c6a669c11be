#!/usr/bin/env bash
# Runs every test: the core's GoogleTest suite (plain and under ASan/UBSan),
# the pytest suite of the installed module, and a short use of that module
# under valgrind (memory errors inside glibc calls that ASan does not see).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

run_ctest() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVELTRANE_BUILD_TESTS=ON -DVELTRANE_BUILD_MODULE=OFF "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs"
}

run_ctest build/test
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest build/sanitize -DVELTRANE_SANITIZE=ON
python3 scripts/valgrind_check.py
python3 -m pytest -q python/tests
