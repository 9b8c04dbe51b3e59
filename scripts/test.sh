#!/usr/bin/env bash
# Sets everything up, runs the lint checks (scripts/lint.sh), builds with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test;
# compiler warnings are errors. While the tests run, an optimised build of
# the libraries and programs (no tests) compiles beside them, also with
# warnings as errors: the optimiser's flow analysis finds warnings that the
# Debug build cannot. Ends with ctest's summary line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Fast source checks first (a few seconds): they fail before a long build.
bash scripts/lint.sh
# Both builds go through ccache when it is installed, so that a second run
# compiles only what changed. The sanitizer build keeps line tables only
# (-g1): its reports still name the function, file and line of every frame,
# and a compile takes a fifth to a third less processor time than with full
# debugging information.
speed=()
if command -v ccache >/dev/null 2>&1; then
  speed+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # Files compiled with a precompiled header are cached only with these.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
fi
build=${ZV_TEST_BUILD_DIR:-build-asan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DZV_SANITIZE=ON -DZV_WERROR=ON "${speed[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
release=${ZV_RELEASE_BUILD_DIR:-build-release}
case "$release" in /*) ;; *) release=$(pwd)/$release ;; esac
cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZV_WERROR=ON -DBUILD_TESTING=OFF "${speed[@]}" >/dev/null
# A process group of its own, so that a failed test run stops the whole build.
setsid nice -n 19 cmake --build "$release" -j "$(nproc)" >"$release/build.log" 2>&1 &
release_pid=$!
trap 'kill -- -"$release_pid" 2>/dev/null || true' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
# ctest starts the longest test groups first when it knows their times: a
# fresh build folder takes the times of an earlier run from the source tree
# (tests/support/ctest-costs.txt), so a long group does not start last.
mkdir -p "$build/Testing/Temporary"
if [ ! -f "$build/Testing/Temporary/CTestCostData.txt" ]; then
  cp tests/support/ctest-costs.txt "$build/Testing/Temporary/CTestCostData.txt"
fi
cd "$build"
status=0
ctest --output-on-failure -j "$(nproc)" --timeout 600 || status=$?
if ! wait "$release_pid"; then
  tail -n 40 "$release/build.log"
  echo "test.sh: the optimised build (warnings as errors) failed; its log: $release/build.log"
  status=1
fi
trap - EXIT
exit "$status"
