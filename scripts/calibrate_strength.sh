#!/bin/bash
# One calibration match of a limited strength: Mivo at UCI_Elo E against Debian's Stockfish at the same UCI_Elo,
# 10 s + 0.1 s, one thread and 16 MB each, openings of tests/data/openings/balanced-8ply.epd, three games at once.
# usage: scripts/calibrate_strength.sh <mivo binary> <elo> <rounds> <output directory>
# (each round is a pair of games with colours swapped). The measured Elo is E plus the Elo difference that
# fastchess reports at the end of <output directory>/elo-E.log.
set -eu
mivo=$1 elo=$2 rounds=$3 out=$4
openings=$(realpath "$(dirname "$0")/../tests/data/openings/balanced-8ply.epd")
mivo=$(realpath "$mivo")
mkdir -p "$out"
cd "$out"
fastchess -engine cmd="$mivo" name=mivo option.UCI_LimitStrength=true option.UCI_Elo="$elo" option.Logging=false \
  -engine cmd=/usr/games/stockfish name=sf option.UCI_LimitStrength=true option.UCI_Elo="$elo" \
  -each tc=10+0.1 option.Threads=1 option.Hash=16 proto=uci -rounds "$rounds" -repeat -concurrency 3 \
  -openings file="$openings" format=epd order=random -recover -pgnout file="elo-$elo.pgn" > "elo-$elo.log" 2>&1
