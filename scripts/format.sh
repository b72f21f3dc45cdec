#!/usr/bin/env bash
# Formats every tracked C++ source and header with the house style
# (.clang-format). Needs clang-format (Debian package clang-format).
# `bash scripts/format.sh --check` changes nothing and fails when a file
# differs from the style.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/require.sh
require_tools clang-format:clang-format git:git
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run --Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
