#!/usr/bin/env bash
# Tries the Debian package on this machine, as a user would: installs it with apt-get (which
# fetches its dependencies), runs both installed programs, and removes it again.
#   sudo bash tools/try_package.sh [sonoquill_VERSION_amd64.deb]
# Without an argument it builds the package first (tools/build_package.sh). Needs root, strace, and
# a machine where no other sonoquill package is installed. Run by hand; the test suite checks the
# package's files and fields without installing it (tests/test_package.cpp).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -ge 1 ]; then
  deb="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
else
  deb="$(bash "$repo/tools/build_package.sh" | tail -n 1)"
fi
if dpkg-query -W -f='${Status}\n' sonoquill 2>/dev/null | grep -q '^install ok installed$'; then
  echo "try_package.sh: sonoquill is installed already; remove it first (apt-get remove sonoquill)" >&2
  exit 1
fi

work="$(mktemp -d)"
removed=0
cleanup() {
  if [ "$removed" -eq 0 ]; then
    apt-get remove -y sonoquill >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

step() { printf '\n=== try_package.sh: %s\n' "$*"; }

step "install $(basename "$deb")"
cd "$(dirname "$deb")"
DEBIAN_FRONTEND=noninteractive apt-get install -y "./$(basename "$deb")"
dpkg -L sonoquill >"$work/files"
grep -E '^/usr/(bin|share/(applications|metainfo|man/man1))/.' "$work/files"

step "sonoquill-render --version, and a render of a generated two-second tone"
cd "$work"
sonoquill-render --version
# A 16-bit stereo 44100 Hz WAV file: two seconds of a 440 Hz tone on the left, 660 Hz on the right.
perl -e '
  my ($rate, $frames) = (44100, 2 * 44100);
  binmode STDOUT;
  print "RIFF", pack("V", 36 + 4 * $frames), "WAVEfmt ", pack("VvvVVvv", 16, 1, 2, $rate, 4 * $rate, 4, 16);
  print "data", pack("V", 4 * $frames);
  for my $i (0 .. $frames - 1) {
    print pack("s<s<", int(12000 * sin(6.283185307 * 440 * $i / $rate)), int(12000 * sin(6.283185307 * 660 * $i / $rate)));
  }' >tone.wav
sonoquill-render -a 7 -c 4096 --size 320x200 -o tone.png tone.wav
file tone.png

step "sonoquill, from $work, opening its icons from /usr/share/sonoquill"
# Watched from outside: started offscreen under strace, the window must open every icon the package
# installs (but the record button's other face, which it loads only while recording) within a
# minute, and still be running then.
grep -E '^/usr/share/sonoquill/icons/.*\.png$' "$work/files" | grep -v '/Record-Stop\.png$' >"$work/icons"
QT_QPA_PLATFORM=offscreen strace -f -e trace=openat,open -o "$work/opens.log" sonoquill &
tracer=$!
missing=unknown
for _ in $(seq 60); do
  sleep 1
  missing="$(while read -r icon; do
    grep -F "\"$icon\"" "$work/opens.log" | grep -qE '\) = [0-9]+$' || echo "$icon"
  done <"$work/icons")"
  if [ -z "$missing" ] || ! kill -0 "$tracer" 2>/dev/null; then
    break
  fi
done
running=0
program="$(awk 'NR == 1 { print $1 }' "$work/opens.log")"
if [ -n "$program" ] && kill -TERM "$program" 2>/dev/null; then
  running=1
fi
wait "$tracer" || true
if [ -n "$missing" ]; then
  printf 'try_package.sh: not opened: %s\n' $missing >&2
  exit 1
fi
if [ "$running" -ne 1 ]; then
  echo "try_package.sh: sonoquill ended by itself" >&2
  exit 1
fi
echo "opened $(wc -l <"$work/icons") icons"
man -P cat sonoquill-render | head -n 5

step "remove"
apt-get remove -y sonoquill
removed=1
left=0
while read -r path; do
  if [ -f "$path" ]; then
    echo "try_package.sh: left behind: $path" >&2
    left=1
  fi
done <"$work/files"
if [ "$left" -ne 0 ] || [ -e /usr/share/sonoquill ]; then
  exit 1
fi
echo "try_package.sh: installed, ran both programs and removed the package"
