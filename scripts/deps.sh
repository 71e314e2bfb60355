#!/usr/bin/env bash
# Installs the Debian packages of the named sets: deps.sh [run] [test] [fuzz]
#   run   building and running DWQ (./run)
#   test  run plus the test suite and the benchmarks (./test)
#   fuzz  the clang toolchain and libFuzzer for the fuzz programs (.ci/run)
# Without a name it installs every set. Idempotent and quiet: returns at once when everything is already there.
set -euo pipefail

RUN_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-svg-dev qt6-qpa-plugins libqt6svg6 qt6-translations-l10n
  libboost-dev libeigen3-dev
  libshp-dev libcurl4-openssl-dev libxlsxwriter-dev libminizip-dev libfreexl-dev zlib1g-dev
  qtkeychain-qt6-dev
  # The interface's sans-serif (as on a Debian desktop) and the metric twins of Arial and Times for printouts.
  fonts-dejavu-core fonts-liberation2
  tzdata locales
)
TEST_PACKAGES=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 python3-pyftpdlib
  poppler-utils
)
FUZZ_PACKAGES=(
  clang clang-14 libclang-rt-14-dev
)

sets=("$@")
[ ${#sets[@]} -eq 0 ] && sets=(run test fuzz)
PACKAGES=()
for s in "${sets[@]}"; do
  case "$s" in
    run) PACKAGES+=("${RUN_PACKAGES[@]}") ;;
    test) PACKAGES+=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
    fuzz) PACKAGES+=("${FUZZ_PACKAGES[@]}") ;;
    *) echo "deps.sh: unknown set '$s' (run, test or fuzz)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    case " ${missing[*]} " in *" $p "*) ;; *) missing+=("$p") ;; esac
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  # Only a sudo that works without asking: otherwise say what root has to run instead of failing at a prompt.
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    SUDO=(sudo -n)
  else
    echo "deps.sh: packages missing: ${missing[*]}" >&2
    echo "run as root: apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
fi

echo "deps.sh: installing ${missing[*]}" >&2
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
