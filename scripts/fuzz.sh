#!/usr/bin/env bash
# Builds the fuzz targets (clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each for the given number of seconds (default 600). Crashes land in
# build/fuzz/artifacts/<target>/; commit each as fuzz/regressions/<target>/<the-fault>.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
scripts/setup.sh
missing=()
for p in clang libclang-rt-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target FuzzJwwFile FuzzJwwHeader FuzzProbes FuzzSettings

samples=../shared/samples
for target in FuzzJwwFile FuzzJwwHeader FuzzProbes FuzzSettings; do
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
  echo "== $target for ${seconds} s"
  build/fuzz/fuzz/$target "$corpus" -dict=fuzz/jww.dict -max_total_time="$seconds" -max_len=20000 \
    -malloc_limit_mb=64 -artifact_prefix="$artifacts"/ -print_final_stats=1 2>&1 |
    grep -E '^(Done|stat::number_of_executed_units|==[0-9]+==|SUMMARY)' || true
done
