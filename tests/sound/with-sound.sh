#!/usr/bin/env bash
# Runs a command with the sound harness around it:
#   bash tests/sound/with-sound.sh ctest --output-on-failure
# The PulseAudio daemon and the temporary directory are removed when the
# command ends, whatever its exit status, and also when this script is
# interrupted or terminated (the command then gets SIGTERM). Returns the
# command's exit status.
set -uo pipefail
# shellcheck source=harness.sh
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/harness.sh"
if [ "$#" -eq 0 ]; then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi
sonoquill_sound_start || exit 1

# In the background so that a signal to this script is handled at once, not
# after the command ends; the EXIT trap set by sonoquill_sound_start cleans up.
"$@" &
command_pid=$!
trap 'kill -TERM "$command_pid" 2>/dev/null; wait "$command_pid" 2>/dev/null; exit 130' INT
trap 'kill -TERM "$command_pid" 2>/dev/null; wait "$command_pid" 2>/dev/null; exit 143' TERM
wait "$command_pid"
