#!/usr/bin/env bash
# Scale figures of tintora-cli, each beside the machine's own reference measured in the same
# run: conversion against cat (and the floor of any conversion: the file read into memory and
# written out, nothing decoded), listing against head, peak memory against the drawing's size,
# and two jobs against one. Times are the median of several runs on warm files.
# The PDF figures put a batch's and a big drawing's PDF beside their conversion, and each
# sample's PDF beside its drawing and font subsets.
# Usage: bench/run.sh [flush|again|pdf]   (TINTORA_BENCH_RUNS sets the runs per figure, 5 by
# default; "flush" measures only what flushing a batch's outputs to disk costs, "again" also a
# second run into the folder of the first, "pdf" only the PDF figures; TINTORA_SAMPLES_DIR names
# the samples folder)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/setup.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j 2 >/dev/null

cli="$root/build/bench/src/cli/tintora-cli"
gen="$root/build/bench/tools/tintora-gen-drawing"
floor="$root/build/bench/bench/tintora-bench-floor"
no_flush="$root/build/bench/bench/tintora-bench-no-flush.so"
file_flush="$root/build/bench/bench/tintora-bench-file-flush.so"
runs="${TINTORA_BENCH_RUNS:-5}"
work="$(mktemp -d "${TMPDIR:-/tmp}/tintora-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# median <prepare> <command...>: runs prepare (untimed) and the command, once to warm the
# caches and then $runs times, and prints the median wall time in seconds.
median() {
  local prepare="$1"
  shift
  local times=() start end i
  eval "$prepare"
  "$@" >/dev/null
  for ((i = 0; i < runs; i++)); do
    eval "$prepare"
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] / 1e9 }'
}

# peak_mb <command...>: the peak resident memory of the command in MB.
peak_mb() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }'
}

size_mb() {
  stat -c %s "$1" | awk '{ printf "%.1f", $1 / 1048576 }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}

# met <value> <limit>: whether value is at most limit.
met() {
  awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b ? "met" : "NOT met") }'
}

row() {
  printf '%-44s %10s %10s %8s   %s\n' "$@"
}

cat_to() {
  cat "$1" >"$2"
}

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores," \
  "$(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo), $(uname -sr)," \
  "files on $(df -T "$work" | awk 'NR == 2 { print $2 }'); median of $runs runs"
echo

