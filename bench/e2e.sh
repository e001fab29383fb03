#!/usr/bin/env bash
# End-to-end check on a generated tree: make_tree.py makes the same tree
# twice from one seed (names, sizes, contents and times must agree), then
# tamberlo-cli copies the files modified since a day and verify.py checks the
# copy against the source.
# usage: bench/e2e.sh CLI [FILES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=$1 files=${2:-1500}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
day=2024-02-08
tree_args=(--folders 60 --files "$files" --depth 4 --seed 15 --max-size 16K --japanese 0.2 --excluded 0.1)

manifest() {  # every entry with its size, modification time and a hash of the contents
  (cd "$1" && find . -printf '%P\t%y\t%s\t%T@\n' | LC_ALL=C sort &&
   find . -type f -print0 | LC_ALL=C sort -z | xargs -0 cat | md5sum)
}
python3 "$here/make_tree.py" "$work/a" "${tree_args[@]}" >"$work/summary"
python3 "$here/make_tree.py" "$work/b" "${tree_args[@]}" >/dev/null
if ! cmp -s <(manifest "$work/a") <(manifest "$work/b"); then
  echo "e2e: two trees from one seed differ" >&2
  diff <(manifest "$work/a") <(manifest "$work/b") | head -5 >&2
  exit 1
fi
mkdir "$work/dst"
status=0
"$cli" --lang en --code-page 932 --keep-thumbs --modified-since "$day" --no-progress "$work/a" "$work/dst" \
  >"$work/out" 2>&1 || status=$?
# Exit 1 is right where a converted name is too long or meets another;
# verify.py decides what the copy must hold.
[[ $status -le 1 ]] || { cat "$work/out" >&2; exit 1; }
python3 "$here/verify.py" "$work/a" "$work/dst" "$day" --code-page 932
echo "e2e: $(cat "$work/summary")"
