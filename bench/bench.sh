#!/usr/bin/env bash
# Times tamberlo-cli against peer tools on trees made by bench/make_tree.py, in the
# same run and on the same file system, and prints ratios (ours / peer).
#
# usage: bench/bench.sh [-r RUNS] [-d WORKDIR] [-f FILES] [-D FILES] [-E SIZE] [-L] [-m FILES] [-W FILES]
#                       [-S FILES] [-l MS] [-o]
#   -r RUNS     counted runs per case after one warm-up (default 5)
#   -d WORKDIR  where trees and destinations go (default /tmp/tamberlo-bench)
#   -f FILES    small files in the tree (default 20000, in 1000 folders)
#   -D FILES    also the copies over a documents tree of FILES files of
#               realistic sizes (1 KiB to 1 MiB, most of them small; about
#               150 KiB each on average, in 400 folders)
#   -E SIZE     everything on an ext4 file system of SIZE (truncate's units:
#               8G) made in a file under WORKDIR and mounted through a loop
#               device for the run (needs root), instead of WORKDIR's own
#   -L          also the large-file case: 4 files of 1 GiB against cp
#   -m FILES    also the memory case: peak resident size of a capacity check
#               and a copy over a tree of FILES tiny files, printing the list
#   -W FILES    also the window: a capacity check driven offscreen over a tree
#               of FILES tiny files against the headless front end, and the
#               longest gap between two passes of the window's event loop
#               (targets: <= 1.2 x the headless front end, gap <= 100 ms)
#   -j JOBS     files our copy writes at once, and the floor copier's threads
#               (default: the processors, at least 2)
#   -S FILES    also the network-like destination (bench/sshfs_case.sh): a
#               tree of FILES small files copied onto sshfs on loopback by
#               ours at 1, 2 and 8 jobs, cp -a and rsync -a; then a tenth of
#               it with latency added (target: 8 jobs >= 3 x as fast as cp -a)
#   -l MS       the latency added each way in that case (default 5; 0: none)
#   -V          also the read-back: a full copy with --verify against the same
#               copy without it, on the small files and (with -L) on the 4
#               files of 1 GiB (target: <= 1.5 x); the source read from its
#               device in both (its pages dropped before each run: a run with
#               --verify drops what it read, and would else pay for a source
#               the other finds cached), and once more from a source in
#               memory (a tmpfs of the run's own, needs root) where the
#               destination's device is not also the source's
#   -o          only the cases asked for by -D -L -m -W -S -V, not the small files
# Targets (medians, warm cache): capacity check <= 1.2 x find -newermt and
# <= 1.1 x a bare getdents64 + statx walk (bench/floor_walk.cpp);
# selected copy <= 0.7 x find|cpio -pdm; full copy <= 0.5 x cp -a and
# <= 0.8 x tar|tar, with one job <= 1.0 x tar|tar; full copy <= 1.3 x the floor copier (bench/floor_copy.cpp:
# open, copy_file_range, futimens, close, nothing else) with as many threads;
# large files at least as fast as cp -a. A copy run flushes its destination before
# it reports, so every peer copy is followed by sync -f on its destination,
# and every copy starts after a sync (no run pays for the last one's removal).
# The counting walk of the progress line is measured as a full copy with it
# against one without it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
make_tree=$here/make_tree.py
cli=${TAMBERLO_CLI:-$root/build/cli/tamberlo-cli}  # TAMBERLO_CLI: another build to time
floor=$root/build/bench/floor_copy
walk=$root/build/bench/floor_walk

RUNS=5 WORK=/tmp/tamberlo-bench FILES=20000 DOCFILES=0 EXT4=  LARGE=0 MEMFILES=0 WINFILES=0 SSHFILES=0 DELAY=5 ONLY=0
VERIFY=0
JOBS=$(( $(nproc) < 2 ? 2 : $(nproc) ))
while getopts r:d:f:D:E:Lm:W:j:S:l:oVh opt; do
  case $opt in
    r) RUNS=$OPTARG ;; d) WORK=$OPTARG ;; f) FILES=$OPTARG ;; D) DOCFILES=$OPTARG ;; E) EXT4=$OPTARG ;;
    L) LARGE=1 ;; m) MEMFILES=$OPTARG ;; W) WINFILES=$OPTARG ;;
    j) JOBS=$OPTARG ;; S) SSHFILES=$OPTARG ;; l) DELAY=$OPTARG ;; o) ONLY=1 ;; V) VERIFY=1 ;;
    *) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2 ;;
  esac
done
[[ -x $cli && -x $floor && -x $walk ]] || "$root/scripts/build.sh" build >/dev/null
command -v hyperfine >/dev/null || { echo "bench: needs hyperfine (scripts/setup.sh)" >&2; exit 2; }
mkdir -p "$WORK"
OUT=$WORK/results
mounts=()  # what the run mounted, innermost last: unmounted at its end
image=
cleanup() {
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[i]}" 2>/dev/null || true; done
  [[ -z $image ]] || rm -f "$image"
}
trap cleanup EXIT
if [[ -n $EXT4 ]]; then
  # A file system of its own, gone with the run: trees are made on it anew.
  image=$WORK/ext4.img mnt=$WORK/ext4
  mkdir -p "$mnt"
  # An inode per 8 KiB (twice mkfs's default): a tree of tiny files and
  # its copy must fit in inodes, not only in blocks.
  rm -f "$image" && truncate -s "$EXT4" "$image" && mkfs.ext4 -q -F -i 8192 "$image"
  mount -o loop "$image" "$mnt"
  mounts+=("$mnt")
  WORK=$mnt
