#!/bin/bash
# The layers' include check: a copy of the tree builds its check cleanly, and each include planted
# against the links (up a layer, sideways between layers that do not link each other) fails the
# build of the lower library before anything compiles, naming the file and the include.
# Usage: test_layers.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir "$tree"
# The sources and the build description; no build folders.
(cd "$source_dir" && tar cf - --exclude='./build*' --exclude=./.git .) | (cd "$tree" && tar xf -)
cmake -S "$tree" -B "$work/build" -DSONOQUILL_BUILD_TESTS=OFF -DSONOQUILL_BUILD_BENCH=OFF \
  -DCMAKE_CXX_COMPILER_LAUNCHER= > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }

failures=0
check() { # target: builds only the check the target depends on
  cmake --build "$work/build" --target sonoquill_layer_check > "$work/check.log" 2>&1
}
if ! check; then
  echo "FAIL: the tree as it is fails its layer check:"; cat "$work/check.log"; exit 1
fi

# file, planted include, the library whose build must fail
while read -r file include library; do
  cp "$tree/$file" "$work/saved"
  printf '#include "%s"\n' "$include" >> "$tree/$file"
  if cmake --build "$work/build" --target "$library" > "$work/check.log" 2>&1; then
    echo "FAIL: $library built with $file including $include"; failures=$((failures + 1))
  elif ! grep -qF "$file includes \"$include\"" "$work/check.log"; then
    echo "FAIL: $library failed without naming $file and $include:"; cat "$work/check.log"; failures=$((failures + 1))
  elif grep -q '\.o$\|Building CXX' "$work/check.log"; then
    echo "FAIL: $library compiled before the check refused $include"; failures=$((failures + 1))
  fi
  cp "$work/saved" "$tree/$file"
done <<'CASES'
base/SafeFile.cpp model/RenderList.h sonoquill_base
model/RenderList.h painting/PicturePainter.h sonoquill_model
sound/WavReader.cpp brush/PaintBrush.h sonoquill_sound
brush/PaintBrush.cpp runs/FileRun.h sonoquill_brush
runs/ChunkDrawing.cpp devices/RecordingRun.h sonoquill_runs
output/Recipe.cpp window/Sonoquill.h sonoquill_output
devices/PulseCapture.cpp output/Recipe.h sonoquill_devices
render/main.cpp devices/PulseCapture.h sonoquill-render
CASES

# Mended, the tree checks cleanly again.
if ! check; then
  echo "FAIL: the restored tree fails its layer check:"; cat "$work/check.log"; failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "every planted include failed the build"
exit "$failures"
