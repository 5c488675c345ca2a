#!/usr/bin/env bash
# GNU parallel over SSH to two logins and a Slurm job array render a small library, each giving
# the same files, byte for byte, as one sonoquill-render run; a run stopped halfway and resumed
# (--resume-failed, --update) ends with every picture complete and the same. Runs under
# with-engines.sh:
#   bash tests/engines/with-engines.sh bash tests/engines/test_engines.sh RENDERER TOOLS_FOLDER
set -uo pipefail
renderer="$(realpath "$1")"
tools="$(realpath "$2")"
work="$SONOQUILL_ENGINES_DIR/work"
mkdir -p "$work"
cd "$work" || exit 1
failures=0

pass() { echo "PASS   : $1"; }
fail() { echo "FAIL!  : $1"; failures=$((failures + 1)); }
# expect PASSED FAILED TEST...: the first line when the test command succeeds, else the second.
expect() {
  local passed="$1" failed="$2"
  shift 2
  if "$@"; then pass "$passed"; else fail "$failed"; fi
}

# Nine one-second tones in folders; the library's own folder and one file carry names a shell would
# take apart ($, quotes, a space, a leading '-'): nothing of them may become a shell word anywhere.
library="$work/lib \$(touch PWNED) 'it\"s"
python3 - "$library" <<'PY'
import math, os, struct, sys, wave
root = sys.argv[1]
names = ["A/one.wav", "A/two.wav", "A/B/three.wav", "C/four.wav", "C/five.wav", "C/six.wav",
         "-seven 'q'.wav", "D/eight.wav", "D/-x $(touch PWNED) `touch PWNED` 'q\" ;.wav"]
for number, name in enumerate(names):
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(8000)
        hz = 200 + 150 * number
        out.writeframes(b"".join(struct.pack("<h", int(9000 * math.sin(2 * math.pi * hz * i / 8000)))
                                 for i in range(8000)))
PY
options=(-a 12 -c 1024 --size 120x80 --seed 11)
total=9

# The single-process run every engine's result must equal.
"$renderer" "${options[@]}" -j 1 -o "$work/reference/" "$library" 2>/dev/null
(cd "$work/reference" && find . -type f | sort) >"$work/reference.list"
expect "reference run: $total pictures" "reference run: $(wc -l <"$work/reference.list") pictures" [ "$(wc -l <"$work/reference.list")" -eq "$total" ]

# same_as_reference DESCRIPTION FOLDER: every picture there, each the reference's bytes.
same_as_reference() {
  local listed
  listed="$(cd "$2" 2>/dev/null && find . -type f | sort)"
  if [ "$listed" != "$(cat "$work/reference.list")" ]; then
    fail "$1: files differ from the reference: $(echo "$listed" | tr '\n' ' ')"
    return
  fi
  while IFS= read -r file; do
    cmp -s "$work/reference/$file" "$2/$file" || { fail "$1: $file differs from the reference"; return; }
  done <"$work/reference.list"
  pass "$1"
}

# complete_so_far DESCRIPTION FOLDER: fewer pictures than the whole run, each the reference's.
complete_so_far() {
  local count=0 file
  while IFS= read -r file; do
    count=$((count + 1))
    cmp -s "$work/reference/$file" "$2/$file" || { fail "$1: $file is not complete"; return; }
  done < <(cd "$2" 2>/dev/null && find . -type f | sort)
  expect "$1 ($count of $total pictures, each complete)" "$1: the run was not stopped halfway ($count pictures)" \
    [ "$count" -lt "$total" ]
}

# --- GNU parallel over SSH ---------------------------------------------------------------------
read -r -a logins <<<"$SONOQUILL_SSH_LOGINS"
sshlogins=()
for login in "${logins[@]}"; do sshlogins+=(-S "$login"); done

bash "$tools/parallel_library.sh" "${sshlogins[@]}" --shards 6 --joblog "$work/parallel.log" \
  --renderer "$renderer" "$library" "$work/parallel" "${options[@]}" >/dev/null 2>&1
