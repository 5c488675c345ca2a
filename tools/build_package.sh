#!/usr/bin/env bash
# Builds Sonoquill's Debian package in one command:
#   bash tools/build_package.sh [build folder, default build-package]
# Installs the packages the build needs (scripts/setup.sh --no-build), configures an optimised
# build without tests and benchmarks, builds it and runs CPack's DEB generator. The package,
# sonoquill_<version>_amd64.deb, lands in the repository's root; its path is the last line of
# the output. Works from any working directory.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-build-package}"
case "$build" in /*) ;; *) build="$repo/$build" ;; esac

bash "$repo/scripts/setup.sh" --no-build
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSONOQUILL_BUILD_TESTS=OFF -DSONOQUILL_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -B "$build/package")
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
deb="sonoquill_${version}_amd64.deb"
cp "$build/package/$deb" "$repo/$deb"
echo "$repo/$deb"
