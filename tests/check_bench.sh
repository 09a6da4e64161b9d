#!/bin/sh
# Runs `mivo bench` and compares its "Nodes searched" with the signature kept in the tree; then `mivo bench classic
# MB` for every "MB nodes" line of the classic signatures, which never change: Classic Mode searches node for node
# as the search before the selective one did. A change that alters the selective search updates its signature file
# in the same commit (and says `Bench: N` in its message).
# Usage: check_bench.sh <mivo> <signature file> <classic signatures file>
set -eu
nodes_of() {
  "$@" | sed -n 's/^Nodes searched: \([0-9][0-9]*\)$/\1/p'
}
expected=$(tr -d ' \n' < "$2")
actual=$(nodes_of "$1" bench)
if [ "$actual" != "$expected" ]; then
  echo "bench signature: expected $expected, got '${actual}'" >&2
  exit 1
fi
echo "bench signature $actual"
checked=0
while read -r mb classic_expected; do
  case "$mb" in '' | '#'*) continue ;; esac
  classic_actual=$(nodes_of "$1" bench classic "$mb")
  if [ "$classic_actual" != "$classic_expected" ]; then
    echo "classic bench signature ($mb MB): expected $classic_expected, got '${classic_actual}'" >&2
    exit 1
  fi
  echo "classic bench signature ($mb MB) $classic_actual"
  checked=$((checked + 1))
done < "$3"
if [ "$checked" -eq 0 ]; then
  echo "no classic signature read from $3" >&2
  exit 1
fi
