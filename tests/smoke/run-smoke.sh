#!/usr/bin/env bash
# Installs the program from the build folder into a temporary portable folder and runs the
# login smoke test against it on a virtual X server.
set -euo pipefail
build="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
prefix="$(mktemp -d)"
export XDG_RUNTIME_DIR="$prefix/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 "$here/login_smoke.py" "$prefix/tessary"
