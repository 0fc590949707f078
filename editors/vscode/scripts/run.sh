#!/bin/sh
# Runs an npm script of the VS Code extension (`test` or `package`) after
# installing its packages from the lock file when node_modules is missing
# or older than the lock file. Ends with 77 (a skipped test) when node 20 or
# later and npm are not installed.
#
#   run.sh test      type check, unit tests, grammar scope tests, vsce package
#   run.sh package   writes zk32-VERSION.vsix beside package.json
set -e
cd "$(dirname "$0")/.."
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "The VS Code extension needs node (20 or later) and npm; not found."
  exit 77
fi
major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$major" -lt 20 ]; then
  echo "The VS Code extension needs node 20 or later; found $(node --version)."
  exit 77
fi
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
exec npm run "${1:-test}"
