#!/usr/bin/env bash
# One command for a fresh Debian 12 machine: install, build, run the whole test suite,
# build and check the packages (scripts/package.sh), photograph every window
# (scripts/gallery.sh), then the same suite under the sanitizers and the fuzz
# targets (scripts/test-sanitize.sh; SANITIZE=0 leaves that part out).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
(cd "${BUILD_DIR:-build}" && ctest --output-on-failure --parallel "$(nproc)" --timeout 300)
# The Debian package and the portable tarball are built and checked.
bash scripts/package.sh "${BUILD_DIR:-build}"
# Every window opens, signed in to the stand-in server, and is photographed.
GALLERY_NO_BUILD=1 bash scripts/gallery.sh "${BUILD_DIR:-build}/gallery"
# The sign-in, main and about windows under a reseller's demo branding.
GALLERY_NO_BUILD=1 GALLERY_BRANDING=branding/demo GALLERY_ONLY=TAboutBox \
  bash scripts/gallery.sh "${BUILD_DIR:-build}/gallery-branding"
if [ "${SANITIZE:-1}" != 0 ]; then
  bash scripts/test-sanitize.sh
fi
