#!/bin/bash
# Screenshots of the main window in both languages and all six themes, for
# comparing two builds pixel by pixel:
#   bench/screens.sh BUILD_DIR OUT_DIR          take them (12 PNGs)
#   bench/screens.sh --compare DIR_A DIR_B      count differing pixels per pair
# Runs the real program under Xvfb and openbox, in a private mount namespace
# with an empty tmpfs over /var/lib (the machine-wide store is never touched),
# with a settings file of its own that fixes the dates, folders and place.
set -euo pipefail

if [[ ${1:-} == --compare ]]; then
  a=$2 b=$3 bad=0
  for f in "$a"/*.png; do
    n=$(basename "$f")
    d=$(compare -metric AE "$f" "$b/$n" null: 2>&1 || true)
    echo "$n $d"
    [[ $d == 0 ]] || bad=$((bad + 1))
  done
  echo "pairs differing: $bad"
  exit $((bad > 0))
fi

if [[ ${1:-} == --inside ]]; then
  # Runs inside the namespace made below.
  build=$2 out=$3
  mount -t tmpfs tmpfs /var/lib
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/src" "$work/dst"
  for lang in 0 1; do
    for theme in 0 1 2 3 4 5; do
      cfg="$work/cfg-$lang-$theme"
      mkdir -p "$cfg/Vellmoor/Ostrel(x64)"
      printf '[Window]\r\nLeft=40\r\nTop=40\r\nWidth=640\r\nHeight=480\r\n[Condition]\r\nTheme=%d\r\nLang=%d\r\nSFolder=%s\r\nDFolder=%s\r\nPMode=0\r\nChkBx1=0\r\nChkBx2=1\r\nChkBx3=0\r\nChkBx4=0\r\nChkBx5=0\r\nChkBx6=1\r\nNDisLAUpd=99999999\r\nCreateDate=2020/01/02\r\nModifyDate=2020/01/02\r\nAccessDate=2020/01/02\r\n' \
        "$theme" "$lang" "$work/src" "$work/dst" >"$cfg/Vellmoor/Ostrel(x64)/tamberlo.ini"
      XDG_CONFIG_HOME=$cfg HOME=$cfg LANGUAGE= LC_ALL=C.UTF-8 xvfb-run -a -s "-screen 0 1024x700x24" sh -c "
        openbox >/dev/null 2>&1 & sleep 1
        '$build/shell/tamberlo' >/dev/null 2>&1 & p=\$!
        # Wait for the window to be shown, then for it to be painted.
        timeout 60 xdotool search --sync --onlyvisible --name Tamberlo >/dev/null 2>&1 || true
        sleep 3
        import -window root '$out/lang$lang-theme$theme.png'
        kill \$p; wait \$p 2>/dev/null; true"
    done
  done
  exit 0
fi

build=$(realpath "$1") out=$(realpath -m "$2")
mkdir -p "$out"
exec unshare -m "$0" --inside "$build" "$out"
