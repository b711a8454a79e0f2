#!/usr/bin/env bash
# Installs whatever Debian packages of the named groups are missing; installs nothing when all are
# there. Usage: scripts/setup.sh run|test|deb|docs|bench|cross|cross-s390x|cross-armhf ...
#   run    to build and run the program; test: and every test test.sh runs; deb: the Debian
#   package built and checked (scripts/debian-package.sh); cross*: scripts/cross-check.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=packages.sh
. "$here/packages.sh"

wanted=()
for group in "$@"; do
  case "$group" in
    run) wanted+=("${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}") ;;
    test) wanted+=("${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${CHECK_PACKAGES[@]}" "${DEV_PACKAGES[@]}") ;;
    deb) wanted+=("${DEB_PACKAGES[@]}") ;;
    docs) wanted+=("${DOCS_PACKAGES[@]}") ;;
    bench) wanted+=("${BENCH_PACKAGES[@]}") ;;
    cross) wanted+=("${CROSS_PACKAGES[@]}") ;;
    cross-s390x) wanted+=("${CROSS_S390X_PACKAGES[@]}") ;;
    cross-armhf) wanted+=("${CROSS_ARMHF_PACKAGES[@]}") ;;
    *) echo "setup.sh: unknown package group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Installing them needs root, and sudo is not available. Install them as root, then run this again." >&2
  exit 1
fi

echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Waits for dpkg's lock while something else holds it (an update running in the background),
# rather than failing at once.
apt_get() { "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 "$@"; }
if ! apt_get install -y -q --no-install-recommends "${missing[@]}"; then
  # A fresh machine has no package lists yet.
  apt_get update -q
  apt_get install -y -q --no-install-recommends "${missing[@]}"
fi
