#!/usr/bin/env bash
# Installs what building and testing need on Debian 12. Idempotent: quick when
# everything is there already.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang python3 googletest zlib1g-dev
  mingw-w64 mingw-w64-tools g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  wine wine64 libwine libwine-dev fonts-wine
  xvfb xauth xdotool x11-apps imagemagick fonts-dejavu-core
  locales zip unzip p7zip-full python3-dbfread python3-dbf libclang-rt-14-dev
  xorriso genisoimage
  clang-format clang-tidy
  chromium firefox-esr nodejs
)

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# Debian's nodejs comes without npm; a nodejs that carries its own has it already.
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The Dutch texts are tested under a Dutch locale.
if ! locale -a 2>/dev/null | grep -qi '^nl_NL\.utf8$'; then
  echo "setup: generating the nl_NL.UTF-8 locale"
  as_root localedef -i nl_NL -f UTF-8 nl_NL.UTF-8
fi

# The browser tests' driver, puppeteer-core, at the versions of the lock file.
# It drives Debian's Chromium and Firefox ESR and downloads no browser itself.
tests_dir="$(dirname "$0")/../web/tests"
stamp="$tests_dir/node_modules/.installed-lock.json"
if ! cmp -s "$tests_dir/package-lock.json" "$stamp" 2>/dev/null; then
  echo "setup: installing the browser tests' driver (npm ci)"
  (cd "$tests_dir" && npm ci --no-audit --no-fund --ignore-scripts)
  cp "$tests_dir/package-lock.json" "$stamp"
fi
