#!/usr/bin/env bash
# Search speed from the start position: Mivo next to glaurung, each given the same fixed time over UCI.
# Usage: bench/search_vs_glaurung.sh [path/to/mivo] [movetime-ms]
# Build Mivo as a release build first (cmake -S . -B build && cmake --build build -j2).
set -euo pipefail
cd "$(dirname "$0")/.."
MIVO=${1:-build/mivo}
MOVETIME=${2:-5000}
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

read -r mivo_nps mivo_move < <(last_nps "$MIVO")
read -r glaurung_nps glaurung_move < <(last_nps "$GLAURUNG")

printf 'start position, go movetime %s\n' "$MOVETIME"
printf '%-10s %12s nps  (bestmove %s)\n' mivo "$mivo_nps" "$mivo_move"
printf '%-10s %12s nps  (bestmove %s)\n' glaurung "$glaurung_nps" "$glaurung_move"
awk -v a="$mivo_nps" -v b="$glaurung_nps" 'BEGIN { if (b > 0) printf "ratio mivo/glaurung: %.2f\n", a / b }'
