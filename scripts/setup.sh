#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the sample need.
# Idempotent: packages already present are left as they are.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(
  g++ cmake make pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libssl-dev openssl libengine-gost-openssl
  libcurl4-openssl-dev
  libxml2-dev libxslt1-dev
  libzip-dev zlib1g-dev zip
  python3 python3-cryptography
  clang libclang-rt-14-dev ccache llvm
  qt6-base-dev qt6-translations-l10n libgl-dev fonts-liberation fonts-dejavu-core
  python3-xlrd python3-olefile python3-pil libreoffice-calc-nogui poppler-utils
  libspreadsheet-writeexcel-perl libole-storage-lite-perl python3-xlwt
  locales-all libc-l10n
  cups cups-ipp-utils printer-driver-cups-pdf
  dpkg-dev lintian desktop-file-utils devscripts git xdg-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
