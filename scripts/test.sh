#!/usr/bin/env bash
# Checks the formatting, builds and runs every test, then headless smoke runs of the real
# programs: from the build folder, and installed into a temporary prefix with a program folder
# made by the installed command; at last builds the Debian package and lists it.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}

echo "== formatting (.clang-format)"
git ls-files -z -- 'app/*.cpp' 'src/*.cpp' 'src/*.h' 'tools/*.cpp' 'tools/*.h' 'tests/*.cpp' \
  'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h' |
  xargs -0 clang-format --dry-run -Werror

scripts/build.sh
(cd "$build_dir" && ctest --output-on-failure -j "$(nproc)")

# Smoke run: the handler and the message tool start, answer and end without a display.
export QT_QPA_PLATFORM=offscreen
smoke=$(mktemp -d)
trap 'rm -rf "$smoke"' EXIT
"$build_dir/bin/tavl-mirn-handler" --version
"$build_dir/bin/tavl-mirn-handler" --help >/dev/null
mkdir -m 0700 "$smoke/bus"
VYX_BUS_DIR="$smoke/bus" "$build_dir/bin/tavl-msg" register VYX_TAVL_Launch_Pgm_Restore >/dev/null
VYX_BUS_DIR="$smoke/bus" "$build_dir/bin/tavl-msg" list >/dev/null

# The handler of the programs' folder, offscreen: one pass of its loop (at most SECONDS), then
# the family's end message.
one_pass() { # programs-folder program-folder log seconds
  VYX_BUS_DIR="$smoke/bus" "$1/tavl-mirn-handler" --program-dir "$2" -platform offscreen \
    >"$3" 2>&1 &
  local handler=$!
  for _ in $(seq $(($4 * 10))); do
    grep -q "Process ended... waiting for the next Process" "$3" && break
    sleep 0.1
  done
  VYX_BUS_DIR="$smoke/bus" "$1/tavl-msg" post --class TJEXCallHandlerMainForm \
    --caption "TAVL - MIRN WEB Handler" VYX_TAVL_End_CallHandler_Now >/dev/null
  wait "$handler"
}

TAVL_BIN="$build_dir/bin" scripts/make-program-folder.sh "$smoke/program" >/dev/null
export VYX_REGISTRY_FILE="$smoke/registry.ini"
one_pass "$build_dir/bin" "$smoke/program" "$smoke/handler.log" 20
grep -q "MIRN WEB Handler Ended as Expected" "$smoke/handler.log" ||
  { cat "$smoke/handler.log"; echo "smoke run failed"; exit 1; }
echo "smoke run passed"

# Installed into a prefix: the installed command makes the program folder, the installed
# handler runs one pass against the simulator and ends on the end message.
prefix="$smoke/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
# The sample data with a password, which the installed command stores encoded.
sed 's/"password": ""/"password": "s3cret"/' \
  "$prefix/share/doc/tavl-mirn-handler/mirn-sim/sample-data.json" >"$smoke/sample-data.json"
"$prefix/bin/mirn-sim" --port 0 --data "$smoke/sample-data.json" >"$smoke/mirn-sim.log" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; rm -rf "$smoke"' EXIT
for _ in $(seq 100); do grep -q "listening on" "$smoke/mirn-sim.log" && break; sleep 0.1; done
url=$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$smoke/mirn-sim.log" | head -n 1)
echo s3cret | "$prefix/bin/tavl-make-program-folder" --url "$url" --tenancy demo --user demo \
  --password-stdin "$smoke/installed" >/dev/null
one_pass "$prefix/bin" "$smoke/installed" "$smoke/installed.log" 30
grep -q "Process ended... waiting for the next Process" "$smoke/installed.log" &&
  # Logged in with the stored password and downloaded (unless the machine has no default
  # route, when the handler rightly downloads nothing).
  grep -q -e "Processing Call In record from MIRN" -e "Internet connection is not available" \
    "$smoke/installed.log" &&
  grep -q "MIRN WEB Handler Ended as Expected" "$smoke/installed.log" ||
  { cat "$smoke/installed.log"; echo "installed smoke run failed"; exit 1; }
echo "installed smoke run passed"

# The unit files as systemd reads them (where systemd is installed).
if command -v systemd-analyze >/dev/null; then
  mkdir -m 0700 "$smoke/runtime"
  verify() {
    out=$(MANPATH="$prefix/share/man" XDG_RUNTIME_DIR="$smoke/runtime" systemd-analyze "$@" 2>&1) &&
      [ -z "$out" ] || { echo "$out"; echo "systemd-analyze $* failed"; exit 1; }
  }
  verify verify "$prefix/lib/systemd/system/tavl-mirn-handler.service"
  verify --user verify "$prefix/lib/systemd/user/tavl-mirn-handler.service"
  echo "systemd-analyze verify accepts the unit files"
fi

echo "== the Debian package"
deb=$(scripts/package.sh)
dpkg-deb --field "$deb"
dpkg-deb --contents "$deb"
# The packaged handler runs from where the package puts it.
dpkg-deb --extract "$deb" "$smoke/root"
"$smoke/root/usr/bin/tavl-mirn-handler" --version

# Every fuzz target for a short time, so that a regression of the parsers is caught.
FUZZ_BUILD_DIR="${build_dir}-fuzz" scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
