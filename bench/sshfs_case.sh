#!/usr/bin/env bash
# The network-like destination of bench/bench.sh (-S): a tree copied onto an
# sshfs mount of a folder on this machine, served by an sshd of the run's own
# on 127.0.0.1 (a port of its own, a host key and a client key made in a
# temporary folder), ours at 1, 2 and 8 jobs against cp -a and rsync -a onto
# the same mount, interleaved run by run. Then the same with DELAY_MS of
# latency added each way: through tc netem on the loopback device where the
# kernel has it, else through bench/delay_relay.py as ssh's ProxyCommand.
# Where the process can, it runs in a network and mount namespace of its
# own, so the added latency and the mount touch no one else; sshd, the mount
# and the keys are gone at the end whatever happens.
#
# usage: bench/sshfs_case.sh CLI TREE WORKDIR RUNS [DELAY_MS [DELAY_TREE]]
#   DELAY_MS 0 (default 5) leaves the latency case out; DELAY_TREE is the
#   tree copied with latency (default TREE).
# Environment: SSHFS_OPTIONS, more -o options for sshfs (e.g. max_conns=4).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
CLI=$1 TREE=$2 WORK=$3 RUNS=$4 DELAY=${5:-5} DELAY_TREE=${6:-$2}

for tool in sshfs /usr/sbin/sshd ssh-keygen rsync fusermount3; do
  command -v "$tool" >/dev/null || { echo "sshfs case: needs $tool (scripts/setup.sh --test); skipped" >&2; exit 0; }
done
if [[ -z ${TAMBERLO_SSHFS_NS:-} ]]; then
  if unshare -mn --propagation private true 2>/dev/null; then
    TAMBERLO_SSHFS_NS=private exec unshare -mn --propagation private "$0" "$@"
  fi
  export TAMBERLO_SSHFS_NS=shared
fi
[[ $TAMBERLO_SSHFS_NS == private ]] && ip link set lo up

tmp=$(mktemp -d /tmp/tamberlo-sshfs.XXXXXX)
mnt=$tmp/mnt remote=$WORK/sshfs.remote
sshd_pid= netem=
cleanup() {
  if mountpoint -q "$mnt" 2>/dev/null; then fusermount3 -u "$mnt" 2>/dev/null || fusermount3 -uz "$mnt" || true; fi
  [[ -n $sshd_pid ]] && kill "$sshd_pid" 2>/dev/null && wait "$sshd_pid" 2>/dev/null
  [[ -n $netem ]] && tc qdisc del dev lo root 2>/dev/null
  rm -rf "$tmp" "$remote"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$mnt" "$remote" /run/sshd
ssh-keygen -q -t ed25519 -N '' -f "$tmp/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$tmp/client_key"
cp "$tmp/client_key.pub" "$tmp/authorized_keys"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$tmp/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $tmp/host_key
AuthorizedKeysFile $tmp/authorized_keys
PidFile $tmp/sshd.pid
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
Subsystem sftp internal-sftp
EOF
/usr/sbin/sshd -D -e -f "$tmp/sshd_config" 2>"$tmp/sshd.log" &
sshd_pid=$!
SSH_OPTS=(-o "IdentityFile=$tmp/client_key" -o StrictHostKeyChecking=no -o "UserKnownHostsFile=/dev/null"
  -o LogLevel=ERROR -o "Port=$port")
for _ in $(seq 50); do
  ssh "${SSH_OPTS[@]}" -o BatchMode=yes root@127.0.0.1 true 2>/dev/null && break
  sleep 0.1
done

# mount [PROXY]: mounts the remote folder, through PROXY (a ProxyCommand) if given.
mount_remote() {
  local opts="IdentityFile=$tmp/client_key,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,LogLevel=ERROR"
  opts+=",port=$port${SSHFS_OPTIONS:+,$SSHFS_OPTIONS}"
  if [[ -n ${1:-} ]]; then
    sshfs -o "$opts" -o "ProxyCommand=$1" "root@127.0.0.1:$remote" "$mnt"
  else
    sshfs -o "$opts" "root@127.0.0.1:$remote" "$mnt"
  fi
}

# measure LABEL TREE: every command once per round, one warm-up round
# first; each copy goes to a folder of its own (the mount's caches see no
# name twice), removed on the server's side after the round.
measure() {
  local label=$1 S=$2 files
  files=$(find "$S" -type f | wc -l)
  local names=("ours, 1 job" "ours, 2 jobs" "ours, 8 jobs" "cp -a" "rsync -a")
  local times=$tmp/times
  : >"$times"
  for round in $(seq 0 "$RUNS"); do
    for i in "${!names[@]}"; do
      local D=$mnt/r$round.$i
      case $i in
        0 | 1 | 2) mkdir "$D" ;;
      esac
      sync
      local cmd
      case $i in
        0) cmd=("$CLI" --jobs 1 --keep-thumbs --modified-since 1601-01-01 "$S" "$D") ;;
        1) cmd=("$CLI" --jobs 2 --keep-thumbs --modified-since 1601-01-01 "$S" "$D") ;;
        2) cmd=("$CLI" --jobs 8 --keep-thumbs --modified-since 1601-01-01 "$S" "$D") ;;
        3) cmd=(cp -a "$S" "$D") ;;
        4) cmd=(rsync -a "$S/" "$D/") ;;
      esac
      local start end
      start=$(date +%s.%N)
      "${cmd[@]}" >"$tmp/out" 2>&1 || { echo "sshfs case: ${names[$i]} failed:" >&2; cat "$tmp/out" >&2; exit 1; }
      sync -f "$D"
      end=$(date +%s.%N)
      [[ $round -gt 0 ]] && echo "$i $start $end" >>"$times"
    done
    rm -rf "$remote"/r"$round".*
  done
  python3 - "$times" "$label, $files files" "$(cut -d' ' -f1-3 /proc/loadavg)" "${names[@]}" <<'PY'
import statistics, sys
times, label, load, names = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
runs = {}
for line in open(times):
    i, a, b = line.split()
    runs.setdefault(int(i), []).append(float(b) - float(a))
cp = statistics.median(runs[3])
print("%s (load after: %s)" % (label, load))
for i, name in enumerate(names):
    r = runs[i]
    m = statistics.median(r)
    print("  %-14s median %7.3f s [%7.3f-%7.3f]   / cp -a %.2f   cp -a / it %.2f"
          % (name, m, min(r), max(r), m / cp, cp / m))
PY
}

mount_remote
echo "$(sshfs --version 2>&1 | grep -i '^sshfs version'), mount options: ${SSHFS_OPTIONS:-(defaults)};" \
  "network namespace: $TAMBERLO_SSHFS_NS; $(nproc) CPUs"
measure "sshfs on loopback" "$TREE"
fusermount3 -u "$mnt"

[[ $DELAY == 0 ]] && exit 0
if [[ $TAMBERLO_SSHFS_NS == private ]] && tc qdisc add dev lo root netem delay "${DELAY}ms" 2>/dev/null; then
  netem=1
  mount_remote
  measure "sshfs on loopback, netem delay ${DELAY} ms on lo" "$DELAY_TREE"
else
  echo "sshfs case: no tc netem here (or no network namespace of our own); ${DELAY} ms each way added by bench/delay_relay.py"
  mount_remote "python3 $here/delay_relay.py 127.0.0.1 $port $DELAY"
  measure "sshfs on loopback, ${DELAY} ms each way by a relay" "$DELAY_TREE"
fi
fusermount3 -u "$mnt"