status=$?
expect "parallel over two logins ends with status 0" "parallel over two logins: status $status" [ "$status" -eq 0 ]
same_as_reference "parallel over two logins: the single run's pictures" "$work/parallel"
hosts="$(awk -F'\t' 'NR > 1 { print $2 }' "$work/parallel.log" | sort -u | tr '\n' ' ')"
expect "parallel used both logins" "parallel used the logins: $hosts" [ "$hosts" = "machine-a machine-b " ]

# No shared folder: each file sent to a login and its picture brought back.
bash "$tools/parallel_library.sh" "${sshlogins[@]}" --transfer --joblog "$work/transfer.log" \
  --renderer "$renderer" "$library" "$work/transfer" "${options[@]}" >/dev/null 2>&1
status=$?
expect "parallel --transfer ends with status 0" "parallel --transfer: status $status" [ "$status" -eq 0 ]
same_as_reference "parallel --transfer: the single run's pictures" "$work/transfer"
left="$(find "$HOME/.parallel/tmp" -mindepth 1 -maxdepth 1 -newer "$work/reference.list" 2>/dev/null | wc -l)"
expect "parallel --transfer leaves no work folder on the logins" "parallel --transfer left $left work folders" [ "$left" -eq 0 ]

# Stopped once its first picture is there, then finished from its job log.
bash "$tools/parallel_library.sh" "${sshlogins[@]}" --shards 9 --joblog "$work/stopped.log" \
  --renderer "$renderer" "$library" "$work/stopped" "${options[@]}" >/dev/null 2>&1 &
engine=$!
for _ in $(seq 600); do
  [ -n "$(find "$work/stopped" -name '*.png' 2>/dev/null)" ] && break
  sleep 0.05
done
kill -TERM "$engine"
wait "$engine"
complete_so_far "parallel stopped halfway leaves only complete pictures" "$work/stopped"
bash "$tools/parallel_library.sh" "${sshlogins[@]}" --shards 9 --joblog "$work/stopped.log" --resume-failed \
  --renderer "$renderer" "$library" "$work/stopped" "${options[@]}" >/dev/null 2>&1
status=$?
expect "parallel --resume-failed ends with status 0" "parallel --resume-failed: status $status" [ "$status" -eq 0 ]
same_as_reference "parallel resumed: the single run's pictures" "$work/stopped"

# --- a Slurm job array ---------------------------------------------------------------------------
export SONOQUILL_RENDER="$renderer"
sbatch --quiet --wait --array=0-2 --chdir="$work" "$tools/slurm_library.sh" "$library" "$work/slurm" "${options[@]}"
status=$?
expect "a 3-task Slurm array ends with status 0" "a 3-task Slurm array: status $status" [ "$status" -eq 0 ]
same_as_reference "a 3-task Slurm array: the single run's pictures" "$work/slurm"

# One task at a time, cancelled once the first picture is there, then submitted again.
job="$(sbatch --parsable --array=0-2%1 --chdir="$work" "$tools/slurm_library.sh" "$library" "$work/cancelled" "${options[@]}")"
for _ in $(seq 600); do
  [ -n "$(find "$work/cancelled" -name '*.png' 2>/dev/null)" ] && break
  sleep 0.05
done
scancel "$job"
for _ in $(seq 200); do
  [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && break
  sleep 0.1
done
complete_so_far "a cancelled Slurm array leaves only complete pictures" "$work/cancelled"
sbatch --quiet --wait --array=0-2 --chdir="$work" "$tools/slurm_library.sh" "$library" "$work/cancelled" "${options[@]}"
status=$?
expect "the array submitted again ends with status 0" "the array submitted again: status $status" [ "$status" -eq 0 ]
same_as_reference "a cancelled array submitted again: the single run's pictures" "$work/cancelled"

# Nothing of a file name ran as a command, here or on the logins' side.
if [ -e "$work/PWNED" ] || [ -e "$HOME/PWNED" ] || [ -e "$SONOQUILL_ENGINES_DIR/PWNED" ]; then
  fail "a file name became a shell command"
else
  pass "no file name became a shell command"
fi

echo "Totals: $failures failed"
[ "$failures" -eq 0 ]
