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
  xorriso genisoimage libarchive-dev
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

# The loopback HTTP server's library: civetweb 1.15 from Debian's source
# package, unpacked (with Debian's patches) outside the repository and built
# by our own CMake files (cmake/Civetweb.cmake). Source lines are enabled once
# for that, in a file of their own.
CIVETWEB_VERSION=1.15+dfsg-4
THIRD_PARTY=${QRVL_THIRD_PARTY:-$(cd "$(dirname "$0")/.." && pwd)/build/third_party}
if [[ ! -f $THIRD_PARTY/civetweb-1.15+dfsg/src/civetweb.c ]]; then
  src_list=/etc/apt/sources.list.d/qrvl-sources.sources
  if ! grep -qs '^Types: deb-src' "$src_list"; then
    echo "setup: enabling Debian source packages ($src_list)"
    sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | as_root tee "$src_list" >/dev/null
    as_root apt-get update -qq
  fi
  command -v dpkg-source >/dev/null || as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q dpkg-dev
  echo "setup: fetching civetweb $CIVETWEB_VERSION source into $THIRD_PARTY"
  mkdir -p "$THIRD_PARTY"
  (cd "$THIRD_PARTY" && apt-get source -q "civetweb=$CIVETWEB_VERSION" >/dev/null)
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
