#!/usr/bin/env bash
# The browser build's tests: builds the web preset, installs the pinned playwright-core (npm ci),
# runs the unit tests that need no display under node, then drives the page in Debian's headless
# Chromium (SwiftShader's WebGL 2) through tests/web/page_test.mjs.
# Usage: tests/web/run.sh [test name...]   (KORVEL_WEB_KEEP=<folder> keeps the screenshots)
# The unit tests left out under node, and why: unit_tests_left_out.txt.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cd "$root"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

scripts/install-deps.sh web
cmake --preset web >/dev/null
cmake --build --preset web -j"${KORVEL_JOBS:-4}"

(cd "$here" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

echo "=== web build and tests (headless Chromium)"
status=0
if [ -f build/web/korvel_unit_tests.js ]; then
    # From a folder like the page's: the project's Shaders/ and Models/, and the packed fonts in fonts/.
    unit=$(mktemp -d)
    trap 'rm -rf "$unit"' EXIT
    ln -s "$root/Shaders" "$root/Models" "$unit/"
    mkdir "$unit/fonts"
    cp /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf \
        "$unit/fonts/"
    echo "web: unit tests under node"
    (cd "$unit" && timeout 600 node --no-experimental-fetch "$root/build/web/korvel_unit_tests.js" --gtest_brief=1 \
        --gtest_filter="-$(sed -n 's/^\([A-Za-z][A-Za-z0-9_.*]*\).*/\1/p' "$here/unit_tests_left_out.txt" | paste -sd:)") ||
        status=1
fi
timeout 1800 node "$here/page_test.mjs" "$root/build/web" "$@" || status=1
exit $status
