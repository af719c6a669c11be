#!/usr/bin/env bash
# Installs every system library, program and Python tool the project needs,
# then builds and installs the _veltrane module into the current Python.
# This is the one place where dependencies are listed.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential pkg-config
  libcurl4-openssl-dev nlohmann-json3-dev
  libpoppler-cpp-dev poppler-utils poppler-data fonts-ipafont-gothic
  tesseract-ocr tesseract-ocr-jpn tesseract-ocr-eng
  libzip-dev libpugixml-dev libexpat1-dev libgsf-1-dev libgumbo-dev
  libicu-dev zlib1g-dev libgtest-dev
  valgrind
)

# Build tools, test-only and benchmark-only Python packages.
PIP_PACKAGES=(
  scikit-build-core cmake ninja
  pytest
  reportlab Pillow python-docx openpyxl xlwt xlrd
  pdfminer.six PyMuPDF
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

python3 -m pip install -q --disable-pip-version-check "${PIP_PACKAGES[@]}"
python3 -m pip install -q --disable-pip-version-check --no-build-isolation .
python3 -c "import _veltrane"
