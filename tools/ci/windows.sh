#!/usr/bin/env bash
# CI for the Windows build, under Wine on a virtual X server: builds the package
# (tools/build-windows.sh), runs the windowless tests built for Windows, checks that the Windows
# simulator writes the Linux simulator's traces byte for byte (the real C runtime's rand and
# the floats of both builds), and has the packaged game play the reference script and capture
# the reference frames, compared by the Linux build's captured-frames test, then plays a whole
# game with the real keyboard (xdotool).
#   bash tools/ci/windows.sh   (after the Linux build in ./build, as .ci/run makes it)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
linux=${VEERBIRD_LINUX_BUILD:-$root/build}
build=${VEERBIRD_WINDOWS_BUILD:-$root/build-windows}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
started=$SECONDS

step() { echo "windows: $* ($((SECONDS - started)) s)"; }

bash "$root/tools/build-windows.sh" "$build"
cmake --build "$linux" --target veerbird-sim veerbird-compare-captured-frames -j"$(nproc)" >/dev/null

work=$(mktemp -d)
xvfb=
cleanup() {
  [ -d "$work/prefix" ] && WINEPREFIX="$work/prefix" "$wineserver" -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own, and a Wine prefix made for this run.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "windows: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")" WINEPREFIX="$work/prefix" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
"$wine" cmd /c exit >/dev/null 2>&1 || true
step "Wine prefix ready"

failed=0

# The windowless tests; a skip shows as such.
for test in $(cd "$build" && find tests -name 'veerbird-test-*.exe' | sort); do
  status=0
  (cd "$build/$(dirname "$test")" && "$wine" "./$(basename "$test")" --gtest_brief=1 \
    >"$work/test.log" 2>&1) || status=$?
  case $status in
    0) echo "windows: PASS $(basename "$test")" ;;
    77)
      echo "windows: PASS with skips $(basename "$test"):"
      grep -A1 ': Skipped' "$work/test.log" | tr -d '\r' | grep -v '^--$' | sed 's/^/  /' || true
      ;;
    *) echo "windows: FAIL $(basename "$test") (exit $status)"; cat "$work/test.log"; failed=1 ;;
  esac
done
step "tests done"

# The simulator's traces: the demo with every ammo record, and a long run of many games.
python3 "$root/tools/sim/long_script.py" 60000 "$work/long.txt"
sim_case() {
  local name=$1
  shift
  "$linux/tools/sim/veerbird-sim" "$@" --trace "$work/$name-linux.jsonl"
  "$wine" "$build/tools/sim/veerbird-sim.exe" "$@" --trace "$work/$name-windows.jsonl"
  if cmp -s "$work/$name-linux.jsonl" "$work/$name-windows.jsonl"; then
    echo "windows: PASS trace $name ($(wc -l <"$work/$name-linux.jsonl") frames, identical)"
  else
    echo "windows: FAIL trace $name differs from Linux:"
    cmp "$work/$name-linux.jsonl" "$work/$name-windows.jsonl" || true
    failed=1
  fi
}
(cd "$work" && cp "$root/tools/sim/demo.txt" demo.txt)
cd "$work"
sim_case demo --frames 1400 --ammo --script demo.txt
sim_case long --frames 60000 --frame-ms 7 --script long.txt
cd "$root"
step "traces done"

# The packaged game plays the reference script from its unpacked folder.
mkdir -p "$work/unpacked" "$work/frames"
(cd "$work/unpacked" && cmake -E tar xf "$(ls "$build"/veerbird-*-windows-x64.zip)")
game=$(ls -d "$work"/unpacked/veerbird-*-windows-x64)
cp "$root/tests/render/reference/script.txt" "$game/script.txt"
status=0
(cd "$game" && timeout 300 "$wine" ./veerbird.exe -automation -constantframetime:0.016 \
  -keys:script.txt -quitafterframe:701 -capture:3:title.png -capture:640:play.png \
  -capture:700:result.png >"$work/game.log" 2>&1) || status=$?
if [ "$status" -ne 0 ]; then
  echo "windows: FAIL veerbird.exe exited with $status"
  cat "$work/game.log"
  failed=1
else
  cp "$game"/title.png "$game"/play.png "$game"/result.png "$work/frames/"
  if (cd "$work/frames" && VEERBIRD_CAPTURED_FRAMES="$work/frames" VEERBIRD_CAPTURED_BY=wine \
      "$linux/tests/render/veerbird-compare-captured-frames" --gtest_brief=1); then
    echo "windows: PASS reference frames"
  else
    echo "windows: FAIL reference frames (pictures in the log above)"
    failed=1
  fi
fi
step "frames done"

# A whole game with the real keyboard, from the unpacked folder.
if python3 "$root/tools/ci/keyboard_game.py" "$wine" "$game" \
    "$root/tests/render/reference/title.png"; then
  echo "windows: PASS a game played with the keyboard"
else
  echo "windows: FAIL a game played with the keyboard:"
  cat "$game/keyboard.log" 2>/dev/null | grep -v "not written" | head -20 || true
  failed=1
fi
step "keyboard game done"

bash "$root/tools/ci/replay_builds.sh" windows "$linux" "$build" "$game" "$wine" || failed=1

[ "$failed" -eq 0 ] || { echo "windows: FAILED" >&2; exit 1; }
echo "windows: every check passed in $((SECONDS - started)) s"
