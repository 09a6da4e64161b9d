#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own. The folders are layers:
#   core <- movegen <- eval <- search, book <- uci, console
# A folder may include its own headers and those of the layers below it. book/ sits beside search/ and takes
# only core/ and movegen/; console/ (which holds main) may use uci/, uci/ may not use console/. tuner/ (the
# evaluation tuner, a program of its own) takes the engine up to search/ and is used by nothing, and so does
# trainer/ (the network trainer). eval/nnue/ belongs to the eval layer. tests/ and fuzz/ may include anything.
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

allowed() {
  case "$1" in
    core) echo "core" ;;
    movegen) echo "core movegen" ;;
    eval) echo "core movegen eval" ;;
    search) echo "core movegen eval search" ;;
    book) echo "core movegen book" ;;
    uci) echo "core movegen eval search book uci" ;;
    console) echo "core movegen eval search book uci console" ;;
    tuner) echo "core movegen eval search tuner" ;;
    trainer) echo "core movegen eval search trainer" ;;
  esac
}

status=0
checked=0
for layer in core movegen eval search book uci console tuner trainer; do
  [ -d "$layer" ] || continue
  ok=" $(allowed "$layer") "
  while IFS= read -r file; do
    checked=$((checked + 1))
    while IFS= read -r target; do
      folder="${target%%/*}"
      [ "$folder" = "$target" ] && continue  # a header without a folder (none in the tree)
      if [[ "$ok" != *" $folder "* ]]; then
        echo "$file includes $target: $layer may include only:$ok" >&2
        status=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done < <(find "$layer" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
done

if [ "$checked" -eq 0 ]; then
  echo "no source file found under $root" >&2
  exit 1
fi
[ "$status" -eq 0 ] && echo "layers: $checked files include only downwards"
exit "$status"
