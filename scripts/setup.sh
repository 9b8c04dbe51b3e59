#!/usr/bin/env bash
# Installs every Debian package that the build and the tests need, skipping
# those already present. Safe to run again; never prompts.
# With --bench it also installs the five manuals that impose_bench takes as
# its real-document inputs (three TeX manuals and two set in many embedded
# fonts; large downloads; the tests do not need them) and the Liberation
# fonts of its marking job.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev
  libqpdf-dev qpdf
  qt6-base-dev qt6-svg-dev libpoppler-qt6-dev poppler-utils poppler-data
  libharfbuzz-dev libfontconfig-dev libfreetype-dev zlib1g-dev libicu-dev
  uuid-dev libssl-dev
  # The only fonts the tests see: tests/CMakeLists.txt lists their folders
  # in the test build's fontconfig file.
  fonts-dejavu-core fonts-urw-base35 fonts-wqy-microhei fonts-droid-fallback
  libxml2-utils locales
  # A virtual X server and a window manager: the window tests check stacking
  # and placement as a desktop shows them (they are skipped without these);
  # the script reader asks the X server which window the window manager made
  # active (libxcb).
  xvfb openbox x11-utils libxcb1-dev
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(texlive-latex-base-doc texlive-latex-recommended-doc texlive-pictures-doc lilypond-doc-pdf fonts-liberation2)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq </dev/null
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
else
  echo "setup: all packages present"
fi

# A German locale lets the tests prove that numbers are written the same
# whatever LC_NUMERIC says.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  if [ -f /etc/locale.gen ]; then
    SUDO=""; if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    $SUDO locale-gen >/dev/null 2>&1 || true
  fi
fi
