#!/usr/bin/env bash
# Soak and fault runs of Mivo: long matches under fastchess (which must be on the PATH) against Debian's stockfish
# limited in strength, and checks of how Mivo ends when its interface vanishes. Not part of the default tests.
#
#   bash scripts/soak.sh stockfish [N]   N games (default 1000) at 1s+10ms from tests/data/openings/balanced-8ply.epd
#   bash scripts/soak.sh chess960 [N]    N Chess960 games (default 200) at 1s+10ms from .../chess960-starts.epd
#   bash scripts/soak.sh sanitizer [N]   N games (default 100) at 10s+100ms with the sanitizer build (build-san)
#   bash scripts/soak.sh ponder [N]      N games (default 100) at 1s+10ms with pondering on both sides
#   bash scripts/soak.sh vanish          the interface closing Mivo's pipes during "go infinite" and "go ponder"
#   bash scripts/soak.sh rss [N]         peak RSS of one Mivo process after 5 games and after N games (default 500)
#   bash scripts/soak.sh selftest        plays a few games with deliberately faulty engines: every fault is counted
#                                        (the ponder referee's as well: answers while pondering, extra bestmoves)
#
# Each match run prints the number of games, Mivo's time losses, illegal moves, stalls, disconnects and crashes
# (abnormal process ends and sanitizer reports included) and the lowest clock Mivo had left after a move, and
# exits non-zero when any fault count is not 0. Everything a run writes (PGN, fastchess output and log, Mivo.log)
# stays in build-soak/<command>-<time>/.
#
# Environment: SOAK_CONCURRENCY (games at once, default 1), SOAK_TC (overrides the time control), SOAK_ELO (the
# opponent's UCI_Elo, default 2000), SOAK_THREADS (Mivo's Threads option in the fastchess matches, default 1; with
# 2 or more give each game its cores through SOAK_CONCURRENCY),
# STOCKFISH (the opponent; default stockfish from the PATH or /usr/games/stockfish).
#
# fastchess 1.8 cannot ponder (it never sends "go ponder"), so the ponder command plays its games with its own
# referee (scripts/soak_tools.py ponder), which ponders for both sides whenever a bestmove names a ponder move.
# Besides the faults above it counts protocol errors: an illegal ponder move, a bestmove written while pondering
# (before "ponderhit" or "stop"), and a bestmove more than the one each "go" must get.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
tools=$root/scripts/soak_tools.py
openings=$root/tests/data/openings/balanced-8ply.epd
openings960=$root/tests/data/openings/chess960-starts.epd
concurrency=${SOAK_CONCURRENCY:-1}
threads=${SOAK_THREADS:-1}
case $threads in '' | *[!0-9]*) echo "soak: SOAK_THREADS must be a number" >&2; exit 2 ;; esac

usage() {
  sed -n '5,12p' "$0" | sed 's/^# //'
  exit 2
}

command_name=${1:-}
case $command_name in stockfish | chess960 | sanitizer | ponder | vanish | rss | selftest) ;; *) usage ;; esac
shift
count=${1:-}
case $count in *[!0-9]*) usage ;; esac

stockfish=${STOCKFISH:-$(command -v stockfish || true)}
[ -n "$stockfish" ] || stockfish=/usr/games/stockfish

need_fastchess() {
  if ! command -v fastchess >/dev/null; then
    echo "soak: fastchess is not on the PATH (it plays the matches); install it, e.g. to /usr/local/bin/fastchess" >&2
    exit 2
  fi
}
need_stockfish() {
  if [ ! -x "$stockfish" ]; then
    echo "soak: no stockfish at '$stockfish' (Debian: apt-get install stockfish, or set STOCKFISH)" >&2
    exit 2
  fi
}

build_release() {
  cmake -S . -B build >/dev/null
  cmake --build build -j2 --target mivo >/dev/null
  echo "$root/build/mivo"
}
build_sanitizer() {
  cmake -S . -B build-san -DCMAKE_BUILD_TYPE=Debug -DMIVO_SANITIZE=ON >/dev/null
  cmake --build build-san -j2 --target mivo >/dev/null
  echo "$root/build-san/mivo"
}

run_dir=$root/build-soak/$command_name-$(date +%Y%m%d-%H%M%S)
mkdir -p "$run_dir"

# The opponent's strength: SOAK_ELO (default 2000), raised to the lowest Elo stockfish offers with
# UCI_LimitStrength when that is higher.
stockfish_elo() {
  local min want=${SOAK_ELO:-2000}
  case $want in '' | *[!0-9]*) echo "soak: SOAK_ELO must be a number" >&2; exit 2 ;; esac
  min=$(printf 'uci\nquit\n' | "$stockfish" 2>/dev/null | sed -n 's/^option name UCI_Elo .* min \([0-9]*\).*/\1/p')
  if [ -n "$min" ] && [ "$want" -lt "$min" ]; then want=$min; fi
  echo "$want"
}

