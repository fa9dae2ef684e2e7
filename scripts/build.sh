#!/usr/bin/env bash
# Configures and builds every preset (or the ones named).
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
((${#presets[@]})) || presets=(native native-asan win32 win64)
native_builder=$PWD/build/native/tools/lexicon_builder/lexicon_builder
for p in "${presets[@]}"; do
  echo "== build $p"
  args=()
  if [[ $p == win32 || $p == win64 ]]; then
    # The cross builds make the demo course with the native lexicon builder,
    # brought up to date here (a no-op after the native preset's build).
    [[ -f build/native/build.ninja ]] || cmake --preset native >/dev/null
    cmake --build --preset native --target lexicon_builder >/dev/null
    args=(-DQRVL_NATIVE_LEXICON_BUILDER="$native_builder")
  fi
  cmake --preset "$p" "${args[@]}" >/dev/null
  cmake --build --preset "$p"
done
