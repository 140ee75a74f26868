#!/usr/bin/env bash
# Installs every Debian package SARVO needs to build, run and test.
# Idempotent: quiet when everything is present; runs `apt-get update` only when something is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config git ca-certificates
  clang libclang-rt-14-dev clang-format
  # Qt 6: widgets, printing, serial port, charts
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  # Qt's own texts in Russian (standard buttons, file and print dialogs, command-line help)
  qt6-translations-l10n
  # Firebird 3: embedded engine, client library, headers, tools, server for the multi-workstation test
  firebird3.0-server-core firebird3.0-utils firebird3.0-server firebird-dev libfbclient2
  # analysis, mail, hashing, templates, JSON
  libfftw3-dev libcurl4-openssl-dev libssl-dev libkainjow-mustache-dev nlohmann-json3-dev
  # recordings as EDF+
  libedf-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth fonts-dejavu-core poppler-utils python3 python3-aiosmtpd
  # the locale tests run under en_US.UTF-8 and ru_RU.UTF-8 as well as C.UTF-8
  locales-all
  # certificates of the mail tests' relay
  openssl
  # looking at windows under Xvfb: screenshots and scripted clicks
  imagemagick xdotool
  # code-page conversion in scripts and emulator control
  procps
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
