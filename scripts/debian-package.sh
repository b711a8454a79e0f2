#!/usr/bin/env bash
# Builds the Debian package from a clean copy of this tree as Debian's own tools build it, and
# checks it: dpkg-buildpackage -us -uc as a user other than root (the source package, the binary
# package and its -dbgsym package; the tests of the build run under dh_auto_test unless nocheck),
# lintian --pedantic on the .changes (fails on an error, a warning or a pedantic tag; info and
# experimental tags are shown only), and hardening-check on the packaged program.
#
# Usage: scripts/debian-package.sh [--nocheck] OUTDIR
#   --nocheck  DEB_BUILD_OPTIONS=nocheck and the nocheck profile: the build needs only the build
#              dependencies (debian/control's Build-Depends without <!nocheck>)
#   OUTDIR     gets the .dsc, the source tarball, the .deb files, .buildinfo and .changes
# As root it builds as the user nobody (DQ_BUILD_USER names another). The build dependencies
# must be installed (as root: apt-get build-dep ./ in this folder); the tools come from
# scripts/setup.sh deb. The copy is built in a scratch folder under TMPDIR, with the caller's
# umask; DEB_BUILD_OPTIONS is passed on.
set -euo pipefail
self=$(readlink -f "$0")
proj=$(cd "$(dirname "$self")/.." && pwd)
nocheck=false
case "${1:-}" in --nocheck) nocheck=true; shift ;; esac
out=${1:?usage: scripts/debian-package.sh [--nocheck] OUTDIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)

"$proj/scripts/setup.sh" deb

user=$(id -un)
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  user=${DQ_BUILD_USER:-nobody}
  as_user=(setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups --reset-env)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
src=$work/diskqueue
mkdir "$src"
# The project's files, committed and not, without build folders (as CI's copies are made).
if git -C "$proj" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$proj" && git ls-files -co --exclude-standard -z | grep -zvE '^(build[^/]*|obj-[^/]*)/' |
    tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -C "$src" -xf -
else
  tar -C "$proj" --exclude='./build*' --exclude='./obj-*' --exclude=./.git -cf - . | tar -C "$src" -xf -
fi
[ ${#as_user[@]} -eq 0 ] || chown -R "$user:" "$work"

options=${DEB_BUILD_OPTIONS:-}
profile=()
if $nocheck; then
  options="${options:+$options }nocheck"
  profile=(-Pnocheck)
fi
echo "== dpkg-buildpackage -us -uc ${profile[*]} as $user (DEB_BUILD_OPTIONS=$options, umask $(umask))"
start=$SECONDS
(cd "$src" && "${as_user[@]}" env PATH="$PATH" HOME="$work" DEB_BUILD_OPTIONS="$options" \
  dpkg-buildpackage -us -uc "${profile[@]}") >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log" >&2; cp "$work/build.log" "$out/"; echo "dpkg-buildpackage failed (the whole output: $out/build.log)" >&2; exit 1; }
echo "built in $((SECONDS - start)) s: $(cd "$work" && ls ./*.deb ./*.dsc ./*.changes | tr '\n' ' ')"
grep -E '^(100% tests passed|[0-9]+% tests passed|Total Test time)' "$work/build.log" || true
cp "$work/build.log" "$work"/*.dsc "$work"/*.tar.* "$work"/*.deb "$work"/*.buildinfo "$work"/*.changes "$out/"
changes=$(ls "$out"/*.changes)

echo "== lintian --pedantic $(basename "$changes") ($(lintian --version))"
rc=0
"${as_user[@]}" env PATH="$PATH" HOME="$work" lintian --pedantic --display-info --display-experimental --show-overrides \
  --fail-on error,warning,pedantic "$changes" >"$work/lintian.log" 2>&1 || rc=$?
cat "$work/lintian.log"
mkdir "$work/tree"
dpkg-deb -x "$(ls "$out"/diskqueue_*.deb)" "$work/tree"
refused=$("$proj/scripts/homepage-gap.sh" "$work/lintian.log" "$work/tree")
if [ -n "$refused" ] || { [ $rc -ne 0 ] && ! grep -qE '^[EWPO]: ' "$work/lintian.log"; }; then
  echo "FAIL: lintian rejects the packages (exit code $rc)" >&2
  exit 1
fi
if [ $rc -ne 0 ]; then
  echo "lintian: no error, warning, pedantic tag or override but AppStream 1.0's missing homepage (scripts/homepage-gap.sh)"
else
  echo "lintian: no error, warning, pedantic tag or override"
fi

echo "== hardening-check on the packaged program"
deb=$(ls "$out"/diskqueue_*.deb)
dpkg-deb -x "$deb" "$work/root"
# What hardening-check asks beyond dpkg-buildflags' features is left out: control flow integrity
# (the IBT marking), which no program linked on Debian 12 or 13 for amd64 gets, as their own start
# files lack it (hardening-check says the same of /bin/ls); and, in Debian 13's hardening-check,
# arm64's branch protection, which it asks of every architecture. The program still has its
# endbr64 instructions (-fcf-protection).
skip=(--nocfprotection)
if [ "$(dpkg --print-architecture)" != arm64 ] && grep -q nobranchprotection "$(command -v hardening-check)"; then
  skip+=(--nobranchprotection)
fi
hardening-check "${skip[@]}" "$work/root/usr/bin/diskqueue" || { echo "FAIL: hardening-check" >&2; exit 1; }
(cd "$out" && sha256sum ./*.deb)
echo "PASS: the Debian package builds as $user, lintian accepts it, and its program is hardened"
