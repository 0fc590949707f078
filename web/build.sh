#!/bin/sh
# Builds the playground, a static page, into DIR/site (default DIR:
# build-web beside the sources): the compiler's WebAssembly module with
# Emscripten in DIR/wasm, then the page bundled with esbuild.
#
#   web/build.sh [DIR]
#   python3 -m http.server -d build-web/site 8000    # then open localhost:8000
#
# Needs Debian's emscripten and nodejs (with npm); the page's npm packages
# are installed from web/package-lock.json when web/node_modules is
# missing. Exit status 77 when a tool is missing (the tests then skip).
set -eu
web=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$web")
dir=${1:-$root/build-web}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

for tool in emcmake node npm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "web/build.sh: $tool is missing (apt-get install emscripten nodejs npm)" >&2
    exit 77
  fi
done
# Emscripten's tools are node scripts that need Debian's node modules; a
# node installed from elsewhere does not look for them there.
if [ -d /usr/share/nodejs ]; then
  NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  export NODE_PATH
fi

if [ ! -d "$dir/wasm" ] || [ ! -f "$dir/wasm/CMakeCache.txt" ]; then
  emcmake cmake -S "$root" -B "$dir/wasm" -DZK_TESTS=OFF -DZK_LSP=OFF -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
fi
cmake --build "$dir/wasm" -j 2 --target zk32web

if [ ! -d "$web/node_modules/esbuild" ]; then
  (cd "$web" && npm ci --no-audit --no-fund)
fi
node "$web/tools/bundle.mjs" "$dir/wasm/web" "$dir/site"
