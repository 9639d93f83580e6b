#!/usr/bin/env bash
# CI: installs the game into a temporary prefix (with a blank in its path, as a player's may
# have), plays a scripted headless game from another folder, starts it as the desktop entry does
# with a PATH that lacks the prefix, and builds the .deb.
# BUILD_DIR names the build folder (build); it is configured (Release) when it is not yet.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD_DIR:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j"$(nproc)" --target veerbird veerbird-sim veerbird-meshinfo veerbird-texinfo

scratch=$(mktemp -d "${TMPDIR:-/tmp}/veerbird-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/my games/prefix"
cmake --install "$build" --prefix "$prefix"

for file in bin/veerbird bin/veerbird-sim bin/veerbird-meshinfo bin/veerbird-texinfo \
            share/veerbird/Bird.X share/veerbird/Ammo.X share/veerbird/Skies.dds \
            share/applications/veerbird.desktop \
            share/doc/veerbird/LICENSE share/doc/veerbird/THIRD_PARTY.md; do
  if [ ! -e "$prefix/$file" ]; then
    echo "install: $file is missing from the installed tree" >&2
    exit 1
  fi
done
for size in 16 32 48 64 128 256; do
  if [ ! -s "$prefix/share/icons/hicolor/${size}x${size}/apps/veerbird.png" ]; then
    echo "install: the ${size}x${size} icon is missing from the installed tree" >&2
    exit 1
  fi
done
entry="$prefix/share/applications/veerbird.desktop"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$entry"
fi
# The entry's command as a desktop would run it: its Exec line split by the entry's own quoting,
# with a PATH that does not hold the prefix.
python3 - "$entry" "$prefix/bin/veerbird" "$scratch" <<'PY'
import os, shlex, subprocess, sys
entry, program, scratch = sys.argv[1:]
lines = dict(l.split("=", 1) for l in open(entry).read().splitlines() if "=" in l)
exec_line = lines["Exec"].replace("\\\\", "\\")  # the string's escapes, then the command's
argv = shlex.split(exec_line)
if argv != [program]:
    sys.exit(f"install: the entry's Exec {lines['Exec']!r} is not the installed game {program!r}")
if lines.get("TryExec") != program:
    sys.exit(f"install: the entry's TryExec {lines.get('TryExec')!r} is not {program!r}")
env = dict(os.environ, PATH="/usr/bin:/bin")
run = subprocess.run(argv + ["-headless", "-quitafterframe:30", "-noerrormsgboxes"], cwd=scratch,
                     env=env, stderr=subprocess.PIPE, text=True)
if run.returncode not in (0, 10) or "not found" in run.stderr:
    sys.exit(f"install: the entry's command ended with {run.returncode}:\n{run.stderr}")
print("install: the desktop entry starts the installed game without its folder on PATH")
PY

# From a folder without media, with file arguments relative to it, as a player would.
play="$scratch/play"
mkdir -p "$play"
cp "$prefix/share/veerbird/demo.txt" "$play/keys.txt"
status=0
(cd "$play" && "$prefix/bin/veerbird" -headless -constantframetime:0.016 -keys:keys.txt \
   -quitafterframe:900 -capture:850:result.png) 2>"$play/stderr" || status=$?
cat "$play/stderr" >&2
# 10: it ran on the software rasterizer, which is all a machine without a GPU has.
if [ "$status" -ne 0 ] && [ "$status" -ne 10 ]; then
  echo "install: the installed game ended with exit code $status" >&2
  exit 1
fi
if grep -E 'Bird\.X|Ammo\.X|Skies\.dds' "$play/stderr" >/dev/null; then
  echo "install: the installed game did not find its media" >&2
  exit 1
fi
if [ ! -s "$play/result.png" ]; then
  echo "install: the installed game did not capture frame 850" >&2
  exit 1
fi
echo "install: the installed game played the demo (exit code $status)"

(cd "$build" && cpack -G DEB)
package=$(ls -t "$build"/veerbird_*.deb | head -n 1)
dpkg-deb --info "$package" | grep -E '^ (Package|Version|Depends):'
dpkg-deb --contents "$package" | awk '{print $6}'
