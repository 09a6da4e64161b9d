#!/usr/bin/env bash
# Search speed from the start position: Mivo next to glaurung, each given the same fixed time over UCI.
# Usage: bench/search_vs_glaurung.sh [path/to/mivo] [movetime-ms] [rounds]
# Mivo searches with one thread. glaurung runs twice in each round: limited to one search thread like Mivo
# (the like-for-like rate), and with its own default thread count (one per processor of the machine; its node
# rate is then the sum over its threads). Each round runs Mivo, then glaurung with one thread, then glaurung
# with its default; the last lines give the median of the rounds' ratios for both.
# Build Mivo as a release build first (cmake -S . -B build && cmake --build build -j2).
set -euo pipefail
cd "$(dirname "$0")/.."
MIVO=${1:-build/mivo}
MOVETIME=${2:-5000}
ROUNDS=${3:-1}
GLAURUNG=${GLAURUNG:-/usr/games/glaurung}
WAIT=$(( MOVETIME / 1000 + 3 ))

# Sends the session (with the extra set-up lines in $2), keeps standard input open until the search must have
# ended, prints the nps of the last line that reports one and the best move.
last_nps() {
  local engine=$1 setup=${2:-}
  { printf 'uci\n%sisready\nposition startpos\ngo movetime %s\n' "$setup" "$MOVETIME"; sleep "$WAIT"; printf 'quit\n'; } |
    "$engine" 2>/dev/null | tr -d '\r' | awk '
      / nps / { for (i = 1; i < NF; i++) if ($i == "nps") nps = $(i + 1) }
      /^bestmove/ { best = $2 }
      END { if (nps == "" || best == "") exit 1; printf "%s %s\n", nps, best }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

median() {
  printf '%s\n' "$@" | sort -n | awk '{ r[NR] = $1 } END {
    m = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
    printf "median %.2f (lowest %.2f, highest %.2f)", m, r[1], r[NR] }'
}

[ -x "$MIVO" ] || { echo "no executable $MIVO" >&2; exit 1; }
[ -x "$GLAURUNG" ] || { echo "no executable $GLAURUNG" >&2; exit 1; }
DEFAULT_THREADS=$(printf 'uci\nquit\n' | "$GLAURUNG" 2>/dev/null | tr -d '\r' |
  awk '/^option name Threads / { for (i = 1; i < NF; i++) if ($i == "default") print $(i + 1) }')

printf 'start position, go movetime %s, %s round(s); glaurung default threads: %s\n' "$MOVETIME" "$ROUNDS" \
  "${DEFAULT_THREADS:-unknown}"
one=() all=()
for round in $(seq "$ROUNDS"); do
  read -r mivo_nps mivo_move < <(last_nps "$MIVO")
  read -r g1_nps g1_move < <(last_nps "$GLAURUNG" 'setoption name Threads value 1\n')
  read -r gd_nps gd_move < <(last_nps "$GLAURUNG")
  one+=("$(ratio "$mivo_nps" "$g1_nps")")
  all+=("$(ratio "$mivo_nps" "$gd_nps")")
  printf 'round %d: mivo %9s nps (%s)  glaurung 1 thread %9s nps (%s) ratio %s  glaurung default %9s nps (%s) ratio %s\n' \
    "$round" "$mivo_nps" "$mivo_move" "$g1_nps" "$g1_move" "${one[-1]}" "$gd_nps" "$gd_move" "${all[-1]}"
done
printf 'ratio mivo/glaurung, one thread each: %s\n' "$(median "${one[@]}")"
printf 'ratio mivo/glaurung at its default threads: %s\n' "$(median "${all[@]}")"
