#!/usr/bin/env bash
# How the sheet job grows: `brevlin-sheet make` (and the same job in one libvips process, sheet_vips.c)
# on 12, 24, 48 and 100-megapixel pictures at 1200 dpi, and on the 24-megapixel picture at 300, 600, 1200
# and 2400 dpi: an A4 page of 35 x 45 mm photos, as in sheet-bench.sh. Wall time by hyperfine (median),
# peak memory by /usr/bin/time -v.
#
# Usage: bench/sheet-scale.sh [path/to/brevlin-sheet]
#
# Environment:
#   BREVLIN_SHEET  our binary (the first argument wins; default build/release/tools/brevlin-sheet/brevlin-sheet)
#   BENCH_DIR      work folder; the 24-megapixel picture of sheet-bench.sh is taken from here and the others
#                  are made from it with libvips (default /tmp/brevlin-bench)
#   BENCH_RUNS     hyperfine runs per command (default 5, after 1 warm-up run)
set -euo pipefail

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$script_dir/.." && pwd)
brevlin=${1:-${BREVLIN_SHEET:-$repo_root/build/release/tools/brevlin-sheet/brevlin-sheet}}
work=${BENCH_DIR:-/tmp/brevlin-bench}
runs=${BENCH_RUNS:-5}

die() { printf 'sheet-scale: ERROR: %s\n' "$*" >&2; exit 1; }
for tool in hyperfine vips pkg-config python3 cc; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool is missing (apt-get install hyperfine libvips-tools libvips-dev python3 gcc)"
done
[[ -x /usr/bin/time ]] || die "/usr/bin/time is missing (apt-get install time)"
[[ -x $brevlin ]] || die "$brevlin is not there: build brevlin-sheet, or pass its path"
src=$work/portrait-6000x4000.jpg
[[ -s $src ]] || die "$src is missing: run bench/sheet-bench.sh once, which makes it"
mkdir -p "$work"/{bin,out,logs,results}

sheet_vips=$work/bin/sheet_vips
# shellcheck disable=SC2046
cc -O2 "$script_dir/sheet_vips.c" -o "$sheet_vips" $(pkg-config --cflags --libs vips) || die "could not build sheet_vips"

# The other sizes, made once from the 24-megapixel picture: W x H = round(6000 s) x round(4000 s).
picture() { # megapixels
    case $1 in
    24) echo "$src" ;;
    *)
        local scale file
        scale=$(python3 -c "import math; print({12: math.sqrt(0.5), 48: math.sqrt(2), 100: 2.0412}[$1])")
        file=$work/portrait-${1}mp.jpg
        [[ -s $file ]] || vips resize "$src" "$file[Q=92,subsample-mode=on,optimize-coding=false,strip]" "$scale" --kernel linear
        echo "$file"
        ;;
    esac
}

# W H pw ph cols rows gx gy of an A4 page at `dpi`, as the engine lays it out on --page-dots W,H.
geometry() {
    python3 - "$1" <<'EOF'
import sys
d = float(sys.argv[1])
dots = lambda mm: int(mm / (25.4 / d))
def count(total, size):
    n = total // size
    while n >= 2 and (total - n * size) // (n - 1) == 0:
        n -= 1
    return n
W, H, pw, ph = dots(210), dots(297), dots(35), dots(45)
c, r = count(W, pw), count(H, ph)
gap = lambda total, size, n: (total - n * size) // (n - 1) if n >= 2 else 0
print(W, H, pw, ph, c, r, gap(W, pw, c), gap(H, ph, r))
EOF
}

rss_mb() { awk -F': *' '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }' "$1"; }

rows=()
for case in "12 1200" "24 1200" "48 1200" "100 1200" "24 300" "24 600" "24 2400"; do
    read -r mp d <<<"$case"
    in=$(picture "$mp")
    read -r W H pw ph cols rows_ gx gy <<<"$(geometry "$d")"
    ours=("$brevlin" make "$in" --format 19 --page-dots "$W,$H" --dpi "$d" -o "$work/out/scale-brevlin.jpg")
    theirs=("$sheet_vips" "$in" "$work/out/scale-vips.jpg" "$pw" "$ph" "$W" "$H" 0 "$cols" "$rows_" "$gx" "$gy")
    /usr/bin/time -v -o "$work/logs/scale-brevlin.time" "${ours[@]}"
    /usr/bin/time -v -o "$work/logs/scale-vips.time" "${theirs[@]}"
    echo "== ${mp} MP picture, ${d} dpi: page ${W}x${H}"
    hyperfine -N --warmup 1 --runs "$runs" --style basic --export-json "$work/results/scale.json" \
        -n brevlin "$(printf '%q ' "${ours[@]}")" -n sheet_vips "$(printf '%q ' "${theirs[@]}")" >/dev/null
    medians=$(python3 -c 'import json, sys; r = json.load(open(sys.argv[1]))["results"]; print(" ".join("%.3f" % x["median"] for x in r))' "$work/results/scale.json")
    rows+=("$(printf '%6s %6s %11s %10s %12s %8s %10s' "$mp" "$d" "${W}x${H}" $medians "$(rss_mb "$work/logs/scale-brevlin.time")" "$(rss_mb "$work/logs/scale-vips.time")")")
done
echo
echo "median wall time of $runs runs in s; peak resident set in MB"
printf '%6s %6s %11s %10s %12s %8s %10s\n' MP dpi page brevlin sheet_vips rss_MB vips_MB
printf '%s\n' "${rows[@]}"
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg) (1/5/15 min)"