fi
mkdir -p "$WORK/check.dst"  # a capacity check writes nothing there
rm -rf "$OUT" && mkdir -p "$OUT"
DAY=2024-02-08

tree() {  # tree NAME ARGS...: make it once per argument set and generator
  local dir=$WORK/$1 stamp=$WORK/$1.args; shift
  local key
  key="$* $(md5sum <"$make_tree")"
  if [[ ! -d $dir || "$(cat "$stamp" 2>/dev/null)" != "$key" ]]; then
    rm -rf "$dir"
    python3 "$make_tree" "$dir" "$@" | tail -1 >&2
    echo "$key" >"$stamp"
  fi
  echo "$dir"
}

# pair NAME OURS_PREP OURS PEER_PREP PEER: time both, print the ratio.
pair() {
  local name=$1 json=$OUT/$(echo "$1" | tr -c 'A-Za-z0-9\n' _).json
  hyperfine --shell=bash --style none --warmup 1 --runs "$RUNS" --export-json "$json" \
    ${2:+--prepare "$2"} -n ours "$3" ${4:+--prepare "$4"} -n peer "$5" >/dev/null
  python3 - "$json" "$name" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
o, p = r["ours"]["median"], r["peer"]["median"]
# The processor time (user + system, means) moves less than the wall time
# on a loaded machine: a process with more threads takes a larger share.
cpu = lambda x: x["user"] + x["system"]
print("%-34s ours %8.3f s [%.3f-%.3f]   peer %8.3f s [%.3f-%.3f]   ratio %.2f   cpu ratio %.2f"
      % (sys.argv[2], o, r["ours"]["min"], r["ours"]["max"], p, r["peer"]["min"], r["peer"]["max"], o / p,
         cpu(r["ours"]) / cpu(r["peer"])))
PY
}

D=$WORK/small.dst
if [[ $ONLY == 0 ]]; then
  S=$(tree small --folders 1000 --files "$FILES" --depth 6)
  echo "tree: $FILES files in 1000 folders; cutoff $DAY; $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg); $JOBS jobs; $(stat -f -c %T "$WORK")"
  pair "capacity check vs find -newermt" "" \
    "$cli --check --modified-since $DAY $S $WORK/check.dst >/dev/null" "" \
    "find $S -type f -newermt $DAY -printf '%s\n' | awk '{s+=\$1;n++} END{print n, s}'"
  pair "capacity check vs bare walk" "" \
    "$cli --check --modified-since $DAY $S $WORK/check.dst >/dev/null" "" \
    "$walk $S $(date -d "$DAY" +%s) >/dev/null"
fi
# copies TREE LABEL: the copies of TREE against the peers.
copies() {
  local S=$1 label=$2
  local full="$cli --jobs $JOBS --keep-thumbs --modified-since 1601-01-01 $S $D >/dev/null"
  echo "$label"
  pair "selected copy vs find|cpio -pdm" "rm -rf $D && mkdir $D && sync" \
    "$cli --modified-since $DAY $S $D >/dev/null" "rm -rf $D && mkdir $D && sync" \
    "cd $S && find . -type f -newermt $DAY -print0 | cpio -0pdm --quiet $D && sync -f $D"
  pair "full copy vs cp -a" "rm -rf $D && mkdir $D && sync" "$full" "rm -rf $D && sync" "cp -a $S $D && sync -f $D"
  pair "full copy vs tar|tar" "rm -rf $D && mkdir $D && sync" "$full" \
    "rm -rf $D && mkdir $D && sync" "tar -C $S -cf - . | tar -C $D -xf - && sync -f $D"
  pair "full copy vs floor, $JOBS threads" "rm -rf $D && mkdir $D && sync" "$full" \
    "rm -rf $D && mkdir $D && sync" "$floor $S $D $JOBS && sync -f $D"
  pair "full copy vs floor, 1 job" "rm -rf $D && mkdir $D && sync" \
    "$cli --jobs 1 --keep-thumbs --modified-since 1601-01-01 $S $D >/dev/null" \
    "rm -rf $D && mkdir $D && sync" "$floor $S $D 1 && sync -f $D"
  pair "full copy, 1 job vs tar|tar" "rm -rf $D && mkdir $D && sync" \
    "$cli --jobs 1 --keep-thumbs --modified-since 1601-01-01 $S $D >/dev/null" \
    "rm -rf $D && mkdir $D && sync" "tar -C $S -cf - . | tar -C $D -xpf - && sync -f $D"
  # What the progress line's counting walk adds to a full copy (ratio - 1).
  pair "copy with counting vs without" "rm -rf $D && mkdir $D && sync" \
    "$cli --progress --keep-thumbs --modified-since 1601-01-01 $S $D >/dev/null 2>&1" "rm -rf $D && mkdir $D && sync" \
    "$cli --progress --no-count --keep-thumbs --modified-since 1601-01-01 $S $D >/dev/null 2>&1"
  rm -rf "$D"
}
[[ $ONLY == 0 ]] && copies "$S" "copies, $FILES small files:"
if [[ $DOCFILES -gt 0 ]]; then
  copies "$(tree docs --folders 400 --files "$DOCFILES" --depth 5 --min-size 1K --max-size 1M)" \
    "copies, a documents tree of $DOCFILES files:"
