#!/usr/bin/env bash
# CI: builds the libFuzzer targets with clang and runs each for a fixed time on a copy of its
# seed corpus (fuzz/<loader>/corpus; the repository's corpus is never written). Fails on any
# crash, leak, timeout or out-of-memory, printing the file that reproduces it.
#   FUZZ_SECONDS  time per target (60)      FUZZ_MAX_LEN  longest input, in bytes (16384)
#   BUILD_DIR     build folder (build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
max_len=${FUZZ_MAX_LEN:-16384}

generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
# The loaders themselves carry coverage and the sanitizers, not only the fuzz entry points:
# without coverage libFuzzer would be guessing, and without ASan it would miss overruns.
instrument="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
CC=clang CXX=clang++ cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEERBIRD_FUZZ=ON -DVEERBIRD_TESTS=OFF -DVEERBIRD_BENCH=OFF -DVEERBIRD_WERROR=ON \
  -DCMAKE_C_FLAGS="$instrument" -DCMAKE_CXX_FLAGS="$instrument"

# Each fuzz/<loader>/CMakeLists.txt names its targets; the seeds sit beside it in corpus/.
targets=()
corpora=()
for list in fuzz/*/CMakeLists.txt; do
  dir=$(dirname "$list")
  for target in $(sed -n 's/^[[:space:]]*add_executable([[:space:]]*\([A-Za-z0-9_.-]*\).*/\1/p' "$list"); do
    targets+=("$target")
    corpora+=("$dir/corpus")
  done
done
if [ "${#targets[@]}" -eq 0 ]; then
  echo "fuzz: no fuzz targets under fuzz/" >&2
  exit 1
fi
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  corpus=${corpora[$i]}
  program=$(find "$build/fuzz" -type f -name "$target" -perm -u+x | head -n 1)
  if [ -z "$program" ]; then
    echo "fuzz: $target was not built" >&2
    failed=1
    continue
  fi
  work=$(mktemp -d "${TMPDIR:-/tmp}/veerbird-fuzz-$target.XXXXXX")
  mkdir -p "$work/corpus"
  if [ -d "$corpus" ]; then
    cp -R "$corpus/." "$work/corpus/"
  fi
  echo "fuzz: $target for ${seconds}s on $(ls "$work/corpus" | wc -l) seeds"
  if "$program" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1; then
    grep -E 'DONE|^Done' "$work/log" || true
    rm -rf "$work"
  else
    failed=1
    tail -n 60 "$work/log"
    for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      [ -e "$artifact" ] && echo "fuzz: $target failed; reproduce with: $program $artifact"
    done
    echo "fuzz: $target log and corpus kept in $work"
  fi
done
exit "$failed"
