#!/usr/bin/env bash
# Builds the fuzz targets (clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each for the given number of seconds (default 600), or only the targets named after it
# (scripts/fuzz.sh 600 FuzzPdfPage). Crashes land in build/fuzz/artifacts/<target>/; commit each as
# fuzz/regressions/<target>/<the-fault>.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
scripts/setup.sh clang libclang-rt-dev
cmake --preset fuzz >/dev/null
mapfile -t targets < build/fuzz/fuzz/targets.txt
if (($# > 1)); then targets=("${@:2}"); fi
cmake --build --preset fuzz --target "${targets[@]}"

samples=../shared/samples
# Memory fontconfig keeps for the process (the page's font lookups) is no finding; as in the tests.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  artifacts=build/fuzz/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  cp -n fuzz/seeds/* "$corpus"/ 2>/dev/null || true
  cp -n fuzz/regressions/$target/* "$corpus"/ 2>/dev/null || true
  if [ -d "$samples" ]; then
    case $target in
      FuzzProbes) cp -n "$samples"/jws/* "$samples"/jwk/* "$corpus"/ 2>/dev/null || true ;;
      FuzzSettings) ;;
      *) cp -n "$samples"/jww/* "$corpus"/ 2>/dev/null || true ;;
    esac
  fi
  # A page's seeds carry a version 700 header (17 KB) and images beside their entities; a page
  # decodes an image of up to 64 M pixels (kMaxPixels), which stb_image holds in 9 bytes a pixel for
  # a GIF, from a few KB that may really hold it: that much memory is no finding there.
  case $target in
    FuzzPdfPage) max_len=32768 malloc_limit=640 ;;
    *) max_len=20000 malloc_limit=64 ;;
  esac
  echo "== $target for ${seconds} s"
  build/fuzz/fuzz/$target "$corpus" -dict=fuzz/jww.dict -max_total_time="$seconds" -max_len="$max_len" \
    -malloc_limit_mb="$malloc_limit" -artifact_prefix="$artifacts"/ -print_final_stats=1 2>&1 |
    grep -E '^(Done|stat::number_of_executed_units|==[0-9]+==|SUMMARY)' || true
done
