# Shared by the set-up scripts: paths, the Debian packages the project needs,
# and the build.
set -euo pipefail

KORVESSA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KORVESSA_BUILD="${KORVESSA_BUILD:-$KORVESSA_ROOT/build}"

KORVESSA_PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql qt6-image-formats-plugins
    qt6-charts-dev libgl-dev qt6-translations-l10n
    libkainjow-mustache-dev libxlsxwriter-dev libpoppler-qt6-dev unzip libsodium-dev
    fonts-noto-cjk fonts-arphic-uming
    postgresql postgresql-client sqlite3 xvfb xauth
    dpkg-dev appstream
    libsqlite3-dev libpq-dev libssl-dev
    clang libclang-rt-14-dev
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the packages that are missing (apt-get update first).
install_packages() {
    local missing=()
    for p in "${KORVESSA_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "== installing: ${missing[*]}"
        as_root apt-get update -q
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}

build_korvessa() {
    export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
    export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
    # Paths inside the checkout are hashed relative to it, so that a fresh
    # clone in another folder (CI) reuses what earlier builds compiled.
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$KORVESSA_ROOT}"
    export CCACHE_NOHASHDIR=1
    if [ ! -f "$KORVESSA_BUILD/build.ninja" ]; then
        cmake -S "$KORVESSA_ROOT" -B "$KORVESSA_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    cmake --build "$KORVESSA_BUILD" --parallel "$(nproc)" "$@"
}
