#!/usr/bin/env bash
# Runs the statement reader's fuzz target for N seconds (default 60) under
# AddressSanitizer and UndefinedBehaviorSanitizer, starting from the
# regression inputs. With clang it builds the libFuzzer program in
# build-fuzz/; when clang is missing or cannot build the tree, it uses the
# standalone mutation driver of the GCC sanitizer build (ZV_FUZZ_BUILD, by
# default build-asan/). A finding is left in the working folder (crash-* or
# statement-fuzz-crash.bin): add it to tests/pdf/fuzz_inputs/ so that ctest
# replays it.
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
inputs="$root/tests/pdf/fuzz_inputs"
if command -v clang++ >/dev/null 2>&1; then
  build="$root/build-fuzz"
  if cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
       -DZV_SANITIZE=ON -DZV_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null &&
     cmake --build "$build" --target statement_fuzz -j4; then
    corpus="$(mktemp -d)"
    trap 'rm -rf "$corpus"' EXIT
    cp "$inputs"/* "$corpus"/
    exec "$build/bin/statement_fuzz" -max_total_time="$seconds" -max_len=4096 "$corpus"
  fi
  echo "run_statement_fuzz: clang could not build the fuzz target; using the standalone driver" >&2
fi
build="${ZV_FUZZ_BUILD:-$root/build-asan}"
cmake -S "$root" -B "$build" -G Ninja -DZV_SANITIZE=ON >/dev/null
cmake --build "$build" --target statement_fuzz -j4
exec "$build/bin/statement_fuzz" --seconds "$seconds" "$inputs"/*
