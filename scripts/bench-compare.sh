#!/usr/bin/env bash
# The speed check before a change lands: impose_bench on this tree and on an
# earlier commit (by default the one before HEAD), built side by side in
# release builds and run in turns on the same machine, and each figure (the
# job's CPU time and peak memory as ratios to the qpdf run beside it in the
# same bench run) printed beside the earlier commit's.
#
#   bash scripts/bench-compare.sh [BASE] [--rounds N] [--jobs JOB,...] [--merge RECORDS] [--pdf FILE ...]
#
# BASE is any commit name (default HEAD~1). The earlier commit is checked out
# in build-bench-base/ (a git worktree, kept for the next run) with this
# tree's bench program copied in, so one driver measures both; both builds
# use ccache when it is installed. Each round runs the two benches one after
# the other, in alternating order; the table shows the median of the rounds
# and their range. Nothing is timed in the test command: this is run by hand
# before a change to engine/, pdf/ or marking/ (README, "Imposition
# benchmark").
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
base="HEAD~1"
rounds=3
jobs="main,startup,text,merge"
records=10000
pdfs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --merge) records="$2"; shift 2 ;;
    --pdf) pdfs+=("--pdf" "$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"); shift 2 ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "bench-compare: unknown option $1" >&2; exit 2 ;;
    *) base="$1"; shift ;;
  esac
done
case "$rounds" in ''|*[!0-9]*|0) echo "bench-compare: --rounds takes a whole number of at least 1" >&2; exit 2 ;; esac
if [ ${#pdfs[@]} -eq 0 ]; then pdfs=(--manuals); fi

cd "$root"
base_commit="$(git rev-parse --verify --quiet "${base}^{commit}")" || {
  echo "bench-compare: $base names no commit" >&2
  exit 2
}
base_short="$(git rev-parse --short "$base_commit")"
here_short="$(git rev-parse --short HEAD)"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then here_short="$here_short+changes"; fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
parallel="$(( $(nproc) < 4 ? $(nproc) : 4 ))"

# A release build of the bench, pdfhost and the plug-in in TREE/build-release.
build() {
  local tree="$1"
  if [ ! -f "$tree/build-release/build.ninja" ]; then
    cmake -S "$tree" -B "$tree/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZV_WERROR=ON -DBUILD_TESTING=OFF \
      "${launcher[@]}" >/dev/null
  fi
  nice cmake --build "$tree/build-release" -j"$parallel" --target impose_bench pdfhost VelmarFolidorPlus5 \
    >"$tree/build-release/bench-compare.log" 2>&1 || {
    echo "bench-compare: the build in $tree failed; see $tree/build-release/bench-compare.log" >&2
    return 1
  }
}

# The earlier commit, in a worktree of its own beside the builds.
worktree="$root/build-bench-base"
if [ -e "$worktree/.git" ]; then
  git -C "$worktree" checkout --quiet --force --detach "$base_commit"
else
  rm -rf "$worktree"
  git worktree add --quiet --force --detach "$worktree" "$base_commit"
fi
cp "$root/engine/tools/ImposeBench.cpp" "$worktree/engine/tools/ImposeBench.cpp"

echo "bench-compare: building this tree ($here_short) and $base ($base_short)..." >&2
build "$root"
if ! build "$worktree"; then
  echo "bench-compare: this tree's bench program may not build against $base_short; it is measured with its own" >&2
  git -C "$worktree" checkout --quiet --force -- engine/tools/ImposeBench.cpp
  build "$worktree"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/bench-compare.XXXXXX")"
run_bench() {  # TREE NAME ROUND
  "$1/build-release/bin/impose_bench" --folder "$work/$2" --no-check --jobs "$jobs" --merge "$records" \
    "${pdfs[@]}" >"$work/$2-$3.txt" 2>"$work/$2-$3.err" || true
}
for ((r = 1; r <= rounds; r++)); do
  echo "bench-compare: round $r of $rounds" >&2
  if ((r % 2 == 1)); then
    run_bench "$root" here "$r"
    run_bench "$worktree" base "$r"
  else
    run_bench "$worktree" base "$r"
    run_bench "$root" here "$r"
  fi
done

# Rows of the bench: input job seconds cpu peak output xtime xcpu xmemory check.
# For each input and job other than the qpdf peers: the medians (and ranges)
# over the rounds of the CPU and memory ratios, this tree's beside the base's,
# and the medians of the peak memory in MB, the job's beside its qpdf peer's.
awk -v rounds="$rounds" -v here="$here_short" -v base="$base_short" '
  function median(list,   n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    if (n == 0) return "-"
    return n % 2 ? a[(n + 1) / 2] : sprintf("%.2f", (a[n / 2] + a[n / 2 + 1]) / 2)
  }
  function range(list,   n, a, i, lo, hi) {
    n = split(list, a, " ")
    if (n == 0) return ""
    lo = hi = a[1]
    for (i = 2; i <= n; i++) { if (a[i] + 0 < lo + 0) lo = a[i]; if (a[i] + 0 > hi + 0) hi = a[i] }
    return lo "-" hi
  }
  FNR == 1 { side = FILENAME ~ /\/here-[0-9]+\.txt$/ ? "here" : "base" }
  NF >= 10 && $1 != "input" && $2 == "qpdf" && $5 ~ /^[0-9.]+$/ { qpeak[side, $1] = qpeak[side, $1] " " $5 }
  NF >= 10 && $1 != "input" && $2 != "qpdf" && $9 ~ /^[0-9.]+$/ {
    key = $1 " " $2
    if (!(key in seen)) { seen[key] = 1; order[++count] = key; input[key] = $1 }
    cpu[side, key] = cpu[side, key] " " $8
    mem[side, key] = mem[side, key] " " $9
    peak[side, key] = peak[side, key] " " $5
    if ($0 ~ /FAILED/) failed[side, key] = 1
  }
  END {
    printf "ratios to the qpdf run beside each job in the same bench run (main: to two rewrites);\n"
    printf "medians of %d rounds, ranges in brackets; here = %s, base = %s;\n", rounds, here, base
    printf "peak MB: peak resident memory of the job beside that of its qpdf peer (in brackets), medians\n\n"
    printf "%-22s %-22s %-22s %-22s %-22s %-16s %-16s\n", "input job", "x CPU here", "x CPU base", "x memory here",
      "x memory base", "peak MB here", "peak MB base"
    for (i = 1; i <= count; i++) {
      k = order[i]
      printf "%-22s %-22s %-22s %-22s %-22s %-16s %-16s%s\n", k,
        median(cpu["here", k]) " (" range(cpu["here", k]) ")", median(cpu["base", k]) " (" range(cpu["base", k]) ")",
        median(mem["here", k]) " (" range(mem["here", k]) ")", median(mem["base", k]) " (" range(mem["base", k]) ")",
        median(peak["here", k]) " (" median(qpeak["here", input[k]]) ")",
        median(peak["base", k]) " (" median(qpeak["base", input[k]]) ")",
        (("here", k) in failed || ("base", k) in failed) ? "  FAILED" : ""
    }
  }' "$work"/here-*.txt "$work"/base-*.txt
if grep -q FAILED "$work"/*.txt; then
  echo "bench-compare: a job failed; the benches' rows, logs and outputs are in $work" >&2
  exit 1
fi
rm -rf "$work"
