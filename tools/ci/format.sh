#!/usr/bin/env bash
# CI: every C++ source of ours is as clang-format (.clang-format at the root) would write it.
set -euo pipefail
cd "$(dirname "$0")/../.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "format: $(git ls-files '*.cpp' '*.h' | wc -l) files as clang-format writes them"