mkdir -p "$work/in" "$work/out"
fresh="rm -rf '$work/out'; mkdir '$work/out'"
samples=("${TINTORA_SAMPLES_DIR:-$root/../shared/samples}/jww"/*.jww)

# font_kb <pdf>: the bytes of the embedded font programs (the subsets) as stored, in KB, the
# largest one after a space.
font_kb() {
  local total=0 largest=0 n size
  for n in $(qpdf --json --json-key=qpdf "$1" | grep -o '"/FontFile[23]*": "[0-9]* 0 R"' | grep -o '[0-9]* 0 R' |
    cut -d' ' -f1 | sort -u); do
    size=$(qpdf --show-object="$n" --raw-stream-data "$1" | wc -c)
    total=$((total + size))
    if ((size > largest)); then largest=$size; fi
  done
  awk -v t="$total" -v l="$largest" 'BEGIN { printf "%.1f %.1f\n", t / 1024, l / 1024 }'
}

pdf_figures() {
  if [ -e "${samples[0]}" ]; then
    # 230 real drawings: the samples over and over, as a batch of a real project would be.
    mkdir -p "$work/pdfbatch"
    local n=0 s
    while ((n < 230)); do
      for s in "${samples[@]}"; do
        if ((n < 230)); then cp "$s" "$work/pdfbatch/$n-$(basename "$s")"; fi
        n=$((n + 1))
      done
    done
    local batch=("$work/pdfbatch"/*)
    local tc tp x
    tc=$(median "$fresh" "$cli" convert --mode 0 --jobs 1 -o "$work/out" "${batch[@]}")
    tp=$(median "$fresh" "$cli" pdf --mode 0 --jobs 1 -o "$work/out" "${batch[@]}")
    x=$(ratio "$tp" "$tc")
    row "pdf of ${#batch[@]} sample drawings vs convert" "${tp} s" "${tc} s" "${x}x" "<= 3x: $(met "$x" 3)"
    tc=$(median "$fresh" "$cli" convert --mode 0 --jobs 2 -o "$work/out" "${batch[@]}")
    tp=$(median "$fresh" "$cli" pdf --mode 0 --jobs 2 -o "$work/out" "${batch[@]}")
    row "  the same with --jobs 2" "${tp} s" "${tc} s" "$(ratio "$tp" "$tc")x" "-"
    tp=$(median "rm -f '$work/out/all.pdf'" "$cli" pdf --mode 0 --merge "$work/out/all.pdf" "${batch[@]}")
    row "  merged into one PDF vs convert --jobs 2" "${tp} s" "${tc} s" "$(ratio "$tp" "$tc")x" "-"
    rm -rf "$work/pdfbatch"
    eval "$fresh"

    # Each sample's PDF against its drawing and the font subsets it embeds.
    local pdf jww fonts total largest worst=-1e9 worstName="" biggest=0 biggestName="" over=0
    for s in "${samples[@]}"; do
      "$cli" pdf --own-colours -o "$work/out" "$s" >/dev/null
      pdf=$(stat -c %s "$work/out/$(basename "${s%.*}").pdf")
      jww=$(stat -c %s "$s")
      read -r total largest < <(font_kb "$work/out/$(basename "${s%.*}").pdf")
      x=$(awk -v p="$pdf" -v j="$jww" -v f="$total" 'BEGIN { printf "%.1f", (p - j) / 1024 - f }')
      printf '  %-28s PDF %7.1f KB  JWW %7.1f KB  fonts %6.1f KB  over both %7.1f KB\n' "$(basename "$s")" \
        "$(awk -v p="$pdf" 'BEGIN { print p / 1024 }')" "$(awk -v j="$jww" 'BEGIN { print j / 1024 }')" "$total" "$x"
      if awk -v x="$x" 'BEGIN { exit !(x > 0) }'; then over=$((over + 1)); fi
      if awk -v x="$x" -v w="$worst" 'BEGIN { exit !(x > w) }'; then worst=$x worstName=$(basename "$s"); fi
      if awk -v l="$largest" -v b="$biggest" 'BEGIN { exit !(l > b) }'; then biggest=$largest biggestName=$(basename "$s"); fi
    done
    row "samples whose PDF exceeds JWW + font subsets" "${over}" "${#samples[@]}" "-" "0: $( ((over == 0)) && echo met || echo NOT met)"
    row "  closest: $worstName, PDF - JWW - fonts" "${worst} KB" "" "" "<= 0"
    row "largest font subset ($biggestName)" "${biggest} KB" "" "" "< 200 KB: $(awk -v b="$biggest" 'BEGIN { print (b < 200 ? "met" : "NOT met") }')"
    eval "$fresh"
  fi

  # The big generated drawing: its PDF against its conversion, and peak memory against render's.
  [ -e "$work/in/geometry.jww" ] || "$gen" --entities 1300000 "$work/in/geometry.jww"
  local in="$work/in/geometry.jww"
  tc=$(median "$fresh" "$cli" convert --mode 0 --jobs 1 -o "$work/out" "$in")
  tp=$(median "$fresh" "$cli" pdf --mode 0 --jobs 1 -o "$work/out" "$in")
  x=$(ratio "$tp" "$tc")
  row "pdf of geometry ($(size_mb "$in") MB) vs convert" "${tp} s" "${tc} s" "${x}x" "<= 4x: $(met "$x" 4)"
  local pp pr
  pp=$(peak_mb "$cli" pdf --mode 0 --jobs 1 -o "$work/out" "$in")
  pr=$(peak_mb "$cli" render --mode 0 -o "$work/out/geometry.svg" "$in")
  x=$(ratio "$pp" "$pr")
  row "peak memory: pdf of geometry vs render" "${pp} MB" "${pr} MB" "${x}x" "<= 1x: $(met "$x" 1)"
  row "  PDF of geometry" "$(size_mb "$work/out/geometry.pdf") MB" "$(size_mb "$work/out/geometry.svg") MB SVG" "" ""
  eval "$fresh"
}

if [ "${1:-}" = pdf ]; then
  row "case" "tintora" "reference" "ratio" "target"
  pdf_figures
  exit 0
fi

# 300 real drawings (the samples copied 25 times) into an empty folder: the batch as built (its
# outputs flushed together, one syncfs), each output flushed on its own (syncfs refused by a
# preloaded shim, so each file gets its fdatasync), and nothing flushed (every flush call a no-op).
if [ -e "${samples[0]}" ]; then
  mkdir -p "$work/real"
  for ((i = 0; i < 25; i++)); do
    for s in "${samples[@]}"; do cp "$s" "$work/real/$i-$(basename "$s")"; done
  done
  real=("$work/real"/*)
  echo "convert --mode 0 of ${#real[@]} sample drawings ($(du -sh "$work/real" | cut -f1)) into an empty folder"
  printf '%-8s %16s %16s %12s\n' "--jobs" "flushed together" "each on its own" "not flushed"
  for jobs in 1 2 8; do
    tb=$(median "$fresh" "$cli" convert --mode 0 --jobs "$jobs" -o "$work/out" "${real[@]}")
    te=$(median "$fresh" env LD_PRELOAD="$file_flush" "$cli" convert --mode 0 --jobs "$jobs" -o "$work/out" "${real[@]}")
    tn=$(median "$fresh" env LD_PRELOAD="$no_flush" "$cli" convert --mode 0 --jobs "$jobs" -o "$work/out" "${real[@]}")
    printf '%-8s %16s %16s %12s\n' "$jobs" "${tb} s" "${te} s" "${tn} s"
  done
  rm -rf "$work/real"
  echo
fi
[ "${1:-}" = flush ] && exit 0

# A batch run again into the folder that holds its outputs (and their backups from the run before),
# beside the first run into an empty folder and a durable copy of the same files (cp, then one
# flush of the file system as the batch does). The three alternate, run after run, so that a load
# that comes and goes weighs on each alike; the folder is emptied outside the timing.
if [ -e "${samples[0]}" ]; then
  mkdir -p "$work/again"
  for ((i = 0; i < 60; i++)); do
    for s in "${samples[@]}"; do cp "$s" "$work/again/$i-$(basename "$s")"; done
  done
  again=("$work/again"/*)
  durable_cp() {
    cp "$@" "$work/out/" && sync -f "$work/out"
  }
  # wall <command...>: the command's wall time in nanoseconds.
  wall() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $((end - start))
  }
  # median_spread <ns...>: the median, and the least and most, in seconds.
  median_spread() {
    printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f %.3f %.3f", t[int((NR + 1) / 2)] / 1e9, t[1] / 1e9, t[NR] / 1e9 }'
  }
  convert=("$cli" convert --mode 0 --jobs 2 -o "$work/out" "${again[@]}")
  eval "$fresh"
  "${convert[@]}" >/dev/null
  "${convert[@]}" >/dev/null
  firsts=() seconds=() copies=()
  for ((i = 0; i < runs; i++)); do
    eval "$fresh"
    firsts+=("$(wall "${convert[@]}")")
    seconds+=("$(wall "${convert[@]}")")
    eval "$fresh"
    copies+=("$(wall durable_cp "${again[@]}")")
  done
  read -r t1 t1min t1max <<<"$(median_spread "${firsts[@]}")"
  read -r t2 t2min t2max <<<"$(median_spread "${seconds[@]}")"
  read -r c cmin cmax <<<"$(median_spread "${copies[@]}")"
  label="convert ${#again[@]} sample drawings ($(du -sh "$work/again" | cut -f1)), --jobs 2"
  row "$label" "" "" "" ""
  row "  first run into an empty folder vs cp+sync" "${t1} s" "${c} s" "$(ratio "$t1" "$c")x" "-"
  row "  second run into a full folder vs cp+sync" "${t2} s" "${c} s" "$(ratio "$t2" "$c")x" "-"
  x=$(ratio "$t2" "$t1")
  row "  second run vs first run" "${t2} s" "${t1} s" "${x}x" "<= 1.2x: $(met "$x" 1.2)"
  echo "  spread of $runs runs (least-most): first ${t1min}-${t1max} s, second ${t2min}-${t2max} s, cp+sync ${cmin}-${cmax} s"
  rm -rf "$work/again" "$work/out"
  mkdir "$work/out"
  echo
fi
[ "${1:-}" = again ] && exit 0
"$gen" --entities 1300000 "$work/in/geometry.jww"
"$gen" --entities 1080000 --text-percent 50 "$work/in/text.jww"
"$gen" --entities 20000 --image-mb 50 --version 700 "$work/in/images.jww"

row "case" "tintora" "reference" "ratio" "target"
declare -A peaks
for c in geometry:2.5 text:4 images:2; do
  name="${c%%:*}"
  target="${c##*:}"
  in="$work/in/$name.jww"
  t=$(median "rm -f '$work/out/$name.jww'" "$cli" convert --mode 0 --jobs 1 -o "$work/out" "$in")
  r=$(median "rm -f '$work/out/cat.jww'" cat_to "$in" "$work/out/cat.jww")
  x=$(ratio "$t" "$r")
  row "convert $name ($(size_mb "$in") MB) vs cat" "${t} s" "${r} s" "${x}x" "<= ${target}x: $(met "$x" "$target")"
  # What a read-it-all, write-it-all conversion would cost here before decoding a single byte.
  f=$(median "rm -f '$work/out/floor.jww'" "$floor" "$in" "$work/out/floor.jww")
  row "  floor: read into memory, write out, vs cat" "${f} s" "${r} s" "$(ratio "$f" "$r")x" "-"
  rm -f "$work/out/$name.jww" "$work/out/cat.jww" "$work/out/floor.jww"
  peaks[$name]=$(peak_mb "$cli" convert --mode 0 --jobs 1 -o "$work/out" "$in")
  rm -f "$work/out/$name.jww"
done

# The drawings' own lists are streamed: memory is bounded by the block definitions (a few
# kilobytes here) and the buffers, whatever the drawing's size.
for name in geometry text images; do
  in="$work/in/$name.jww"
  s=$(size_mb "$in")
  row "peak memory converting $name" "${peaks[$name]} MB" "${s} MB" "$(ratio "${peaks[$name]}" "$s")x" \
    "< 64 MB: $(awk -v a="${peaks[$name]}" 'BEGIN { print (a < 64 ? "met" : "NOT met") }')"
done

# 10,000 drawings of four sizes and two versions, copied from four generated ones.
mkdir -p "$work/list"
"$gen" --entities 50 "$work/in/small.jww"
"$gen" --entities 500 --text-percent 30 "$work/in/medium.jww"
"$gen" --entities 3000 "$work/in/large.jww"
"$gen" --entities 300 --version 600 "$work/in/old.jww"
for kind in small medium large old; do
  for ((i = 0; i < 2500; i += 500)); do
    names=()
    for ((k = i; k < i + 500; k++)); do names+=("$work/list/$kind-$k.jww"); done
    tee "${names[@]}" <"$work/in/$kind.jww" >/dev/null
  done
done
files=("$work/list"/*)
r=$(median ":" head -q -c 16384 "${files[@]}")
t=$(median ":" "$cli" list "$work/list")
x=$(ratio "$t" "$r")
row "list ${#files[@]} drawings vs head -c 16384" "${t} s" "${r} s" "${x}x" "<= 2x: $(met "$x" 2)"
t=$(median ":" "$cli" list --jobs 1 "$work/list")
row "  the same with --jobs 1" "${t} s" "${r} s" "$(ratio "$t" "$r")x" "-"
rm -rf "$work/list"

# 200 drawings of eight sizes for the batch.
mkdir -p "$work/batch"
for ((k = 1; k <= 8; k++)); do
  "$gen" --entities $((k * 5000)) --text-percent $((k * 5)) --blocks $((k * 2)) "$work/in/b$k.jww"
  names=()
  for ((i = 0; i < 25; i++)); do names+=("$work/batch/d$k-$i.jww"); done
  tee "${names[@]}" <"$work/in/b$k.jww" >/dev/null
done
batch=("$work/batch"/*)
t1=$(median "$fresh" "$cli" convert --mode 0 --jobs 1 -o "$work/out" "${batch[@]}")
t2=$(median "$fresh" "$cli" convert --mode 0 --jobs 2 -o "$work/out" "${batch[@]}")
x=$(ratio "$t1" "$t2")
c=$(median "$fresh" cp "${batch[@]}" "$work/out/")
row "convert ${#batch[@]} drawings ($(du -sm "$work/batch" | cut -f1) MB), --jobs 1, vs cp" "${t1} s" "${c} s" \
  "$(ratio "$t1" "$c")x" "-"
row "convert ${#batch[@]} drawings: --jobs 2 vs --jobs 1" "${t2} s" "${t1} s" "${x}x" \
  ">= 1.7x faster: $(awk -v x="$x" 'BEGIN { print (x >= 1.7 ? "met" : "NOT met") }')"
echo
pdf_figures
