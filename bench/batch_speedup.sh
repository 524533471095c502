#!/bin/sh
# Speed-up of `korva batch` with 1, 2, 4 and all cores.
#
#   bench/batch_speedup.sh [KORVA]       (default KORVA: build-bench/korva, made by `make bench`)
#
# Set 1: COPIES copies (default 64) of every bundled case, the examples and the reference work
# directories of the tests, each copy in its own work directory. Set 2, when `make bench` has
# written it: COPIES copies of the maximal case. Each timing is the best of REPEAT batches
# (default 3). The reference case that stops at the input checks is part of set 1 on purpose:
# its runs count as failures in the summary but cost a run like the others.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
korva=${1:-$root/build-bench/korva}
copies=${COPIES:-64}
repeat=${REPEAT:-3}
cores=$(nproc 2>/dev/null || echo 2)
maximal=$root/build-bench/bench/maximal-case

if [ ! -x "$korva" ]; then
    echo "batch_speedup.sh: no korva at $korva (run make bench first, or pass its path)" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/korva-speedup.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# copy_case SOURCE_DIR SET NAME: COPIES copies of the regular files of SOURCE_DIR.
copy_case() {
    i=1
    while [ "$i" -le "$copies" ]; do
        dest="$work/$2/$3-$i"
        mkdir -p "$dest"
        find "$1" -maxdepth 1 -type f -exec cp {} "$dest" \;
        i=$((i + 1))
    done
}

now() { date +%s.%N; }

# best OLD NEW: the smaller of two times, OLD empty at first.
best() { awk -v b="$1" -v t="$2" 'BEGIN { if (b == "" || t < b) print t; else print b }'; }

# measure SET: one table row per worker count. "wall" is the whole command (process start and
# the planning of the runs included), "batch" the time the summary reports for the runs.
measure() {
    set_dir="$work/$1"
    runs=$(ls "$set_dir" | wc -l)
    echo
    echo "$1: $runs runs, best of $repeat batches, $cores cores"
    printf '%8s %9s %9s %10s %9s %9s\n' workers wall_s batch_s runs/s speed-up '(batch)'
    base_wall=""
    base_batch=""
    for workers in $(printf '%s\n' 1 2 4 "$cores" | awk '!seen[$0]++'); do
        wall=""
        batch=""
        r=1
        while [ "$r" -le "$repeat" ]; do
            start=$(now)
            "$korva" batch -j "$workers" "$set_dir"/* >"$work/summary.txt" 2>/dev/null || true
            end=$(now)
            wall=$(best "$wall" "$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')")
            batch=$(best "$batch" "$(sed -n 's/.* failed, \([0-9.]*\) s on .*/\1/p' "$work/summary.txt")")
            r=$((r + 1))
        done
        [ -n "$base_wall" ] || base_wall=$wall
        [ -n "$base_batch" ] || base_batch=$batch
        awk -v w="$workers" -v t="$wall" -v u="$batch" -v n="$runs" -v b="$base_wall" \
            -v c="$base_batch" 'BEGIN { printf "%8d %9.3f %9.3f %10.1f %9.2f %9.2f\n",
                                       w, t, u, n / t, b / t, c / u }'
    done
    echo "last summary: $(head -n 1 "$work/summary.txt")"
}

for case_dir in "$root"/examples/*/ "$root"/tests/golden/reference/*/; do
    [ -f "$case_dir/names.dat" ] || continue
    copy_case "$case_dir" bundled "$(basename "$case_dir")"
done
measure bundled

if [ -f "$maximal/names.dat" ]; then
    copy_case "$maximal" maximal maximal
    measure maximal
else
    echo
    echo "maximal: skipped (no $maximal/names.dat; make bench writes it)"
fi
