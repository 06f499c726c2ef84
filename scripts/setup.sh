# Sourced by ./run and ./test: installs what is missing and builds.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

PACKAGES=(cmake g++ ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
  libsqlite3-dev sqlite3 libicu-dev libxlsxwriter-dev
  python3-openpyxl poppler-utils
  freetds-dev freetds-bin libssl-dev openssl
  qtkeychain-qt6-dev dbus-daemon gnome-keyring
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-tidy-22
  xvfb xauth fonts-arphic-uming fonts-noto-cjk fonts-dejavu-core fonts-paratype
  qt6-base-private-dev
  librsvg2-bin desktop-file-utils appstream dpkg-dev file x11-utils fontconfig
  libfontconfig-dev)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node.js and npm (for one protocol test's independent client) may come from
# elsewhere than Debian; install Debian's only when there are none.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

BUILD_DIR=${BUILD_DIR:-build}

# The independent TDS client of one protocol test (tests/sqlserver), from the
# npm registry into the build folder; without it that check is skipped.
tedious="$BUILD_DIR/tedious-client"
if [ ! -f "$tedious/node_modules/tedious/package.json" ]; then
  mkdir -p "$tedious"
  npm install --prefix "$tedious" --no-audit --no-fund --loglevel=error tedious@19 >/dev/null \
    || echo "warning: npm could not install tedious; its protocol check will be skipped" >&2
fi

cmake_args=(-S . -B "$BUILD_DIR" -G Ninja)
# CI builds without debug information: the same optimised code, about a third
# less compile time and much smaller links, which matters on a small runner.
[ "${CI:-}" = "true" ] && cmake_args+=(-DQKV_WERROR=ON
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG")
[ -f "$BUILD_DIR/build.ninja" ] || cmake "${cmake_args[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
# A changed .ui file has its header made again by the first pass, after ninja
# has already taken the dates of the sources that include it; the second pass
# compiles those (it does nothing otherwise). Without it the tests would run
# on programs made before the change.
cmake --build "$BUILD_DIR" -j"$(nproc)"
