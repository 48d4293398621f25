#!/usr/bin/env bash
# Times `brevlin-sheet make --frame auto` against the same job without a frame, and `brevlin-sheet frame`
# alone, on a 24-megapixel portrait (matplotlib's Grace Hopper enlarged to 4000 x 6000 by ImageMagick), with
# hyperfine, and the peak memory of each with /usr/bin/time -v.
#
# Usage: bench/frame-bench.sh [path/to/brevlin-sheet]
#
# Environment:
#   BREVLIN_SHEET  our binary (the first argument wins; default build/release/tools/brevlin-sheet/brevlin-sheet)
#   BENCH_DIR      work folder: the portrait, the sheets, hyperfine's JSON (default /tmp/brevlin-frame-bench)
#   BENCH_RUNS     hyperfine runs per command (default 15, after 2 warm-up runs)
#   BENCH_DPI      the A4 page's resolution (default 600)
#   BENCH_PAIRS    rounds of the interleaved comparison of the framed sheet with the plain one (default 20; 0: none)
# Needs: hyperfine, ImageMagick, GNU time, python3-matplotlib (scripts/setup-deps.sh --bench).
set -euo pipefail

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
brevlin=${1:-${BREVLIN_SHEET:-$repo_root/build/release/tools/brevlin-sheet/brevlin-sheet}}
work=${BENCH_DIR:-/tmp/brevlin-frame-bench}
runs=${BENCH_RUNS:-15}
dpi=${BENCH_DPI:-600}
pairs=${BENCH_PAIRS:-20}
source_photo=/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg

[ -x "$brevlin" ] || { echo "frame-bench: no brevlin-sheet at $brevlin" >&2; exit 1; }
[ -f "$source_photo" ] || { echo "frame-bench: $source_photo is missing (python3-matplotlib)" >&2; exit 1; }
im=$(command -v magick || command -v convert-im6.q16 || command -v convert)
mkdir -p "$work"
portrait=$work/portrait24.jpg
[ -f "$portrait" ] || "$im" "$source_photo" -resize '4000x6000!' -quality 90 "$portrait"

# The face models' prepared copy is made once, as on a user's second run.
export BREVLIN_FACE_CACHE=$work/face-cache
"$brevlin" frame "$portrait" --format 19 >/dev/null

plain=("$brevlin" make "$portrait" --format 19 --paper A4 --dpi "$dpi" -o "$work/plain.jpg")
framed=("$brevlin" make "$portrait" --format 19 --paper A4 --dpi "$dpi" --frame auto -o "$work/framed.jpg")
frame=("$brevlin" frame "$portrait" --format 19)

hyperfine --warmup 2 --runs "$runs" --export-json "$work/frame-bench.json" \
    -n plain "${plain[*]}" -n "frame auto" "${framed[*]}" -n "frame only" "${frame[*]} >/dev/null"

# The framed sheet against the plain one, one run of each per round, their order alternating, so both see the
# same load of the machine: the median of each and the median (lowest, highest) of the per-round ratios.
if [ "$pairs" -gt 0 ]; then
    : >"$work/pairs.txt"
    for ((round = 1; round <= pairs; round++)); do
        order=(plain framed)
        ((round % 2 == 0)) && order=(framed plain)
        for name in "${order[@]}"; do
            declare -n command=$name
            hyperfine -N --runs 1 --style none --export-json "$work/pair.json" "${command[*]}" >/dev/null
            python3 -c 'import json, sys; print(sys.argv[1], json.load(open(sys.argv[2]))["results"][0]["mean"])' \
                "$round:$name" "$work/pair.json" >>"$work/pairs.txt"
        done
    done
    read -r framed_s plain_s ratio low high < <(python3 "$repo_root/bench/pairs.py" "$work/pairs.txt" framed plain)
    echo "frame-bench: $pairs interleaved rounds: framed $framed_s s, plain $plain_s s, ratio $ratio ($low to $high)"
fi

for name in plain framed frame; do
    declare -n command=$name
    peak=$( { /usr/bin/time -v "${command[@]}" >/dev/null; } 2>&1 | awk -F': ' '/Maximum resident/ {print $2}')
    echo "frame-bench: $name: peak memory $((peak / 1024)) MB"
done
