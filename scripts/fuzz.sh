#!/usr/bin/env bash
# Runs a fuzz target for N seconds (default 60) under AddressSanitizer and
# UndefinedBehaviorSanitizer, starting from its seed inputs:
#   bash scripts/fuzz.sh TARGET [SECONDS]
# TARGET is statement_fuzz, order_list_fuzz, xml_fuzz, script_fuzz,
# message_fuzz or datasource_fuzz. With
# clang it builds the libFuzzer program (every library instrumented) in
# build-fuzz/; without clang it uses the standalone mutation driver of the
# GCC sanitizer build (ZV_FUZZ_BUILD, by default build-asan/). A finding is
# left in the working folder (crash-* or fuzz-crash.bin): add it to the
# target's tests/<subsystem>/fuzz_inputs/ so that ctest replays it.
set -euo pipefail
target="${1:?usage: fuzz.sh TARGET [SECONDS]}"
seconds="${2:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
case "$target" in
  statement_fuzz) inputs="$root/tests/pdf/fuzz_inputs" ;;
  order_list_fuzz) inputs="$root/tests/engine/fuzz_inputs" ;;
  xml_fuzz) inputs="$root/tests/core/fuzz_inputs" ;;
  script_fuzz) inputs="$root/tests/host/fuzz_inputs" ;;
  message_fuzz) inputs="$root/tests/core/messages/fuzz_inputs" ;;
  datasource_fuzz) inputs="$root/tests/marking/fuzz_inputs" ;;
  *) echo "fuzz: unknown target $target" >&2; exit 2 ;;
esac
if command -v clang++ >/dev/null 2>&1; then
  build="$root/build-fuzz"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DZV_SANITIZE=ON -DZV_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" --target "$target" -j "${ZV_JOBS:-4}"
  corpus="$(mktemp -d)"
  trap 'rm -rf "$corpus"' EXIT
  cp "$inputs"/* "$corpus"/
  "$build/bin/$target" -max_total_time="$seconds" -max_len=4096 "$corpus"
  exit
fi
build="${ZV_FUZZ_BUILD:-$root/build-asan}"
cmake -S "$root" -B "$build" -G Ninja -DZV_SANITIZE=ON >/dev/null
cmake --build "$build" --target "$target" -j "${ZV_JOBS:-4}"
exec "$build/bin/$target" --seconds "$seconds" "$inputs"/*
