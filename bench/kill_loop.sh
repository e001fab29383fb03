#!/usr/bin/env bash
# Kill-at-random-moments check: a long check script, not part of the test
# command or ctest (it takes minutes and needs root to mount its medium).
#
# usage: bench/kill_loop.sh [-n RUNS] [-m exfat|ext4|dir] [-j JOBS] [-c CLI] [-s SEED]
#   -n RUNS   copies started (default 40); every 5th runs to its end
#   -m MEDIUM destination: a 256 MiB exFAT image through exfat-fuse on a loop
#             device (default), an ext4 image on a loop device, or a folder
#   -j JOBS   --jobs of each copy (default 4)
#   -c CLI    the tamberlo-cli to drive (default build/cli/tamberlo-cli)
#   -s SEED   seed of the delays and contents (default: from the clock; printed)
#
# It makes a source tree with make_tree.py (ASCII names, so no name is
# converted; a few thousand small files and a few files of several MiB, so a
# kill lands inside a file), copies it once, then for each run rewrites a
# share of the source files (the large ones among them) with new contents, so
# every run replaces files already in the destination with different bytes.
# A run starts tamberlo-cli and sends it SIGKILL after a random delay between
# 0 and 1.3 times a normal run. Afterwards every file under a real name (not
# a ".tmbrl~" temporary) must hold either its source's bytes or the bytes it
# held before the run; anything else is a bad file. A complete run must leave
# the destination equal to the source, with no temporary in it.
#
# The last line sums it up:
#   kill_loop medium=M jobs=J runs=N killed_during_copy=K (killed after it wrote) bad_files=B
#   leftover_temps_after_complete=T stale_temps_from_kills=S complete_runs=C failed_complete=F
# and the exit status is 0 only when bad_files, leftover_temps_after_complete
# and failed_complete are all 0. Every bad file is printed with the seed, the
# run, its delay and the path, to rerun it: -s SEED and the same -n.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
runs=40 medium=exfat jobs=4 cli="build/cli/tamberlo-cli" seed=""
while getopts "n:m:j:c:s:" o; do
  case $o in
    n) runs=$OPTARG ;;
    m) medium=$OPTARG ;;
    j) jobs=$OPTARG ;;
    c) cli=$OPTARG ;;
    s) seed=$OPTARG ;;
    *) sed -n '5,11p' "$0" | cut -c3- >&2; exit 2 ;;
  esac
done
case $medium in exfat | ext4 | dir) ;; *) echo "unknown medium: $medium" >&2; exit 2 ;; esac
[ -x "$cli" ] || { echo "no tamberlo-cli at $cli (-c)" >&2; exit 2; }
cli="$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")"
[ -n "$seed" ] || seed=$(( $(date +%s) % 100000 ))
if [ "$medium" != dir ] && [ "$(id -u)" != 0 ]; then
  echo "mounting a $medium image needs root (or use -m dir)" >&2
  exit 2
fi

work="$(mktemp -d /tmp/kill_loop.XXXXXX)"
loop="" mounted="" pid=""
cleanup() {
  # A copy still running (the script was interrupted) would keep the medium busy.
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  if [ -n "$mounted" ]; then
    umount "$work/medium" 2>/dev/null || fusermount3 -u "$work/medium" 2>/dev/null || umount -l "$work/medium"
  fi
  [ -n "$loop" ] && losetup -d "$loop" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$work/medium"
case $medium in
  exfat | ext4)
    truncate -s 256M "$work/medium.img"
    if [ "$medium" = exfat ]; then
      mkfs.exfat "$work/medium.img" >/dev/null 2>&1 || { echo "mkfs.exfat failed (exfatprogs)" >&2; exit 2; }
    else
      mkfs.ext4 -q "$work/medium.img" >/dev/null 2>&1 || { echo "mkfs.ext4 failed (e2fsprogs)" >&2; exit 2; }
    fi
    loop="$(losetup -f --show "$work/medium.img" 2>/dev/null)"
    [ -n "$loop" ] || { echo "no loop device could be attached (losetup)" >&2; exit 2; }
    if [ "$medium" = exfat ]; then
      mount.exfat-fuse "$loop" "$work/medium" >/dev/null 2>&1 || { echo "mount.exfat-fuse failed" >&2; exit 2; }
    else
      mount "$loop" "$work/medium" || { echo "mount of the ext4 image failed" >&2; exit 2; }
    fi
    mounted=1
    ;;