fi

if [[ $LARGE == 1 ]]; then
  L=$(tree large --folders 1 --files 0 --large 4 --large-size 1G)
  pair "large files (4 x 1 GiB) vs cp -a" "rm -rf $D && mkdir $D && sync" \
    "$cli --jobs $JOBS --modified-since 1601-01-01 $L $D >/dev/null" "rm -rf $D && sync" "cp -a $L $D && sync -f $D"
  rm -rf "$D"
fi

if [[ $VERIFY == 1 ]]; then
  # The same copy twice, read back and not: the ratio is what the read-back costs.
  V=$(tree small --folders 1000 --files "$FILES" --depth 6)
  verify_pair() {  # verify_pair LABEL TREE
    local cold="rm -rf $D && mkdir $D && sync && python3 $here/drop_pages.py $2"
    pair "$1" "$cold" "$cli --verify --jobs $JOBS --keep-thumbs --modified-since 1601-01-01 $2 $D >/dev/null" \
      "$cold" "$cli --jobs $JOBS --keep-thumbs --modified-since 1601-01-01 $2 $D >/dev/null"
  }
  echo "read-back: $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg); $JOBS jobs; $(stat -f -c %T "$WORK")"
  verify_pair "verify vs none, $FILES small files" "$V"
  memory=$WORK/verify.tmpfs
  mkdir -p "$memory"
  if mount -t tmpfs -o size=2G tamberlo-bench "$memory" 2>/dev/null; then
    mounts+=("$memory")
    cp -a "$V" "$memory/small"
    verify_pair "verify vs none, source in memory" "$memory/small"
    umount "$memory" && unset 'mounts[-1]'
  else
    echo "verify vs none, source in memory: skipped (no tmpfs could be mounted)"
  fi
  [[ $LARGE == 1 ]] && verify_pair "verify vs none, 4 x 1 GiB" "$(tree large --folders 1 --files 0 --large 4 --large-size 1G)"
  rm -rf "$D"
fi

if [[ $MEMFILES -gt 0 ]]; then
  M=$(tree mem --folders 2000 --files "$MEMFILES" --depth 8 --min-size 1 --max-size 64)
  for mode in --check ""; do
    rm -rf "$D" && mkdir "$D"
    /usr/bin/time -f "%M" -o "$OUT/rss" "$cli" $mode --keep-thumbs --modified-since 1601-01-01 \
      --list /dev/stdout "$M" "$D" >/dev/null || true
    echo "memory, ${mode:-copy} over $MEMFILES files, list printed: peak RSS $(cat "$OUT/rss") KiB"
  done
  rm -rf "$D"
fi

if [[ $WINFILES -gt 0 ]]; then
  T=$(tree tiny --folders 2000 --files "$WINFILES" --depth 8 --min-size 1 --max-size 64)
  window_bench=$root/build/bench/window_bench
  hyperfine -N --style none --warmup 1 --runs "$RUNS" --export-json "$OUT/cli-window.json" \
    "$cli --check --keep-thumbs --modified-since 1601-01-01 $T $WORK/check.dst" >/dev/null
  for _ in $(seq "$RUNS"); do "$window_bench" "$T" "$WORK/check.dst" 2>/dev/null | grep 'window run'; done >"$OUT/window.txt"
  python3 - "$OUT/cli-window.json" "$OUT/window.txt" "$WINFILES" <<'PY'
import json, re, statistics, sys
cli = json.load(open(sys.argv[1]))["results"][0]["median"]
runs = [tuple(map(int, re.findall(r"(\d+) ms", l))) for l in open(sys.argv[2])]
win = statistics.median(r[0] for r in runs) / 1000
gap = max(r[1] for r in runs)
print("window capacity check, %s files: window %.3f s, headless %.3f s, ratio %.2f; longest event-loop gap %d ms"
      % (sys.argv[3], win, cli, win / cli, gap))
PY
fi

if [[ $SSHFILES -gt 0 ]]; then
  # The tree with latency is a tenth as large: each call there waits.
  N=$(tree net --folders $((SSHFILES / 50 + 1)) --files "$SSHFILES" --depth 4)
  NL=$(tree netlag --folders $((SSHFILES / 500 + 1)) --files $((SSHFILES / 10)) --depth 3)
  "$here/sshfs_case.sh" "$cli" "$N" "$WORK" "$RUNS" "$DELAY" "$NL"
fi
