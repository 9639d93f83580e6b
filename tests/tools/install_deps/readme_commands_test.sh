#!/usr/bin/env bash
# The README opens with two commands, a player's (set up, build, play) and a tester's (set up,
# build, every test), and CI runs the second exactly as the README gives it, so a set-up step
# the README lacks fails CI.
set -uo pipefail
top=${1:?usage: readme_commands_test.sh TOP_OF_THE_REPOSITORY}
commands=$(awk '/^```sh$/ {block = 1; next} /^```$/ {block = 0; next} block' "$top/README.md" | head -n 2)
play=$(sed -n 1p <<<"$commands")
test=$(sed -n 2p <<<"$commands")
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
for command in "$play" "$test"; do
  case "$command" in
    "bash tools/install-deps.sh && "*) ;;
    *) fail "a README command does not start with the player's set-up: $command" ;;
  esac
done
grep -q "veerbird" <<<"${play##*&&}" || fail "the first command does not end by starting the game: $play"
grep -q "^ctest " <<<"$(sed 's/.*&& //' <<<"$test")" || fail "the second command does not end with ctest: $test"
grep -qxF "  $test" "$top/.ci/run" || fail ".ci/run does not run the README's test command as written: $test"
if [ "$failures" -ne 0 ]; then exit 1; fi
echo "readme: both commands as CI runs them"