esac
src="$work/src" dst="$work/medium/dst"
mkdir -p "$dst"

python3 "$here/make_tree.py" "$src" --seed "$seed" --folders 150 --files 2500 --depth 4 \
  --large 4 --large-size 6M --japanese 0 >"$work/tree_summary" || exit 2

# Python side: hashes, rewriting source files, and the checks.
cat >"$work/kl.py" <<'EOF'
import hashlib, json, os, random, sys

PREFIX = ".tmbrl~"

def digest(path):
    h = hashlib.sha1()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()

def scan(root):
    """(real files: rel -> sha1, temporaries: [rel])"""
    real, temps = {}, []
    for top, dirs, files in os.walk(root):
        for f in files:
            p = os.path.join(top, f)
            rel = os.path.relpath(p, root)
            if f.startswith(PREFIX):
                temps.append(rel)
            else:
                real[rel] = digest(p)
    return real, temps

cmd = sys.argv[1]
if cmd == "manifest":            # manifest ROOT OUT
    real, temps = scan(sys.argv[2])
    json.dump(real, open(sys.argv[3], "w"))
elif cmd == "rewrite":           # rewrite SRC SEED RUN: new bytes for a share of the files
    root, rng = sys.argv[2], random.Random("%s/%s" % (sys.argv[3], sys.argv[4]))
    paths = sorted(os.path.join(t, f) for t, d, fs in os.walk(root) for f in fs)
    for p in paths:
        st = os.stat(p)
        if st.st_size >= (1 << 20) or rng.random() < 0.1:
            keep = (st.st_atime_ns, st.st_mtime_ns)
            with open(p, "r+b") as f:
                f.write(rng.randbytes(min(st.st_size, 4096)))   # the head differs
                if st.st_size > 8192:
                    f.seek(st.st_size - 4096)                   # and the tail
                    f.write(rng.randbytes(4096))
            os.utime(p, ns=keep)
elif cmd == "check":             # check DST SRC_MANIFEST PRE_MANIFEST PID -> bad files, temps, written
    dst = sys.argv[2]
    src, pre = json.load(open(sys.argv[3])), json.load(open(sys.argv[4]))
    real, temps = scan(dst)
    bad = [rel for rel, h in sorted(real.items()) if h != src.get(rel) and h != pre.get(rel)]
    for rel in bad:
        print("BAD " + rel + (" (not in source)" if rel not in src else ""))
    # Did the run write anything (a temporary of its own, or a file replaced)?
    own = [t for t in temps if os.path.basename(t).startswith(PREFIX + sys.argv[5] + "~")]
    written = len(own) + sum(1 for rel, h in real.items() if h != pre.get(rel))
    print("COUNT %d %d %d" % (len(bad), len(temps), written))
    for rel in temps:
        print("TEMP " + rel)
elif cmd == "complete":          # complete DST SRC_MANIFEST PID -> differences, temps, own temps
    dst, src, pid = sys.argv[2], json.load(open(sys.argv[3])), sys.argv[4]
    real, temps = scan(dst)
    diff = [r for r in sorted(set(src) | set(real)) if src.get(r) != real.get(r)]
    for rel in diff[:20]:
        print("DIFF " + rel + (" missing" if rel not in real else " extra" if rel not in src else " content"))
    own = [t for t in temps if os.path.basename(t).startswith(PREFIX + pid + "~")]
    for rel in temps:
        print("TEMP " + rel)
    print("COUNT %d %d %d" % (len(diff), len(temps), len(own)))
