#!/usr/bin/env bash
# Renders a music library with GNU parallel, on this machine or on several over SSH.
#
#   tools/parallel_library.sh [-S LOGIN]... [--transfer] [--shards N] [--joblog FILE]
#                             [--resume-failed] [--renderer PATH] LIBRARY OUTPUT [RENDER-OPTION...]
#
# Shared folder (the default): the library is cut into N shards (sonoquill-render --shard I/N,
# default 4 per login); GNU parallel runs one sonoquill-render per login at a time, each using every
# core of its machine, until every shard is done. Every login must see LIBRARY and OUTPUT at the
# same paths. Runs use --update, so a shard run again keeps the pictures it finished.
# --transfer (no shared folder; needs -S): each sound file of the library is copied to a login
# (--transferfile), rendered there in a folder of its own that is removed afterwards (--workdir,
# --cleanup), and its picture brought back into OUTPUT's mirrored tree (--return); each login runs
# one renderer per core. LIBRARY and OUTPUT may not hold '{' or '}' then (GNU parallel's own marks).
# With --joblog, a run cut short (or one where a shard or file failed) is finished by running the
# same command with --resume-failed.
# The renderer is sonoquill-render on PATH, or the --renderer path, here and on every login.
# RENDER-OPTION... go to sonoquill-render as given (e.g. -a 9 --seed 1 --size 800x800). Without
# -S everything runs here. ssh options (a config file, keys) come through PARALLEL_SSH, e.g.
# PARALLEL_SSH="ssh -F my_config". Exit status: GNU parallel's (the number of failed jobs).
set -euo pipefail

usage() {
  echo "usage: $0 [-S LOGIN]... [--transfer] [--shards N] [--joblog FILE] [--resume-failed] [--renderer PATH] LIBRARY OUTPUT [RENDER-OPTION...]" >&2
  exit 2
}

logins=()
shards=""
joblog=""
resume=0
transfer=0
renderer=sonoquill-render
while [ "$#" -gt 0 ]; do
  case "$1" in
    -S|--sshlogin) [ "$#" -ge 2 ] || usage; logins+=("$2"); shift 2 ;;
    --shards) [ "$#" -ge 2 ] || usage; shards="$2"; shift 2 ;;
    --joblog) [ "$#" -ge 2 ] || usage; joblog="$2"; shift 2 ;;
    --resume-failed) resume=1; shift ;;
    --transfer) transfer=1; shift ;;
    --renderer) [ "$#" -ge 2 ] || usage; renderer="$2"; shift 2 ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ "$#" -ge 2 ] || usage
library="$1"
output="$2"
shift 2
[ -z "$shards" ] && shards=$((4 * (${#logins[@]} > 0 ? ${#logins[@]} : 1)))
case "$shards" in ''|*[!0-9]*|0) echo "$0: --shards takes a whole number above 0" >&2; exit 2 ;; esac
if [ "$resume" -eq 1 ] && [ -z "$joblog" ]; then
  echo "$0: --resume-failed needs --joblog" >&2
  exit 2
fi

# A path that starts with '-' would read as an option.
for path in library output; do
  case "${!path}" in -*) printf -v "$path" './%s' "${!path}" ;; esac
done

engine=(--halt never)
for login in "${logins[@]}"; do
  engine+=(--sshlogin "$login")
done
[ -n "$joblog" ] && engine+=(--joblog "$(realpath -m -- "$joblog")")
[ "$resume" -eq 1 ] && engine+=(--resume-failed)

if [ "$transfer" -eq 0 ]; then
  # --quote: every word below reaches sonoquill-render as one argument, here or on the far side
  # of ssh, whatever characters the paths and options hold; {} is the shard's number.
  exec parallel --quote "${engine[@]}" --jobs 1 "$renderer" "$@" --update --shard "{}/$shards" -o "$output/" -- "$library" \
    ::: $(seq 0 $((shards - 1)))
fi

if [ "${#logins[@]}" -eq 0 ]; then
  echo "$0: --transfer needs -S LOGIN" >&2
  exit 2
fi
case "$library$output" in
  *[{}]*) echo "$0: with --transfer, LIBRARY and OUTPUT may not hold '{' or '}'" >&2; exit 2 ;;
esac
output="$(realpath -m -- "$output")"
cd -- "$library"
# {} is a file's path below the library, the same on the login's side; {#} the file's place in the
# list. GNU parallel quotes {} itself, but this version quotes a --return name that needs quotes
# twice and so fails to bring it back: the picture comes back under its number into a staging
# folder (what follows /./ is both the path on the login and the path below it here) and is moved
# into the mirrored tree here. --quote would quote the --return name as well, so the command's
# own words are single-quoted here instead.
quoted() { printf "'%s' " "${1//\'/\'\\\'\'}"; }
command=""
for word in "$renderer" -j 1 "$@"; do
  command+="$(quoted "$word")"
done
staging="$output/.transfer"
mkdir -p -- "$staging"
inputs="$staging/inputs"
"$renderer" --list-inputs . >"$inputs" || status=1
parallel "${engine[@]}" -0 --workdir ... --cleanup --transferfile {} --return "$staging/./{#}.png" \
  "$command -o {#}.png -- {}" <"$inputs"
status=$((${status:-0} + $?))
# Pictures that came back, from this run or one cut short before, go into place; a missing one
# (rsync failing) is not counted by GNU parallel, so it is here.
number=0
while IFS= read -r -d '' input; do
  number=$((number + 1))
  name="${input##*/}"
  [[ "$name" == ?*.* ]] && name="${name%.*}"
  picture="$output/$(dirname -- "$input")/$name.png"
  if [ -f "$staging/$number.png" ]; then
    mkdir -p -- "${picture%/*}" && mv -f -- "$staging/$number.png" "$picture"
  fi
  if [ ! -f "$picture" ]; then
    echo "$0: no picture came back for $input" >&2
    status=$((status + 1))
  fi
done <"$inputs"
rm -f -- "$inputs"
rmdir -- "$staging" 2>/dev/null
exit "$((status > 254 ? 254 : status))"
