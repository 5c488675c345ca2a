#!/usr/bin/env bash
# Installs what Sonoquill needs to build, run and test (Debian packages), then
# configures and builds the optimised build in build/ under the repository.
#   bash scripts/setup.sh               packages + build/
#   bash scripts/setup.sh --no-build    packages only
# Both steps are incremental: present packages are not installed again and an
# up-to-date build tree is not rebuilt. Works from any working directory.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

build=1
for arg in "$@"; do
  case "$arg" in
    --no-build) build=0 ;;
    *) echo "setup.sh: unknown argument '$arg'" >&2; exit 2 ;;
  esac
done

packages=(
  # build
  cmake make g++ pkg-config git
  # build: a compiler cache, so rebuilding a tree or a fresh clone recompiles only what changed
  ccache
  qtbase5-dev qtbase5-dev-tools portaudio19-dev libfftw3-dev
  # recording: the sound server's inputs and the sound it plays (output monitors), listed and
  # captured through libpulse
  libpulse-dev
  # build: the scalable application icon that tools/make_icons writes, and reading SVG back in
  # tests (QSvgRenderer)
  libqt5svg5-dev
  # build: zlib, to read the compressed text of a PNG picture's recipe without libpng
  zlib1g-dev
  # video export: FFmpeg's libraries (Debian's carry libx264, libvpx and libopus)
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  # video export: the canvas's 32-bit pixels to 4:2:0 with SIMD (libswscale's path from Qt's ARGB
  # is scalar; libyuv's gives the same BT.601 limited-range colours many times faster)
  libyuv-dev
  # build: SHA-256 of the inputs for recipes (libcrypto, which uses the CPU's SHA instructions)
  libssl-dev
  # run: a virtual X server when there is no display, and a font for the widgets
  xvfb xauth fonts-dejavu-core
  # tests: real sound devices (PulseAudio null sink, ALSA pulse and file plugins; perl
  # writes the harness's test tone), clang with its sanitizer and libFuzzer runtimes for
  # the fuzz targets, and llvm-symbolizer for readable sanitizer reports
  pulseaudio pulseaudio-utils libasound2-plugins perl
  clang libclang-rt-14-dev llvm
  # tests: rasterising printed PDF pages
  poppler-utils
  # install and package (packaging/): desktop entry and AppStream validators, man page
  # rendering, and the tools CPack's DEB generator uses (dpkg-shlibdeps, file)
  desktop-file-utils appstream man-db groff-base dpkg-dev file
  # tests: watching the installed window open its icons
  strace
  # benchmarks: the numpy peer script the file analysis is compared with
  python3-numpy
  # tests: the ffmpeg tool writes the MP3, FLAC, AAC, Opus, ... fixtures and the WAVs a user
  # converting by hand would get, which the renderer's decoding must match
  ffmpeg
  # tests: the renderer on existing batch engines (tests/engines/): GNU parallel over SSH to a
  # private sshd, and a single-node Slurm cluster authenticated by munge
  parallel openssh-server openssh-client slurm-wlm slurmctld slurmd munge
  # tests: GNU parallel copies files to and from the logins with rsync (--transferfile, --return)
  rsync
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$package")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup.sh: installing ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt_options=(-o DPkg::Lock::Timeout=600 -o Acquire::Retries=3)
  "${sudo[@]}" apt-get "${apt_options[@]}" update
  "${sudo[@]}" apt-get "${apt_options[@]}" install -y --no-install-recommends "${missing[@]}"
fi

if [ "$build" -eq 1 ]; then
  jobs="$(nproc)"
  export CCACHE_BASEDIR="$repo"
  cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$repo/build" -j"$jobs"
fi