EOF
kl() { python3 "$work/kl.py" "$@"; }

copy_args=(--modified-since 2000-01-01 --keep-thumbs --jobs "$jobs" --no-progress "$src" "$dst")

# A first complete copy fills the destination; a second one (after new
# contents) is the normal run the delays are measured against.
"$cli" "${copy_args[@]}" >"$work/first.log" 2>&1 || { echo "first copy failed:"; tail -5 "$work/first.log"; exit 1; }
kl rewrite "$src" "$seed" 0
t0=$(date +%s%N)
"$cli" "${copy_args[@]}" >"$work/normal.log" 2>&1 || { echo "normal copy failed:"; tail -5 "$work/normal.log"; exit 1; }
normal_ms=$(( ($(date +%s%N) - t0) / 1000000 ))
echo "tree: $(tail -1 "$work/tree_summary")"
echo "medium=$medium jobs=$jobs seed=$seed normal_run_ms=$normal_ms"

RANDOM=$seed
killed=0 bad_total=0 leftover=0 stale=0 complete=0 failed_complete=0
for ((run = 1; run <= runs; run++)); do
  kl rewrite "$src" "$seed" "$run"
  kl manifest "$src" "$work/src.json"
  kl manifest "$dst" "$work/pre.json"
  if ((run % 5 == 0)); then
    "$cli" "${copy_args[@]}" >"$work/run.log" 2>&1 &
    pid=$!
    wait $pid 2>/dev/null
    status=$?
    complete=$((complete + 1))
    out="$(kl complete "$dst" "$work/src.json" "$pid")"
    read -r _ ndiff ntemps nown <<<"$(grep '^COUNT' <<<"$out")"
    stale=$((stale + ntemps - nown))
    leftover=$((leftover + nown))
    echo "run $run: complete, exit $status, differences $ndiff, temporaries $ntemps (of this run $nown)"
    if ((status != 0 || ndiff != 0 || nown != 0)); then
      failed_complete=$((failed_complete + 1))
      grep -v '^COUNT' <<<"$out" | head -20
      tail -5 "$work/run.log"
    fi
    # Temporaries of killed runs: counted above, removed so they do not fill the medium.
    find "$dst" -name '.tmbrl~*' -type f -delete
    continue
  fi
  delay_ms=$(( (RANDOM * 32768 + RANDOM) % (normal_ms * 13 / 10 + 1) ))
  "$cli" "${copy_args[@]}" >"$work/run.log" 2>&1 &
  pid=$!
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  kill -KILL "$pid" 2>/dev/null
  wait $pid 2>/dev/null
  status=$?
  out="$(kl check "$dst" "$work/src.json" "$work/pre.json" "$pid")"
  read -r _ nbad ntemps written <<<"$(grep '^COUNT' <<<"$out")"
  # A kill after the exit, or before the first file was written (while the
  # tree was walked), did not land during the copy.
  [ $status = 137 ] && [ "$written" -gt 0 ] && landed=1 || landed=0
  killed=$((killed + landed))
  bad_total=$((bad_total + nbad))
  echo "run $run: delay ${delay_ms}ms, $([ $status = 137 ] && echo "killed ($written written)" || echo "exited $status"), bad $nbad, temporaries $ntemps"
  if ((nbad > 0)); then
    grep '^BAD' <<<"$out" | sed "s|^BAD |  bad file (seed $seed, run $run, delay ${delay_ms}ms, jobs $jobs, medium $medium): |"
  fi
done
echo "kill_loop medium=$medium jobs=$jobs runs=$runs killed_during_copy=$killed bad_files=$bad_total" \
  "leftover_temps_after_complete=$leftover stale_temps_from_kills=$stale complete_runs=$complete" \
  "failed_complete=$failed_complete"
((bad_total == 0 && leftover == 0 && failed_complete == 0))
