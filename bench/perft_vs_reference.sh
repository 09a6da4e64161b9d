#!/usr/bin/env bash
# Perft speed of Mivo next to a reference engine (Debian's stockfish), whole processes:
#   Mivo:      perft 6 from the start position, then perft 5 from "kiwipete", through the console
#   reference: go perft 6 from the start position, then go perft 5 from the same FEN, in one process
# Runs alternate (Mivo, reference, Mivo, ...); the figures are the medians of the wall times, the ratio of the
# medians (below 1.0: Mivo faster), Mivo's node rate and the peak resident set of each program.
#
# Usage: bench/perft_vs_reference.sh [path/to/mivo] [pairs]     (defaults: build/mivo, 7)
#        REFERENCE=/usr/games/stockfish overrides the reference binary.
# Build Mivo as Release first (the default build type).
set -euo pipefail

MIVO=${1:-build/mivo}
PAIRS=${2:-7}
REFERENCE=${REFERENCE:-/usr/games/stockfish}
KIWIPETE="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
START_NODES=119060324
KIWIPETE_NODES=193690690

for tool in "$MIVO" "$REFERENCE" /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
MIVO=$(realpath "$MIVO")  # the runs start in a scratch directory

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'perft 6\nsetboard %s\nperft 5\nquit\n' "$KIWIPETE" >"$work/mivo.in"
printf 'position startpos\ngo perft 6\nposition fen %s\ngo perft 5\nquit\n' "$KIWIPETE" >"$work/reference.in"

# run NAME BINARY: one timed run in the scratch directory; appends "seconds rss_kib" to $work/NAME.times and
# checks the node counts in the output.
run() {
  local name=$1 binary=$2 start end
  start=$(date +%s%N)
  (cd "$work" && /usr/bin/time -f '%M' -o "$work/rss" "$binary" <"$work/$name.in" >"$work/$name.out" 2>&1)
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(cat "$work/rss")" >>"$work/$name.times"
  if [ "$name" = mivo ]; then
    grep -q "Perft (6): $START_NODES" "$work/mivo.out" && grep -q "Perft (5): $KIWIPETE_NODES" "$work/mivo.out"
  else
    grep -q "Nodes searched: $START_NODES" "$work/reference.out" &&
      grep -q "Nodes searched: $KIWIPETE_NODES" "$work/reference.out"
  fi || { echo "wrong node count from $name:" >&2; cat "$work/$name.out" >&2; exit 1; }
}

for ((i = 1; i <= PAIRS; i++)); do
  run mivo "$MIVO"
  run reference "$REFERENCE"
done

python3 - "$work" "$PAIRS" "$((START_NODES + KIWIPETE_NODES))" "$REFERENCE" <<'EOF'
import statistics, sys
work, pairs, nodes, reference = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
def load(name):
    rows = [line.split() for line in open(f"{work}/{name}.times")]
    return [int(us) / 1e6 for us, _ in rows], [int(kib) for _, kib in rows]
mivo_t, mivo_rss = load("mivo")
ref_t, ref_rss = load("reference")
m, r = statistics.median(mivo_t), statistics.median(ref_t)
print(f"pairs: {pairs} (alternating), nodes per run: {nodes}")
print(f"mivo:      median {m:.3f} s  (runs: {' '.join(f'{t:.3f}' for t in mivo_t)})")
print(f"reference: median {r:.3f} s  (runs: {' '.join(f'{t:.3f}' for t in ref_t)})  [{reference}]")
print(f"ratio mivo/reference (medians): {m / r:.3f}")
print(f"pairwise ratios: {' '.join(f'{a / b:.3f}' for a, b in zip(mivo_t, ref_t))}")
print(f"mivo nodes/s (whole process): {nodes / m / 1e6:.1f} M")
print(f"peak RSS: mivo {max(mivo_rss) / 1024:.1f} MiB, reference {max(ref_rss) / 1024:.1f} MiB")
EOF
