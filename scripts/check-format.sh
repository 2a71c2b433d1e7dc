#!/usr/bin/env bash
# scripts/check-format.sh [CLANG_FORMAT] [ROOT]: fails, naming each place,
# when a C++ file of the tree differs from what .clang-format makes of it.
# Fix with: clang-format -i FILE...
set -euo pipefail
format=${1:-clang-format}
root=${2:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
mapfile -d '' files < <(find . \( -path ./.git -o -path './build*' \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
"$format" --dry-run --Werror "${files[@]}"
