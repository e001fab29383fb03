#!/usr/bin/env bash
# The files an install carries beside the programs agree with the programs:
# every option of tamberlo-cli --help is in its man page and its bash
# completion (and nothing else is); the desktop entry, the metainfo and the
# man pages pass their validators; the icons have the sizes their names say;
# CHANGELOG.md starts with the project's version.
# usage: install_files_test.sh CLI SOURCE_DIR BUILD_DIR VERSION
set -uo pipefail
cli=$1 src=$2 build=$3 version=$4
failed=0
fail() { echo "FAIL: $*"; failed=1; }

help_options=$("$cli" --help | grep -oE -- '--[a-z0-9-]+' | sort -u)
man_options=$(grep -oE -- '\\-\\-[a-z0-9\\-]+' "$src/data/man/tamberlo-cli.1.in" | sed 's/\\//g' | sort -u)
completion_options=$(grep -oE -- '--[a-z0-9-]+' "$src/data/completion/tamberlo-cli" | sort -u)
[[ $help_options == "$man_options" ]] ||
  fail "man page options differ from --help: $(diff <(echo "$help_options") <(echo "$man_options") | grep '^[<>]' | tr '\n' ' ')"
[[ $help_options == "$completion_options" ]] ||
  fail "completion options differ from --help: $(diff <(echo "$help_options") <(echo "$completion_options") | grep '^[<>]' | tr '\n' ' ')"

# The completion function itself, with stand-ins for bash-completion's helpers.
complete_words() {
  bash -c '
    _init_completion() { cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} split=false; }
    _filedir() { COMPREPLY=("<${1:-files}>"); }
    complete() { :; }
    compopt() { :; }
    source "$1"; shift
    COMP_WORDS=("$@") COMP_CWORD=$(($# - 1))
    _tamberlo_cli
    echo "${COMPREPLY[*]}"' _ "$src/data/completion/tamberlo-cli" "$@"
}
# One case a line: the words typed ("_" for the empty word being completed),
# then what the completion offers.
while IFS='|' read -r words want; do
  read -ra typed <<<"$words"
  [[ ${typed[-1]} == _ ]] && typed[-1]=""
  got=$(complete_words "${typed[@]}")
  [[ $got == "$want" ]] || fail "completion of '$words': got '$got', want '$want'"
done <<'CASES'
tamberlo-cli --la|--lang
tamberlo-cli --lang _|ja en
tamberlo-cli --code-page 1|1252
tamberlo-cli --modified-since _|today 1d 7d 30d 365d
tamberlo-cli --list0 _|<files>
tamberlo-cli src _|<-d>
tamberlo-cli --no-|--no-progress --no-count
CASES

if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$src/data/tamberlo.desktop" 2>&1) || fail "desktop entry: $out"
  [[ -z $out ]] || fail "desktop entry: $out"
else
  echo "desktop-file-validate missing: desktop entry not validated"
fi
grep -qx 'Categories=Utility;FileTools;' "$src/data/tamberlo.desktop" || fail "desktop entry: categories"
if command -v appstreamcli >/dev/null; then
  # Errors fail; the warning about an id that is not a reverse domain name
  # stays until the project has a domain of its own.
  out=$(appstreamcli validate --no-net "$build/data/tamberlo.metainfo.xml" 2>&1)
  grep -q '^E:' <<<"$out" && fail "metainfo: $out"
else
  echo "appstreamcli missing: metainfo not validated"
fi
for page in tamberlo tamberlo-cli; do
  out=$(groff -man -ww -z -Tutf8 "$build/data/$page.1" 2>&1)
  [[ -z $out ]] || fail "man page $page: $out"
  grep -q "Tamberlo $version" "$build/data/$page.1" || fail "man page $page: no version $version"
done

for png in "$src"/data/icons/tamberlo-*.png; do
  size=${png##*-}; size=${size%.png}
  dims=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")
  [[ $dims == "${size}x${size}" ]] || fail "icon $png is $dims"
done

first=$(grep -m1 -oE '^## \[[^]]+\]' "$src/CHANGELOG.md")
[[ $first == "## [$version]" ]] || fail "CHANGELOG.md starts with '$first', not the version $version"

exit $failed
