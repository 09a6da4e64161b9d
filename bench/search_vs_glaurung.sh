#!/usr/bin/env bash
# Search speed from the start position: Mivo next to glaurung, each given the same fixed time over UCI.
# Usage: bench/search_vs_glaurung.sh [path/to/mivo] [movetime-ms] [rounds]
# Each round runs Mivo, then glaurung, one after the other; the last line gives the median of the rounds' ratios.
# Build Mivo as a release build first (cmake -S . -B build && cmake --build build -j2).
set -euo pipefail
cd "$(dirname "$0")/.."
MIVO=${1:-build/mivo}
MOVETIME=${2:-5000}
ROUNDS=${3:-1}
GLAURUNG=${GLAURUNG:-/usr/games/glaurung}
WAIT=$(( MOVETIME / 1000 + 3 ))

# Sends the session, keeps standard input open until the search must have ended, prints the nps of the last
# line that reports one.
last_nps() {
  local engine=$1
  { printf 'uci\nisready\nposition startpos\ngo movetime %s\n' "$MOVETIME"; sleep "$WAIT"; printf 'quit\n'; } |
    "$engine" 2>/dev/null | tr -d '\r' | awk '
      / nps / { for (i = 1; i < NF; i++) if ($i == "nps") nps = $(i + 1) }
      /^bestmove/ { best = $2 }
      END { if (nps == "" || best == "") exit 1; printf "%s %s\n", nps, best }'
}

[ -x "$MIVO" ] || { echo "no executable $MIVO" >&2; exit 1; }
[ -x "$GLAURUNG" ] || { echo "no executable $GLAURUNG" >&2; exit 1; }

printf 'start position, go movetime %s, %s round(s)\n' "$MOVETIME" "$ROUNDS"
ratios=()
for round in $(seq "$ROUNDS"); do
  read -r mivo_nps mivo_move < <(last_nps "$MIVO")
  read -r glaurung_nps glaurung_move < <(last_nps "$GLAURUNG")
  ratio=$(awk -v a="$mivo_nps" -v b="$glaurung_nps" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  ratios+=("$ratio")
  printf 'round %d: mivo %10s nps (bestmove %s)  glaurung %10s nps (bestmove %s)  ratio %s\n' \
    "$round" "$mivo_nps" "$mivo_move" "$glaurung_nps" "$glaurung_move" "$ratio"
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END {
  m = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
  printf "ratio mivo/glaurung: median %.2f (lowest %.2f, highest %.2f)\n", m, r[1], r[NR] }'
