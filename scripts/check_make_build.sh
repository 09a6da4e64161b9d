#!/usr/bin/env bash
# Builds the engine the way a distributed testing framework does, from a clean clone of this checkout:
# `make EXE=<name>` with a relative and an absolute name, then `./<name> bench` twice. Checks that each named
# program exists, that the bench output ends with the node count and the speed in the form such frameworks read
# ("Nodes searched: N", "Nodes/second: R"), and that both runs give the same count.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
git -c safe.directory='*' clone -q "$source_dir" "$scratch/clone"
cd "$scratch/clone"
make EXE=Mivo-relative CC=gcc CXX=g++ EVALFILE=unused >/dev/null
make EXE="$scratch/out/Mivo-absolute" >/dev/null
counts=()
for exe in "$PWD/Mivo-relative" "$scratch/out/Mivo-absolute"; do
  [ -x "$exe" ] || { echo "make did not leave $exe" >&2; exit 1; }
  for run in 1 2; do
    out="$(cd "$scratch" && "$exe" bench)"
    tail_lines="$(printf '%s\n' "$out" | tail -n 2)"
    nodes="$(printf '%s\n' "$tail_lines" | sed -n 's/^Nodes searched: \([0-9][0-9]*\)$/\1/p')"
    speed="$(printf '%s\n' "$tail_lines" | sed -n 's/^Nodes\/second: \([0-9][0-9]*\)$/\1/p')"
    if [ -z "$nodes" ] || [ -z "$speed" ]; then
      echo "bench of $exe does not end with the node count and the speed:" >&2
      printf '%s\n' "$tail_lines" >&2
      exit 1
    fi
    counts+=("$nodes")
  done
done
for c in "${counts[@]}"; do
  if [ "$c" != "${counts[0]}" ]; then echo "bench counts differ: ${counts[*]}" >&2; exit 1; fi
done
echo "make EXE=... builds; bench signature ${counts[0]} on every run"
