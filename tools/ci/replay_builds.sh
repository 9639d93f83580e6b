#!/usr/bin/env bash
# Replay journals across the builds: a game recorded by one build replays on the others with the
# same trace, frame for frame.
#
#   replay_builds.sh windows LINUX_BUILD WINDOWS_BUILD GAME_DIR WINE
#       (from tools/ci/windows.sh, with DISPLAY and WINEPREFIX set): a Linux journal replayed
#       under Wine by veerbird-sim.exe and veerbird.exe, and one recorded under Wine replayed
#       on Linux by veerbird-sim and the game;
#   replay_builds.sh web LINUX_BUILD WEB_BUILD
#       (from tools/ci/web.sh): a Linux journal replayed by the node simulator; one recorded in
#       headless Chromium replayed on Linux; the page's kept best game, saved with its button
#       and dropped back on the canvas.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
mode=${1:?usage: replay_builds.sh windows|web LINUX_BUILD ...}
linux=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

say() { echo "replay ($mode): $*"; }
same() {  # same WHAT EXPECTED ACTUAL
  if cmp -s "$2" "$3"; then
    say "PASS $1 ($(wc -l <"$2") frames, identical)"
  else
    say "FAIL $1 differs:"
    cmp "$2" "$3" || true
    failed=1
  fi
}

cmake --build "$linux" --target veerbird veerbird-sim -j"$(( $(nproc) < 4 ? $(nproc) : 4 ))" >/dev/null

# A game on real frame times (the display's rate, headless): Enter, a turn, a wave brings the
# bird down about 11 s in, the result on screen; every clock reading as it came.
printf '5 Enter\n6 -\n300 Left+Up\n340 -\n' >"$work/keys.txt"
(cd "$root/media" && "$linux/app/veerbird" -headless -forcevsync:1 -keys:"$work/keys.txt" \
  -quitafterframe:800 -record:"$work/linux.journal" -trace:"$work/linux.jsonl" 2>/dev/null) ||
  [ $? -eq 10 ]
grep -q '^game ' "$work/linux.journal" || { say "FAIL the Linux game did not end"; exit 1; }

case $mode in
  windows)
    build=$(cd "$3" && pwd)
    game=$4
    wine=$5
    "$wine" "$build/tools/sim/veerbird-sim.exe" --replay "$work/linux.journal" \
      --trace "$work/sim-windows.jsonl"
    same "Linux journal in veerbird-sim.exe" "$work/linux.jsonl" "$work/sim-windows.jsonl"
    cp "$work/linux.journal" "$work/keys.txt" "$game/"
    # The exit code says 0 or 10 (the reference device); the traces say whether it went well.
    (cd "$game" && timeout 300 "$wine" ./veerbird.exe -automation -headless \
      -replay:linux.journal -trace:game-windows.jsonl >/dev/null 2>&1) || true
    same "Linux journal in veerbird.exe" "$work/linux.jsonl" "$game/game-windows.jsonl"
    (cd "$game" && timeout 300 "$wine" ./veerbird.exe -automation -headless -forcevsync:1 \
      -keys:keys.txt -quitafterframe:800 -record:windows.journal -trace:windows.jsonl \
      >/dev/null 2>&1) || true
    recorded=$game/windows.journal
    traced=$game/windows.jsonl
    ;;
  web)
    build=$(cd "$3" && pwd)
    node "$build/tools/sim/veerbird-sim.js" --replay "$work/linux.journal" \
      --trace "$work/sim-node.jsonl"
    same "Linux journal in node's veerbird-sim" "$work/linux.jsonl" "$work/sim-node.jsonl"
    python3 "$root/tools/ci/replay_browser.py" record "$build/web" "$work"
    recorded=$work/browser.journal
    traced=$work/browser.jsonl
    python3 "$root/tools/ci/replay_browser.py" page "$build/web" "$work"
    "$linux/tools/sim/veerbird-sim" --verify "$work/saved.replay" >/dev/null ||
      { say "FAIL the page's saved replay does not verify"; failed=1; }
    ;;
  *)
    echo "usage: replay_builds.sh windows|web LINUX_BUILD ..." >&2
    exit 2
    ;;
esac

# The other build's journal, on Linux: the simulator and the game write the trace it wrote.
"$linux/tools/sim/veerbird-sim" --replay "$recorded" --trace "$work/back-sim.jsonl"
same "$mode journal in veerbird-sim" "$traced" "$work/back-sim.jsonl"
(cd "$root/media" && "$linux/app/veerbird" -headless -replay:"$recorded" \
  -trace:"$work/back-game.jsonl" 2>/dev/null) || [ $? -eq 10 ]
same "$mode journal in the Linux game" "$traced" "$work/back-game.jsonl"
"$linux/tools/sim/veerbird-sim" --verify "$recorded" >/dev/null ||
  { say "FAIL the $mode journal does not verify"; failed=1; }

[ "$failed" -eq 0 ] || exit 1
say "every journal replayed identically"
