#!/usr/bin/env bash
# Sets up (packages and build/, incrementally) and starts Sonoquill.
# Without a display ($DISPLAY empty) it runs under Xvfb, a virtual X server.
# Arguments are passed on to the program. Works from any working directory.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

bash "$repo/scripts/setup.sh"

if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no DISPLAY set, so Sonoquill runs under Xvfb (a virtual X server): its window is not shown on any screen."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$repo/build/sonoquill" "$@"
fi
exec "$repo/build/sonoquill" "$@"
