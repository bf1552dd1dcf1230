#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running or testing Lumora needs.
# Only what is missing is installed: on a machine that has everything this
# touches neither the network nor apt's lists.
#
#   scripts/install-deps.sh runtime+build   compile and run the player
#   scripts/install-deps.sh test            the above plus the test tools
#   scripts/install-deps.sh bench           the above plus VLC, for scripts/bench.sh
set -euo pipefail

RUNTIME_BUILD=(
    qt6-base-dev qt6-webengine-dev libqt6opengl6-dev libmpv-dev
    libxcb1-dev libxcb-keysyms1-dev libx11-dev pkg-config cmake g++ make
    qt6-qpa-plugins libqt6webenginecore6-bin
    libgl1-mesa-dri libegl-mesa0 libglx-mesa0
    fontconfig fonts-wqy-microhei xdg-utils ca-certificates qt6-translations-l10n
    libcurl4-openssl-dev libuchardet-dev libidn2-dev libexpat1-dev zlib1g-dev
    golang-github-mozillazg-go-pinyin-dev
)
TEST=(
    libgtest-dev libgmock-dev
    xvfb xauth openbox xdotool x11-utils x11-xserver-utils wmctrl imagemagick ffmpeg python3
    clang libclang-rt-14-dev hyperfine mpv ccache
    appstream desktop-file-utils dpkg-dev
    xdg-desktop-portal dbus-daemon python3-dbus python3-gi libglib2.0-bin
    at-spi2-core python3-pyatspi
)
# The other player the benchmarks compare with (mpv is already among the test tools).
BENCH=(vlc)

usage() {
    echo "usage: $0 runtime+build|test|bench" >&2
    exit 2
}

[[ $# -eq 1 ]] || usage
case "$1" in
    runtime+build) wanted=("${RUNTIME_BUILD[@]}") ;;
    test) wanted=("${RUNTIME_BUILD[@]}" "${TEST[@]}") ;;
    bench) wanted=("${RUNTIME_BUILD[@]}" "${TEST[@]}" "${BENCH[@]}") ;;
    *) usage ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)
    [[ $status == ii* ]] || missing+=("$pkg")
done

if [[ ${#missing[@]} -eq 0 ]]; then
    echo "install-deps: all ${#wanted[@]} packages of '$1' are installed"
    exit 0
fi

echo "install-deps: installing ${#missing[@]} missing package(s): ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "install-deps: not root and no sudo; install these as root: ${missing[*]}" >&2
    exit 1
fi

# Another apt run (an unattended upgrade, a second checkout) may hold the lock:
# wait for it instead of failing.
apt_opts=(-q -o DPkg::Lock::Timeout=600)
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${apt_opts[@]}" update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${apt_opts[@]}" install -y --no-install-recommends "${missing[@]}"
