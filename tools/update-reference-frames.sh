#!/usr/bin/env bash
# Redraws the reference frames (tests/render/reference/{title,play,result}.png) after a
# deliberate change to what the game draws, then checks that the real program, run headless
# on the same script, captures the very same frames. Look at the pictures before committing.
#
# tools/update-reference-frames.sh [BUILD_DIR]   (default: build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
reference="$root/tests/render/reference"
test_target=veerbird-test-render-reference-frames

cmake --build "$build" --target "$test_target" veerbird -j"$(nproc)"

(cd "$build/tests/render" &&
  VEERBIRD_UPDATE_REFERENCES=1 SDL_VIDEODRIVER=offscreen "./$test_target")

# The frames and script the test uses; keep them in step with reference_frames_test.cpp.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
(cd "$root/media" &&
  "$build/app/veerbird" -headless -constantframetime:0.016 -keys:"$reference/script.txt" \
    -quitafterframe:701 -capture:3:"$out/title.png" -capture:640:"$out/play.png" \
    -capture:700:"$out/result.png") || status=$?
# 10: the run was on the software rasterizer, which is what the references are drawn with.
if [ "$status" -ne 0 ] && [ "$status" -ne 10 ]; then
  echo "update-reference-frames: veerbird exited with $status" >&2
  exit 1
fi

# Both write the same PNG encoding of the same pixels, so equal frames are equal files.
differ=0
for name in title play result; do
  if ! cmp -s "$reference/$name.png" "$out/$name.png"; then
    echo "update-reference-frames: the program's $name frame differs from the test's" >&2
    differ=1
  fi
done
[ "$differ" -eq 0 ] || exit 1
echo "Updated $reference/{title,play,result}.png; the program's captures match."