# match NAME ENGINE GAMES TC [fastchess options...]: Mivo (ENGINE, started through the launcher that records how
# each process ended and its peak RSS) against limited stockfish, GAMES games, then the report. Sets match_status
# to the report's exit status (1 as well when fastchess itself failed).
match() {
  local name=$1 engine=$2 games=$3 tc=$4
  shift 4
  local dir=$run_dir/$name
  mkdir -p "$dir/mivo" "$dir/stockfish"
  local launcher=$dir/mivo-launcher
  printf '#!/bin/sh\nexec python3 %q launch %q -- %q "$@"\n' "$tools" "$dir/mivo-exits.txt" "$engine" >"$launcher"
  chmod +x "$launcher"
  # An even count is played in pairs (each opening with both colours), an odd one game by game.
  local pairing=(-rounds "$((games / 2))" -repeat)
  if [ $((games % 2)) -eq 1 ]; then pairing=(-rounds "$games" -games 1); fi
  local elo
  elo=$(stockfish_elo)
  echo "== $name: $games games, $engine (Threads $threads) vs $stockfish (UCI_Elo $elo) at ${SOAK_TC:-$tc}, in $dir"
  # The games are shown as they finish; fastchess's whole output goes to fastchess.out.
  set +e
  (cd "$dir" && fastchess \
    -engine cmd="$launcher" name=Mivo dir="$dir/mivo" option.Threads="$threads" \
    -engine cmd="$stockfish" name=Stockfish dir="$dir/stockfish" option.UCI_LimitStrength=true option.UCI_Elo="$elo" \
    -each tc="${SOAK_TC:-$tc}" \
    "${pairing[@]}" -recover -concurrency "$concurrency" \
    -pgnout file="$dir/games.pgn" timeleft=true \
    -log file="$dir/fastchess.log" level=warn \
    "$@" 2>&1) | tee "$dir/fastchess.out" | grep --line-buffered -E '^Finished game' | sed -u 's/^/   /'
  local fc_status=${PIPESTATUS[0]}
  set -e
  [ "$fc_status" -eq 0 ] || echo "   fastchess exited with status $fc_status (output: $dir/fastchess.out)"
  match_status=0
  python3 "$tools" report --engine Mivo --pgn "$dir/games.pgn" --log "$dir/fastchess.out" \
    --exits "$dir/mivo-exits.txt" --sanitizer-dir "$dir" >"$dir/report.txt" || match_status=$?
  cat "$dir/report.txt"
  if [ "$fc_status" -ne 0 ] && [ "$match_status" -eq 0 ]; then match_status=1; fi
}

