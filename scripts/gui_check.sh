#!/usr/bin/env bash
# A check of Mivo under real chess interfaces, run by hand (not in CI): under a virtual X display (xvfb-run), one
# game and one analysis in each interface that a script can drive, then Mivo's side of every session read back.
#
#   bash scripts/gui_check.sh
#
# The interfaces:
#   xboard with polyglot (the UCI adapter xboard starts for a UCI engine, -fUCI): a game of Mivo against Mivo
#     (xboard's match mode, 10 s + 0.1 s), and an analysis of a position (Analysis mode, ended by Ctrl-Q as a
#     person quits);
#   PyChess, through its own game model, clock and engine classes (scripts/gui_pychess.py; PyChess's window
#     cannot be scripted): a game of Mivo against Mivo (10 s + 0.1 s, PyChess's opening book first), and an
#     analysis of a position, a move made on the board during it, and its end;
#   gnome-chess and Scid are reported but not driven: gnome-chess plays an engine only against a person on its
#     board and takes its engines from a fixed system list, and Scid runs engines only from its Tk windows.
#
# Every engine runs behind scripts/gui_tap.py, which writes what passed each way; the check then looks at that
# and at the session's Mivo.log: no move refused as illegal (by Mivo or by the interface), a "bestmove" for every
# search, every line the interface sent received by the log in order, no zero byte in the log. Missing Debian
# packages (xvfb, xboard, polyglot, pychess, xdotool) are installed with apt-get (as root). Everything a run writes
# stays in build-gui/<time>/. Exits non-zero on any fault.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export PATH=$PATH:/usr/games
tap=$root/scripts/gui_tap.py
python=/usr/bin/python3  # Debian's, which has PyChess's modules

missing=()
for package in xvfb xboard polyglot pychess xdotool; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]}"
  apt-get install -y "${missing[@]}" >/dev/null
fi

cmake -S . -B build >/dev/null
cmake --build build -j2 --target mivo >/dev/null
mivo=$root/build/mivo

run=$root/build-gui/$(date +%Y%m%d-%H%M%S)
mkdir -p "$run/home"
export HOME=$run/home  # the interfaces' settings files stay in the run
kiwipete="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
engine() { echo "$python $tap tap $run/$1 $mivo"; }
faults=0

# ---- xboard and polyglot ----
echo "xboard $(dpkg-query -W -f '${Version}' xboard), polyglot $(dpkg-query -W -f '${Version}' polyglot):"
timeout 600 xvfb-run -a xboard -fcp "$(engine xboard-game-white)" -fUCI -scp "$(engine xboard-game-black)" -sUCI \
  -matchGames 1 -tc 0:10 -inc 0.1 -xexit -sgf "$run/xboard-game.pgn" -debug -nameOfDebugFile "$run/xboard-game.debug" \
  >"$run/xboard-game.out" 2>&1 || echo "  xboard game: exit status $?"
result=$(grep -m1 '^\[Result ' "$run/xboard-game.pgn" 2>/dev/null || echo "no game saved")
echo "  game: $result, $(grep -c '' "$run/xboard-game.pgn" 2>/dev/null || echo 0) lines of PGN"

echo "$kiwipete" >"$run/position.fen"
cat >"$run/xboard-analysis.sh" <<EOF
xboard -fcp "$(engine xboard-analysis)" -fUCI -lpf "$run/position.fen" -initialMode Analysis -xexit \
  -debug -nameOfDebugFile "$run/xboard-analysis.debug" &
gui=\$!
sleep 8
window=\$(xdotool search --onlyvisible --class xboard | head -1)
xdotool key --window "\$window" ctrl+q
for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 \$gui 2>/dev/null || break; sleep 0.5; done
kill \$gui 2>/dev/null && echo "  xboard analysis: Ctrl-Q did not end xboard"
wait \$gui || true
EOF
timeout 120 xvfb-run -a bash "$run/xboard-analysis.sh" >"$run/xboard-analysis.out" 2>&1 || echo "  xboard analysis: exit status $?"
grep "xboard analysis:" "$run/xboard-analysis.out" || true
echo "  analysis: $(grep -c '^< info depth' "$run/xboard-analysis/transcript.txt" 2>/dev/null || echo 0) info lines"
for side in xboard-game-white xboard-game-black; do
  $python "$tap" check "$run/$side" "$run/xboard-game.debug" || faults=$((faults + 1))
done
$python "$tap" check "$run/xboard-analysis" "$run/xboard-analysis.debug" || faults=$((faults + 1))

# ---- PyChess ----
echo "pychess $(dpkg-query -W -f '${Version}' pychess):"
timeout 600 xvfb-run -a $python scripts/gui_pychess.py game "$(engine pychess-game-white)" "$(engine pychess-game-black)" \
  10 0.1 >"$run/pychess-game.out" 2>"$run/pychess-game.err" || echo "  pychess game: exit status $?"
sed 's/^/  /' "$run/pychess-game.out" | cut -c1-200
timeout 120 xvfb-run -a $python scripts/gui_pychess.py analysis "$(engine pychess-analysis)" "$kiwipete" 4 \
  >"$run/pychess-analysis.out" 2>"$run/pychess-analysis.err" || echo "  pychess analysis: exit status $?"
sed 's/^/  /' "$run/pychess-analysis.out" | cut -c1-200
for session in pychess-game-white pychess-game-black; do
  $python "$tap" check "$run/$session" "$run/pychess-game.err" || faults=$((faults + 1))
done
$python "$tap" check "$run/pychess-analysis" "$run/pychess-analysis.err" || faults=$((faults + 1))

# ---- not scriptable ----
for gui in gnome-chess scid; do
  if dpkg -s "$gui" >/dev/null 2>&1; then
    echo "$gui $(dpkg-query -W -f '${Version}' "$gui"): installed, not driven (no scriptable engine game or analysis)"
  else
    echo "$gui: not installed (apt-get install $gui), and not driven by this check"
  fi
done

echo "sessions with faults: $faults (files in $run)"
[ "$faults" -eq 0 ]
