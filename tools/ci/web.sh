#!/usr/bin/env bash
# CI for the browser build: the libraries (from Debian's sources, cached), the page, its zip and
# the node simulator with Emscripten; then the node simulator's traces against the Linux one's,
# and in headless Chromium (tools/web/browser_check.py): the reference script played by keys, by
# gamepad, after "play again" and by touch on a phone's screen, its frames compared with the
# desktop's references; every failure's message; the layout at five window sizes and in full
# screen; compressed serving, installing, offline play and a new build; the zip on a plain
# static host; and the page's keys (no scrolling, focus on the game).
#
# tools/ci/web.sh [LINUX_BUILD_DIR]   (default: build, as .ci/run makes it)
# WEB_FRAMES_DIR keeps the browser's pictures (default: build-web/frames).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
linux_build=${1:-build}
web_build=build-web
frames_dir=${WEB_FRAMES_DIR:-$root/$web_build/frames}
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
# Debian's Emscripten runs its optimizer on node with Debian's node modules (acorn).
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
start=$(date +%s)

bash tools/deps/build.sh web
emcmake cmake -S . -B "$web_build" -DCMAKE_BUILD_TYPE=Release -DVEERBIRD_WERROR=ON >/dev/null
cmake --build "$web_build" -j"$jobs"
cmake --build "$linux_build" -j"$jobs" --target veerbird-sim veerbird-compare-captured-frames

page="$web_build/web"
bytes=$(cat "$page"/index.html "$page"/veerbird.js "$page"/veerbird.wasm "$page"/veerbird.data | wc -c)
compressed=$(cat "$page"/index.html.br "$page"/veerbird.js.br "$page"/veerbird.wasm.br \
             "$page"/veerbird.data.br | wc -c)
echo "web: the page's download is $bytes bytes, $compressed with brotli"
if [ "$bytes" -gt $((4 * 1024 * 1024)) ]; then
  echo "web: the page is over 4 MiB" >&2
  exit 1
fi

# The page's fonts are subsets, which their licence lets go only under names of their own.
/usr/bin/python3 - "$web_build"/web-page/fonts/*.ttf <<'PYTHON'
import sys
from fontTools.ttLib import TTFont
reserved = ("liberation", "nanum", "나눔")
for path in sys.argv[1:]:
    for record in TTFont(path)["name"].names:
        text = record.toUnicode().lower()
        if record.nameID in (1, 3, 4, 6, 16, 18, 20, 21) and any(n in text for n in reserved):
            sys.exit(f"web: {path} is still named {record.toUnicode()!r} (name {record.nameID})")
if len(sys.argv) != 3:
    sys.exit(f"web: the page has {len(sys.argv) - 1} fonts, not 2")
PYTHON
echo "web: the page's two fonts go by names of their own"

# The same rules to the bit: the demo with every ammo record, and a long game of many turns
# and restarts, digests only.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 tools/sim/long_script.py 60000 "$work/long.txt"
sim_web() { node "$web_build/tools/sim/veerbird-sim.js" "$@"; }
sim_linux() { "$linux_build/tools/sim/veerbird-sim" "$@"; }
for run in "demo:--script tools/sim/demo.txt --frames 1400 --ammo" \
           "long:--script $work/long.txt --frames 60000 --frame-ms 7"; do
  name=${run%%:*}
  read -r -a options <<<"${run#*:}"
  sim_linux "${options[@]}" --trace "$work/$name-linux.jsonl"
  sim_web "${options[@]}" --trace "$work/$name-web.jsonl"
  if ! cmp "$work/$name-linux.jsonl" "$work/$name-web.jsonl"; then
    echo "web: the node simulator's $name trace differs from the Linux one's" >&2
    exit 1
  fi
  echo "web: $name trace identical ($(wc -l <"$work/$name-web.jsonl") frames)"
done

# The reference frames, played in the browser: the frames the game captured (glReadPixels of
# its back buffer) and the canvas as the browser showed it (screen/).
# The same game by gamepad, after "play again" and by touch: the same frames.
mkdir -p "$frames_dir"
script=tests/render/reference/script.txt
python3 tools/web/browser_check.py frames "$page" "$script" "$frames_dir"
python3 tools/web/browser_check.py touch "$page" "$script" "$frames_dir"
for dir in "$frames_dir" "$frames_dir/screen" "$frames_dir/pad" "$frames_dir/touch"; do
  (cd "$dir" && VEERBIRD_CAPTURED_FRAMES="$dir" \
    "$root/$linux_build/tests/render/veerbird-compare-captured-frames" --gtest_brief=1)
done
python3 tools/web/browser_check.py failures "$page"
python3 tools/web/browser_check.py layout "$page"
python3 tools/web/browser_check.py offline "$page"
python3 tools/web/browser_check.py zip "$web_build"/veerbird-*-web.zip
python3 tools/web/browser_check.py controls "$page"
bash tools/ci/replay_builds.sh web "$linux_build" "$web_build"
echo "web: passed in $(( $(date +%s) - start )) s"
