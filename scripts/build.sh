#!/usr/bin/env bash
# Builds the project. Without an argument: everything — the native host build (tools, unit
# tests; with ASan/UBSan), the win64 engine, kel.lib and Windows-side tests, and the win32 engine
# (compile and link only). With "sample": only what the sample setup needs (the win64 engine,
# kel.lib, the sample's plug-in and the GUI driver, and the builder), so a first run is quick;
# the full build later reuses every object.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELMORA_BUILD:-$root/build}
jobs=${VELMORA_JOBS:-$(nproc)}
scope=${1:-all}
bash "$root/scripts/deps.sh"

# A compiler cache makes a second build on the same machine, or a second clone of it, rebuild
# only what changed: paths below the checkout's parent are hashed relative to the build folder,
# so sibling clones share their objects.
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi

configure() { # dir, extra args...
  local dir=$1; shift
  [ -f "$build/$dir/build.ninja" ] || cmake -S "$root" -B "$build/$dir" -G Ninja "$@" >/dev/null
}
# Warnings are errors: the builds stay warning-free.
configure win64 -DVELMORA_WERROR=ON -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake"
configure host -DVELMORA_WERROR=ON -DVELMORA_SANITIZE=ON -DVELMORA_WIN64_DIR="$build/win64"
if [ "$scope" = sample ]; then
  echo "build: win64 (engine, kel.lib, sample plug-in, GUI driver)"
  cmake --build "$build/win64" -j "$jobs" --target velmora-stub kel velmora-sample-plugin velmora-gui-driver
  echo "build: host (velmora-build)"
  cmake --build "$build/host" -j "$jobs" --target velmora-build
  exit 0
fi
configure win32 -DVELMORA_WERROR=ON -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw32.cmake"
for dir in win64 host win32; do
  echo "build: $dir"
  cmake --build "$build/$dir" -j "$jobs"
done
