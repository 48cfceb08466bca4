#!/usr/bin/env bash
# Builds every fuzz target with clang's libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on), writes the seed corpora with ovfuzzseeds and
# runs each target for the given time:
#   fuzz/run.sh [seconds per target, default 60]
# Inputs that grow coverage are kept in build-fuzz/fuzz/corpus/<target>/; an input
# that makes a target fail is saved as build-fuzz/fuzz/crash-<target>-<hash>, and
# the script ends with status 1 once every target has had its turn.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
if ! command -v clang++ >/dev/null 2>&1 || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "ok installed"; then
  echo "fuzz/run.sh needs clang and libclang-rt-14-dev: tools/install-deps.sh --fuzz" >&2
  exit 2
fi
build=build-fuzz
targets=(def_image project script_source script_binary pack_description image_dump mdl_particles circuit objectives
         eco_items tweaker_profile speech_ids)

generator=()
command -v ninja >/dev/null 2>&1 && [ ! -f "$build/CMakeCache.txt" ] && generator=(-G Ninja)
# Debug keeps every internal check (assertions included); -O1 keeps the runs fast.
CC=clang CXX=clang++ cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS=-O1 \
  -DCMAKE_CXX_FLAGS=-O1 -DOV_FUZZ=ON \
  -DOV_SANITIZE=OFF -DOV_BUILD_TESTS=OFF -DOV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"${OV_FUZZ_JOBS:-$(nproc)}" --target ovfuzzseeds "${targets[@]/#/fuzz_}"
rm -rf "$build/fuzz/seeds"
"$build/fuzz/ovfuzzseeds" "$build/fuzz/seeds"

status=0
summary=()
for target in "${targets[@]}"; do
  corpus="$build/fuzz/corpus/$target"
  log="$build/fuzz/log-$target.txt"
  mkdir -p "$corpus"
  echo "== fuzz_$target for ${seconds}s"
  # Standard output is closed: scripts print and loaders report there. The
  # fuzzer's own report goes to the terminal and to the target's log.
  result=clean
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=1 \
    -artifact_prefix="$build/fuzz/crash-$target-" "$corpus" "$build/fuzz/seeds/$target" 2>&1 | tee "$log" ||
    { status=1; result=FAILED; }
  # libFuzzer ends a clean run with "Done <n> runs in <s> second(s)".
  runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -n 1)
  summary+=("$(printf '%-18s %12s runs  %s' "$target" "${runs:-?}" "$result")")
done
echo "== executions in ${seconds}s per target"
printf '%s\n' "${summary[@]}"
exit "$status"
