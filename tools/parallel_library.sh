#!/usr/bin/env bash
# Renders a music library with GNU parallel, on this machine or on several over SSH.
#
#   tools/parallel_library.sh [-S LOGIN]... [--shards N] [--joblog FILE] [--resume-failed]
#                             [--renderer PATH] LIBRARY OUTPUT [RENDER-OPTION...]
#
# The library is cut into N shards (sonoquill-render --shard I/N, default 4 per login); GNU parallel
# runs one sonoquill-render per login at a time, each using every core of its machine, until every
# shard is done. Every login must see LIBRARY and OUTPUT at the same paths (a shared folder) and
# find the renderer (on PATH, or the --renderer path). Runs use --update, so a shard run again
# keeps the pictures it finished. With --joblog, a run cut short (or one where a shard failed) is
# finished by running the same command with --resume-failed.
# RENDER-OPTION... go to sonoquill-render as given (e.g. -a 9 --seed 1 --size 800x800). Without
# -S the shards run here. ssh options (a config file, keys) come through PARALLEL_SSH, e.g.
# PARALLEL_SSH="ssh -F my_config". Exit status: GNU parallel's (the number of failed shards).
set -euo pipefail

usage() {
  echo "usage: $0 [-S LOGIN]... [--shards N] [--joblog FILE] [--resume-failed] [--renderer PATH] LIBRARY OUTPUT [RENDER-OPTION...]" >&2
  exit 2
}

logins=()
shards=""
joblog=""
resume=0
renderer=sonoquill-render
while [ "$#" -gt 0 ]; do
  case "$1" in
    -S|--sshlogin) [ "$#" -ge 2 ] || usage; logins+=("$2"); shift 2 ;;
    --shards) [ "$#" -ge 2 ] || usage; shards="$2"; shift 2 ;;
    --joblog) [ "$#" -ge 2 ] || usage; joblog="$2"; shift 2 ;;
    --resume-failed) resume=1; shift ;;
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

engine=(parallel --quote --jobs 1 --halt never)
for login in "${logins[@]}"; do
  engine+=(--sshlogin "$login")
done
[ -n "$joblog" ] && engine+=(--joblog "$joblog")
[ "$resume" -eq 1 ] && engine+=(--resume-failed)

# --quote: every word below reaches sonoquill-render as one argument, here or on the far side of
# ssh, whatever characters the paths and options hold; {} is the shard's number.
exec "${engine[@]}" "$renderer" "$@" --update --shard "{}/$shards" -o "$output/" -- "$library" \
  ::: $(seq 0 $((shards - 1)))
