#!/usr/bin/env bash
#SBATCH --job-name=sonoquill-library
#SBATCH --output=sonoquill-library-%A_%a.out
# Renders a music library as a Slurm job array: task I of K renders shard I of K
# (sonoquill-render --shard I/K --update), so the tasks share the library with no coordination.
#
#   sbatch --array=0-K [--cpus-per-task=C] tools/slurm_library.sh LIBRARY OUTPUT [RENDER-OPTION...]
#
# LIBRARY and OUTPUT must be on a file system every node sees; the renderer is sonoquill-render on
# PATH, or $SONOQUILL_RENDER (sbatch passes the environment on). Each task renders with as many
# threads as its --cpus-per-task. A cancelled or failed array is finished by submitting the same
# command again: --update keeps every picture already complete.
set -euo pipefail
if [ "$#" -lt 2 ] || [ -z "${SLURM_ARRAY_TASK_ID:-}" ] || [ -z "${SLURM_ARRAY_TASK_COUNT:-}" ]; then
  echo "usage: sbatch --array=0-K $0 LIBRARY OUTPUT [RENDER-OPTION...]" >&2
  exit 2
fi
library="$1"
output="$2"
shift 2
# A path that starts with '-' would read as an option.
case "$library" in -*) library="./$library" ;; esac
case "$output" in -*) output="./$output" ;; esac
# The array may start above 0 (--array=1-3): the shard is the task's place in the array.
shard=$((SLURM_ARRAY_TASK_ID - ${SLURM_ARRAY_TASK_MIN:-0}))
exec "${SONOQUILL_RENDER:-sonoquill-render}" -j "${SLURM_CPUS_PER_TASK:-1}" "$@" --update \
  --shard "$shard/$SLURM_ARRAY_TASK_COUNT" -o "$output/" -- "$library"
