#!/usr/bin/env bash
# Runs a command with the sound harness around it:
#   bash tests/sound/with-sound.sh ctest --output-on-failure
# The PulseAudio daemon and the temporary directory are removed when the
# command ends, whatever its exit status; that status is returned.
set -uo pipefail
# shellcheck source=harness.sh
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/harness.sh"
if [ "$#" -eq 0 ]; then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi
sonoquill_sound_start || exit 1
"$@"
