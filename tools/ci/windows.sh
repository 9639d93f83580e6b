#!/usr/bin/env bash
# CI for the Windows build, under Wine on a virtual X server: builds the package
# (tools/build-windows.sh), runs the windowless tests built for Windows (with the game's -help
# on a pipe, in a console and in a message box), checks that the Windows simulator writes the
# Linux simulator's traces byte for byte (the real C runtime's rand and the floats of both
# builds), and has the packaged game play the reference script and capture the reference
# frames, compared by the Linux build's captured-frames test, then plays a whole game with the
# real keyboard (xdotool). Last, the installer installs silently, the installed game plays the
# reference script, and the uninstaller leaves no file and no registry key of ours; then the
# same install for everyone, then two installs in two folders, one holding the player's files.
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
# No menu entries on this machine for the shortcuts the installer makes.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
mkdir -p "$WINEPREFIX"
"$wine" cmd /c exit >/dev/null 2>&1 || true
step "Wine prefix ready"

failed=0

# The windowless tests; a skip shows as such, and one still running after 600 s as a failure
# rather than a stalled CI.
for test in $(cd "$build" && find tests -name 'veerbird-test-*.exe' | sort); do
  status=0
  (cd "$build/$(dirname "$test")" && timeout 600 "$wine" "./$(basename "$test")" \
    --gtest_brief=1 >"$work/test.log" 2>&1) || status=$?
  case $status in
    0) echo "windows: PASS $(basename "$test")" ;;
    124) echo "windows: FAIL $(basename "$test") (still running after 600 s)"; cat "$work/test.log"
      failed=1 ;;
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
  timeout 600 "$wine" "$build/tools/sim/veerbird-sim.exe" "$@" --trace "$work/$name-windows.jsonl"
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

# The game in folder $1 plays the reference script; its captures are compared with the
# reference frames. $2 names the run in the log.
play_reference() {
  local folder=$1 name=$2 status=0
  cp "$root/tests/render/reference/script.txt" "$work/script.txt"
  rm -rf "$work/frames" && mkdir -p "$work/frames"
  (cd "$folder" && timeout 300 "$wine" ./veerbird.exe -automation -constantframetime:0.016 \
    "-keys:$(winepath "$work/script.txt")" -quitafterframe:701 \
    "-capture:3:$(winepath "$work/frames/title.png")" \
    "-capture:640:$(winepath "$work/frames/play.png")" \
    "-capture:700:$(winepath "$work/frames/result.png")" >"$work/game.log" 2>&1) || status=$?
  if [ "$status" -ne 0 ]; then
    echo "windows: FAIL veerbird.exe ($name) exited with $status"
    cat "$work/game.log"
    failed=1
  elif (cd "$work/frames" && VEERBIRD_CAPTURED_FRAMES="$work/frames" VEERBIRD_CAPTURED_BY=wine \
      "$linux/tests/render/veerbird-compare-captured-frames" --gtest_brief=1); then
    echo "windows: PASS reference frames ($name)"
  else
    echo "windows: FAIL reference frames ($name; pictures in the log above)"
    failed=1
  fi
}
winepath() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }

# The packaged game plays the reference script from its unpacked folder.
mkdir -p "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$(ls "$build"/veerbird-*-windows-x64.zip)")
game=$(ls -d "$work"/unpacked/veerbird-*-windows-x64)
play_reference "$game" zip
# Notepad's line ends, and the mark that tells it the text is UTF-8.
if python3 -c 'import sys; d = open(sys.argv[1], "rb").read()
sys.exit(d.count(b"\n") != d.count(b"\r\n") or not d.startswith(b"\xef\xbb\xbf"))' \
    "$game/README.txt"; then
  echo "windows: PASS README.txt has CRLF line ends"
else
  echo "windows: FAIL README.txt is not UTF-8 with CRLF line ends"
  failed=1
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

# The installer: for the player, with the game played from the installed folder, then for
# everyone. Its files must be the zip's, and each uninstall must leave nothing of ours behind.
setup=$(ls "$build"/veerbird-*-setup.exe)
mkdir -p "$work/zip" && (cd "$work/zip" && cmake -E tar xf "$(ls "$build"/veerbird-*-windows-x64.zip)")
zip_folder=$(ls -d "$work"/zip/veerbird-*-windows-x64)
check_installer=("python3" "$root/tools/ci/installer_check.py")
for scope in "the player" everyone; do
  flags=()
  [ "$scope" = everyone ] && flags=(--all-users)
  rm -f "$work/setup.json"
  if installed=$("${check_installer[@]}" install "$wine" "$setup" "$zip_folder" "$work/setup.json" \
      "${flags[@]}"); then
    echo "windows: PASS installer for $scope: the zip's files, the shortcut, the apps entry"
    [ "$scope" = everyone ] || play_reference "$installed" installed
  else
    echo "windows: FAIL installer for $scope"
    failed=1
  fi
  # Also after a failed check, so that the next install starts clean.
  if [ -f "$work/setup.json" ]; then
    if "${check_installer[@]}" uninstall "$wine" "$work/setup.json"; then
      echo "windows: PASS uninstaller for $scope: nothing of ours left"
    else
      echo "windows: FAIL uninstaller for $scope"
      failed=1
    fi
  fi
done
# A folder of the player's own, holding files of theirs, and a second install elsewhere.
if "${check_installer[@]}" two-folders "$wine" "$setup"; then
  echo "windows: PASS two installs: each uninstall took its own files, entry and shortcut only"
else
  echo "windows: FAIL two installs in two folders"
  failed=1
fi
step "installer done"

bash "$root/tools/ci/replay_builds.sh" windows "$linux" "$build" "$game" "$wine" || failed=1

[ "$failed" -eq 0 ] || { echo "windows: FAILED" >&2; exit 1; }
echo "windows: every check passed in $((SECONDS - started)) s"