case $command_name in
  stockfish)
    need_fastchess
    need_stockfish
    mivo=$(build_release)
    match stockfish "$mivo" "${count:-1000}" 1+0.01 -openings file="$openings" format=epd order=random
    exit "$match_status"
    ;;
  chess960)
    need_fastchess
    need_stockfish
    mivo=$(build_release)
    # fastchess sets UCI_Chess960 on both engines for this variant.
    match chess960 "$mivo" "${count:-200}" 1+0.01 -variant fischerandom \
      -openings file="$openings960" format=epd order=random
    exit "$match_status"
    ;;
  sanitizer)
    need_fastchess
    need_stockfish
    mivo=$(build_sanitizer)
    # Every report goes to a file of its own in the match directory (sanitizer.<pid>), counted as a crash.
    export ASAN_OPTIONS="log_path=$run_dir/sanitizer/sanitizer:abort_on_error=1"
    export UBSAN_OPTIONS="log_path=$run_dir/sanitizer/sanitizer-ub:print_stacktrace=1:halt_on_error=1"
    match sanitizer "$mivo" "${count:-100}" 10+0.1 -openings file="$openings" format=epd order=random
    exit "$match_status"
    ;;
  ponder)
    need_stockfish
    mivo=$(build_release)
    tc=${SOAK_TC:-1+0.01}
    echo "== ponder: ${count:-100} games, $mivo vs $stockfish (UCI_Elo $(stockfish_elo)) at $tc," \
      "pondering on both sides, in $run_dir"
    python3 "$tools" ponder --mivo "$mivo" --opponent "$stockfish" --elo "$(stockfish_elo)" --games "${count:-100}" \
      --tc "$tc" --openings "$openings" --workdir "$run_dir"
    ;;
  vanish)
    mivo=$(build_release)
    echo "== vanish: $mivo, in $run_dir"
    python3 "$tools" vanish --engine "$mivo" --workdir "$run_dir"
    ;;
  rss)
    need_fastchess
    need_stockfish
    mivo=$(build_release)
    late=${count:-500}
    match rss-early "$mivo" 5 1+0.01 -openings file="$openings" format=epd order=random
    early_status=$match_status
    match rss-late "$mivo" "$late" 1+0.01 -openings file="$openings" format=epd order=random
    late_status=$match_status
    rss_status=0
    python3 "$tools" rss-compare "$run_dir/rss-early/mivo-exits.txt" "$run_dir/rss-late/mivo-exits.txt" \
      --early-games 5 --late-games "$late" || rss_status=$?
    [ "$early_status" -eq 0 ] && [ "$late_status" -eq 0 ] && [ "$rss_status" -eq 0 ]
    ;;
  selftest)
    need_fastchess
    need_stockfish
    mivo=$(build_release)
    # Each faulty engine is Mivo with one fault at its third "go"; the report must count it (and fail).
    failed=0
    for fault in illegal time stall disconnect crash; do
      faulty=$run_dir/faulty-$fault
      printf '#!/bin/sh\nexec python3 %q faulty --fault %s --after 3 -- %q\n' "$tools" "$fault" "$mivo" >"$faulty"
      chmod +x "$faulty"
      # -ping-ms: a stalled engine is given up after 5 s instead of a minute.
      match "fault-$fault" "$faulty" 2 2+0.02 -openings file="$openings" format=epd order=random -ping-ms 5000
      case $fault in
        illegal) line='illegal moves' ;; time) line='time losses' ;; stall) line='stalls' ;;
        disconnect) line='disconnects' ;; crash) line='crashes' ;;
      esac
      if [ "$match_status" -ne 0 ] && grep -Eq "^$line: +[1-9]" "$run_dir/fault-$fault/report.txt"; then
        echo "ok selftest: the deliberate '$fault' fault was counted under '$line'"
      else
        echo "!! selftest: the deliberate '$fault' fault was not counted under '$line'"
        failed=1
      fi
    done
    # The ponder referee on an engine that plays an illegal move.
    if python3 "$tools" ponder --mivo "$run_dir/faulty-illegal" --opponent "$stockfish" --elo "$(stockfish_elo)" \
      --games 2 --tc 2+0.02 --openings "$openings" --workdir "$run_dir/ponder-illegal" \
      >"$run_dir/ponder-illegal.txt"; then
      echo "!! selftest: the ponder referee missed the illegal move"
      failed=1
    else
      echo "ok selftest: the ponder referee reported the illegal move"
    fi
    # The ponder referee on relays that break the bestmove rules: "early" turns every "go ponder" from the third
    # "go" on into "go movetime 30" (answers before ponderhit/stop), "extra" answers its third "go" twice. Each
    # must fail the run and be counted under its own name; Mivo itself must pass with no protocol error.
    for fault in early extra; do
      faulty=$run_dir/faulty-$fault
      printf '#!/bin/sh\nexec python3 %q faulty --fault %s --after 3 -- %q\n' "$tools" "$fault" "$mivo" >"$faulty"
      chmod +x "$faulty"
    done
    for engine in faulty-early faulty-extra mivo; do
      path=$run_dir/$engine
      if [ "$engine" = mivo ]; then path=$mivo; fi
      ponder_status=0
      python3 "$tools" ponder --mivo "$path" --opponent "$stockfish" --elo "$(stockfish_elo)" --games 2 \
        --tc 2+0.02 --openings "$openings" --workdir "$run_dir/ponder-$engine" >"$run_dir/ponder-$engine.txt" ||
        ponder_status=$?
      counts=$(grep -E '^protocol errors:' "$run_dir/ponder-$engine.txt" || true)
      echo "   $engine: $counts, exit status $ponder_status"
      case $engine in
        faulty-early) kind='bestmoves while pondering' ;; faulty-extra) kind='extra bestmoves' ;; mivo) kind= ;;
      esac
      if [ -n "$kind" ]; then
        if [ "$ponder_status" -ne 0 ] &&
          grep -Eq "^protocol errors: .*$kind [1-9]" "$run_dir/ponder-$engine.txt"; then
          echo "ok selftest: the ponder referee counted the '$engine' relay under '$kind'"
        else
          echo "!! selftest: the ponder referee did not count the '$engine' relay under '$kind'"
          failed=1
        fi
      elif [ "$ponder_status" -eq 0 ] && grep -Eq '^protocol errors: +0 ' "$run_dir/ponder-$engine.txt"; then
        echo "ok selftest: the ponder referee passed Mivo itself"
      else
        echo "!! selftest: the ponder referee failed Mivo itself (see $run_dir/ponder-$engine.txt)"
        failed=1
      fi
    done
    # The vanish check on an engine that lingers for three seconds after its input closes.
    printf '#!/bin/sh\n%q\nsleep 3\n' "$mivo" >"$run_dir/lingering"
    chmod +x "$run_dir/lingering"
    if python3 "$tools" vanish --engine "$run_dir/lingering" --workdir "$run_dir" >"$run_dir/vanish-lingering.txt"; then
      echo "!! selftest: the vanish check missed an engine that lingers"
      failed=1
    else
      echo "ok selftest: the vanish check reported an engine that lingers"
    fi
    exit "$failed"
    ;;
  *) usage ;;
esac
