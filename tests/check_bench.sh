#!/bin/sh
# Runs `mivo bench` and compares its "Nodes searched" with the signature kept in the tree. A change that alters
# the search updates the signature file in the same commit (and says `Bench: N` in its message).
# Usage: check_bench.sh <mivo> <signature file>
set -eu
expected=$(tr -d ' \n' < "$2")
actual=$("$1" bench | sed -n 's/^Nodes searched: \([0-9][0-9]*\)$/\1/p')
if [ "$actual" != "$expected" ]; then
  echo "bench signature: expected $expected, got '${actual}'" >&2
  exit 1
fi
echo "bench signature $actual"
