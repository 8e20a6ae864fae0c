#!/usr/bin/env bash
# Builds the programs and the Debian package (CPack) into ${BUILD_DIR:-build}, checks it with
# lintian when that is installed, and prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
scripts/build.sh programs >&2
(cd "$build_dir" && cpack -G DEB >&2)
deb=$(ls -t "$build_dir"/tavl-mirn-handler_*.deb | head -n 1)
if command -v lintian >/dev/null; then
  # Errors fail the package; warnings are shown.
  lintian --fail-on error "$deb" >&2
fi
echo "$deb"
