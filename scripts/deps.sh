#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running DWQ need.
# Idempotent and quiet: returns at once when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-svg-dev qt6-qpa-plugins libqt6svg6 qt6-translations-l10n
  libboost-dev libeigen3-dev
  libshp-dev libcurl4-openssl-dev libxlsxwriter-dev libminizip-dev libfreexl-dev zlib1g-dev
  qtkeychain-qt6-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-liberation2 tzdata locales
  clang clang-14 libclang-rt-14-dev
  python3 python3-pyftpdlib
  poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "deps.sh: missing packages (${missing[*]}); run as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

echo "deps.sh: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
