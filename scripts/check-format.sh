#!/usr/bin/env bash
# Checks that every C++ source follows .clang-format and every script of the web side follows
# .prettierrc.json; lists the files that do not. Run scripts/check-format.sh --fix to rewrite them.
# Needs clang-format (scripts/install-deps.sh installs it) and the UI's npm packages (Prettier).
set -euo pipefail
cd "$(dirname "$0")/.."

fix=false
[[ "${1:-}" == "--fix" ]] && fix=true

mapfile -t cpp < <(git ls-files '*.cpp' '*.h')
mapfile -t web < <(git ls-files '*.ts' '*.tsx' '*.js' '*.mjs')
prettier=ui/node_modules/.bin/prettier
[[ -x "$prettier" ]] || { echo "Prettier is missing: run (cd ui && npm ci)" >&2; exit 1; }

if $fix; then
  clang-format -i --style=file "${cpp[@]}"
  "$prettier" --log-level warn --write "${web[@]}"
  exit 0
fi

status=0
# clang-format names each place that differs as "file:line:column: error: ..."; list the files.
if ! report=$(clang-format --style=file --dry-run -Werror "${cpp[@]}" 2>&1); then
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u |
      sed 's/^/not formatted by clang-format: /' >&2
  status=1
fi
"$prettier" --log-level warn --check "${web[@]}" || status=1
if ((status)); then
  echo "run scripts/check-format.sh --fix" >&2
fi
exit $status
