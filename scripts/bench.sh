#!/usr/bin/env bash
# Builds the benchmarks in an optimised host build and runs them (or the ones named).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELMORA_BUILD:-$root/build}
bash "$root/scripts/deps.sh"
[ -f "$build/bench/build.ninja" ] || cmake -S "$root" -B "$build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON >/dev/null
names=("$@")
# Named benchmarks build alone (with velmora-build, which the web media benchmark runs), so one
# that does not compile does not hold up the others.
if [ ${#names[@]} -gt 0 ]; then
  cmake --build "$build/bench" -j "$(nproc)" --target "${names[@]}" velmora-build
else
  cmake --build "$build/bench" -j "$(nproc)"
  names=($(cd "$build/bench/bench" && ls bench_* 2>/dev/null))
fi
# The web media benchmark runs the win64 engine and kel.lib under wine64.
if printf '%s\n' "${names[@]}" | grep -qx bench_web_media; then
  [ -f "$build/win64/build.ninja" ] || cmake -S "$root" -B "$build/win64" -G Ninja -DVELMORA_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" >/dev/null
  cmake --build "$build/win64" -j "$(nproc)" --target velmora-stub kel velmora-write-floor
  export VELMORA_ROOT="$root" VELMORA_WIN64_DIR="$build/win64" VELMORA_BUILDER="$build/bench/tools/velmora-build"
fi
for n in "${names[@]}"; do echo "== $n"; "$build/bench/bench/$n"; done
