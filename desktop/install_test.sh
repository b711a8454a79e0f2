#!/usr/bin/env bash
# The program as it is installed.
#   install_test.sh tree BUILD_DIR     `cmake --install` into a scratch prefix: the files a desktop
#                                      needs, where it looks for them, valid and naming each other
#   install_test.sh package BUILD_DIR  the .deb CPack builds: its dependencies and files, and
#                                      lintian --pedantic, which must report no error, warning or
#                                      pedantic tag (info and experimental tags are shown only);
#                                      then, as root, installed with dpkg, its manual page found by
#                                      man, started as the desktop entry says in a real X server
#                                      and under Wayland, read as a screen reader reads it, and
#                                      removed again. Exits 77 (skipped) when not root. A diskqueue
#                                      package installed before it starts (a killed run's, or the
#                                      user's own) fails it and is left alone.
#   install_test.sh leftover BUILD_DIR as root: with the .deb installed beforehand, `package`
#                                      fails and leaves it installed
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=${1:?usage: install_test.sh tree|package|leftover BUILD_DIR}
build=$(cd "${2:?usage: install_test.sh tree|package|leftover BUILD_DIR}" && pwd)
id=io.github.diskqueue
work=$(mktemp -d)
installed=false

cleanup() {
  if $installed; then
    echo "Removing the package again"
    dpkg -r diskqueue >/dev/null || echo "could not remove the package diskqueue: remove it with dpkg -r diskqueue" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The entry's value of key, from the [Desktop Entry] group.
entry_value() {
  sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$1"'=//p}' "$2" | head -n 1
}

# The .deb CPack builds from build, in $deb.
build_deb() {
  echo "Building the .deb"
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
  deb=$(find "$work/pkg" -maxdepth 1 -name 'diskqueue_*.deb')
  [ -n "$deb" ] || fail "cpack made no diskqueue_*.deb: $(ls "$work/pkg")"
}

# Exits 77 unless root: installing needs it.
need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installing the .deb needs root (CI runs as root); $1"
    exit 77
  fi
}

# Waits until no other run of these tests on this machine installs the package (other build
# folders and worktrees share the system's dpkg); the kernel lets go when a run dies, however.
# A caller that already holds the lock says so in DQ_PACKAGE_LOCKED.
lock_package() {
  [ -n "${DQ_PACKAGE_LOCKED:-}" ] && return
  exec {lock}>>/run/lock/diskqueue-package-test.lock
  flock -w 200 "$lock" || fail "another run has been installing the package for 200 s"
  export DQ_PACKAGE_LOCKED=1
}

# The package's dpkg status, empty when dpkg has never heard of it.
package_status() {
  dpkg-query -W -f='${db:Status-Status}' diskqueue 2>/dev/null || true
}

# Installs $deb; from here on the package goes again however the run ends, but for a kill.
install_deb() {
  installed=true
  for _ in $(seq 60); do  # another package manager may hold the lock for a while
    if dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
      break
    fi
    grep -q 'lock' "$work/dpkg.log" || fail "dpkg -i failed: $(cat "$work/dpkg.log")"
    sleep 1
  done
  [ "$(package_status)" = installed ] || fail "the package is not installed: $(cat "$work/dpkg.log")"
}

# Removes the package install_deb installed, and checks that its files went with it.
remove_deb() {
  installed=false
  dpkg -r diskqueue >"$work/dpkg.log" 2>&1 || fail "dpkg -r failed: $(cat "$work/dpkg.log")"
  for f in /usr/bin/diskqueue /usr/share/applications/$id.desktop /usr/share/man/man1/diskqueue.1.gz /usr/share/doc/diskqueue; do
    [ ! -e "$f" ] || fail "$f is still there after dpkg -r"
  done
}

# The AppStream metainfo validates with no issue at all, pedantic hints included, but for those
# that follow from naming the developer in both forms and giving no homepage: AppStream before
# 1.0 does not know the <developer> element that 1.0 reads, and notes it as an unknown tag; 1.0
# notes the <developer_name> that 0.16 reads as deprecated, and warns of the missing homepage,
# which the project does not have yet.
check_metainfo() {
  local rc=0 issues left
  appstreamcli validate --no-net --pedantic --strict "$1" >"$work/appstream.log" 2>&1 || rc=$?
  issues=$(grep -E '^[EWIP]: ' "$work/appstream.log" || true)
  if [ "$(appstreamcli --version | sed -n 's/^AppStream version: \([0-9]*\)\..*/\1/p')" = 0 ]; then
    left=$(grep -vE '^I: [^ ]+: unknown-tag developer$' <<<"$issues" || true)
  else
    left=$(grep -vE '^(I: [^ ]+: developer-name-tag-deprecated|W: [^ ]+:~: url-homepage-missing)$' <<<"$issues" || true)
  fi
  if [ -n "$left" ] || { [ $rc -ne 0 ] && [ -z "$issues" ]; }; then
    fail "the AppStream metainfo does not validate cleanly: $(cat "$work/appstream.log")"
  fi
}

# The manual page renders with no warning from groff (what man -l runs, its warnings all on),
# in a UTF-8 locale and in the C locale, where its Russian captions come out in Latin letters;
# mandoc's checker finds nothing, style included; and man's index reads its one-line summary.
check_manual() {
  local page=$work/diskqueue.1 locale out
  gzip -dc "$1" >"$page" || fail "$1 is not gzipped"
  for locale in C.UTF-8 C; do
    out=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$work/man.txt") ||
      fail "man -l $1 failed in the $locale locale: $out"
    [ -z "$out" ] || fail "man -l $1 warns in the $locale locale:
$out"
    grep -qE '^ *diskqueue +- +keep ' "$work/man.txt" || fail "man -l $1 shows no NAME line in the $locale locale"
    [ $locale = C.UTF-8 ] || grep -q 'ochistit' "$work/man.txt" ||
      fail "the C locale shows the captions of $1 not in Latin letters"
  done
  out=$(mandoc -T lint -W style "$page" 2>&1) || fail "mandoc -T lint $1:
$out"
  out=$(lexgrog "$page") || fail "lexgrog reads no summary from $1: $out"
  [[ "$out" == *': "diskqueue - '* ]] || fail "lexgrog $1: $out"
}

# The copyright file is in Debian's machine-readable format, says MIT for every file, and carries
# the text of LICENSE word for word.
check_copyright() {
  local copyright=$1
  head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$copyright is not in the machine-readable format"
  sed -n '/^Files: \*$/,/^$/p' "$copyright" | grep -qx 'License: MIT' || fail "$copyright does not give MIT for every file"
  # The stand-alone paragraph "License: MIT", its lines unindented and its lone full stops made
  # blank again.
  awk 'BEGIN { RS = ""; FS = "\n" } $1 == "License: MIT" { for (i = 2; i <= NF; i++) print $i }' "$copyright" |
    sed 's/^ //; s/^\.$//' >"$work/license.txt"
  sed -n '/^Permission is hereby granted/,$p' "$here/../LICENSE" | diff - "$work/license.txt" >"$work/license.diff" ||
    fail "the licence text in $copyright is not that of LICENSE: $(cat "$work/license.diff")"
  grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$here/../LICENSE")" "$copyright" ||
    fail "$copyright does not name the holder in LICENSE"
}

# The files under root/prefix, as a desktop finds them.
check_tree() {
  local root=$1 prefix=$2
  local entry=$root$prefix/share/applications/$id.desktop
  local icon=$root$prefix/share/icons/hicolor/scalable/apps/$id.svg
  local metainfo=$root$prefix/share/metainfo/$id.metainfo.xml
  local files
  files=$(cd "$root" && find . -type f | sort)
  local expected
  local pngs=() size
  for size in 16 24 32 48 64 128 256; do
    pngs+=(".$prefix/share/icons/hicolor/${size}x$size/apps/$id.png")
    file -b "$root$prefix/share/icons/hicolor/${size}x$size/apps/$id.png" | grep -q "^PNG image data, $size x $size," ||
      fail "the ${size}x$size icon is not a PNG of that size"
  done
  expected=$(printf '%s\n' ".$prefix/bin/diskqueue" ".$prefix/share/applications/$id.desktop" \
    ".$prefix/share/icons/hicolor/scalable/apps/$id.svg" "${pngs[@]}" ".$prefix/share/metainfo/$id.metainfo.xml" \
    ".$prefix/share/man/man1/diskqueue.1.gz" \
    ".$prefix/share/doc/diskqueue/copyright" ".$prefix/share/doc/diskqueue/changelog.gz" | sort)
  [ "$files" = "$expected" ] || fail "installed files:
$files
expected:
$expected"
  [ -x "$root$prefix/bin/diskqueue" ] || fail "$prefix/bin/diskqueue is not executable"

  desktop-file-validate "$entry" || fail "the desktop entry does not validate"
  check_metainfo "$metainfo"

  [ "$(entry_value Exec "$entry")" = diskqueue ] || fail "Exec=$(entry_value Exec "$entry"), expected diskqueue"
  [ "$(entry_value Icon "$entry")" = "$id" ] || fail "Icon=$(entry_value Icon "$entry") names no installed icon"
  [ "$(entry_value Name "$entry")" = "Disk queue" ] || fail "Name=$(entry_value Name "$entry")"
  [ "$(entry_value 'Name\[ru\]' "$entry")" = "Очередь дисков" ] || fail "Name[ru]=$(entry_value 'Name\[ru\]' "$entry")"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
  grep -q '<svg' "$icon" || fail "the icon is not an SVG"

  check_manual "$root$prefix/share/man/man1/diskqueue.1.gz"
  check_copyright "$root$prefix/share/doc/diskqueue/copyright"
  gzip -dc "$root$prefix/share/doc/diskqueue/changelog.gz" | dpkg-parsechangelog -l - >/dev/null ||
    fail "the changelog is not a gzipped Debian changelog"
}

# Debian's checker on the .deb: fails on an error, a warning or a pedantic tag; shows info and
# experimental tags, and overridden ones, which the package has none of.
check_lintian() {
  local rc=0 tags
  lintian --pedantic --display-info --display-experimental --show-overrides --info \
    --fail-on error,warning,pedantic "$deb" >"$work/lintian.log" 2>&1 || rc=$?
  tags=$(grep -E '^[EWPIXO]: ' "$work/lintian.log" || true)
  if [ $rc -ne 0 ] || grep -qE '^[EWP]: ' <<<"$tags"; then
    fail "lintian --pedantic ($(lintian --version)) rejects the .deb (exit code $rc):
$(grep -v '^running with root privileges' "$work/lintian.log")"
  fi
  echo "lintian $(lintian --version | sed 's/^Lintian v//'): no error, warning or pedantic tag${tags:+; shown only:
$tags}"
}

case "$mode" in
  tree)
    DESTDIR="$work/root" cmake --install "$build" --prefix /usr/local >/dev/null
    check_tree "$work/root" /usr/local
    echo "PASS: cmake --install puts the program, its desktop entry, icon, metainfo, manual page, licence and changelog in place"
    ;;

  package)
    build_deb
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    # What dpkg-shlibdeps found, and what the program loads by name.
    for dep in libqt6widgets6 libqt6gui6 libc6 fonts-liberation2 qt6-translations-l10n; do
      [[ ", $depends," == *", $dep"[\ ,]* ]] || fail "the package does not depend on $dep"
    done
    recommends=$(dpkg-deb -f "$deb" Recommends)
    echo "Recommends: $recommends"
    [[ ", $recommends," == *", qt6-wayland"[\ ,]* ]] || fail "the package does not recommend qt6-wayland"
    dpkg-deb -x "$deb" "$work/root"
    check_tree "$work/root" /usr
    # The top entry of the changelog is this version: a new version needs its entry.
    changelog_version=$(gzip -dc "$work/root/usr/share/doc/diskqueue/changelog.gz" | dpkg-parsechangelog -l - -S Version)
    [ "$changelog_version" = "$(dpkg-deb -f "$deb" Version)" ] ||
      fail "the changelog's last entry is for $changelog_version, the package is $(dpkg-deb -f "$deb" Version)"
    # Stripped as dh_strip strips; lintian only notes it (an info tag) when it is not.
    readelf -SW "$work/root/usr/bin/diskqueue" >"$work/sections.txt" || fail "readelf cannot read the packaged program"
    ! grep -E ' \.(symtab|comment) ' "$work/sections.txt" || fail "the packaged program keeps the sections above"
    check_lintian

    need_root "the package itself checked out"
    lock_package
    # Whose it is cannot be told, so it is neither removed nor taken for this run's.
    status=$(package_status)
    if [ -n "$status" ] && [ "$status" != not-installed ]; then
      fail "the package diskqueue is already here (status $status): a run that was killed half-way" \
        "leaves it, and so does an install of your own. Remove it (dpkg -r diskqueue) and run the test again."
    fi

    echo "Installing it with dpkg; its dependencies must already be there"
    install_deb

    entry=/usr/share/applications/$id.desktop
    program=$(command -v "$(entry_value Exec "$entry")") || fail "Exec=$(entry_value Exec "$entry") is not on PATH"
    [ "$program" = /usr/bin/diskqueue ] || fail "Exec runs $program, not the installed /usr/bin/diskqueue"
    page=$(man -w diskqueue 2>&1) || fail "man finds no page for diskqueue: $page"
    [ "$page" = /usr/share/man/man1/diskqueue.1.gz ] || fail "man diskqueue shows $page"
    MANPAGER=cat MANWIDTH=80 LC_ALL=C.UTF-8 man diskqueue >"$work/man.txt" 2>&1 || fail "man diskqueue: $(cat "$work/man.txt")"
    grep -qE '^ *diskqueue +- +keep ' "$work/man.txt" || fail "man diskqueue shows: $(cat "$work/man.txt")"
    for case in plain accessible wayland; do
      /usr/bin/python3 "$here/desktop_e2e.py" "$program" "$entry" "$case" || fail "the installed program, $case"
    done

    remove_deb
    echo "PASS: lintian accepts the .deb; it installs, man finds its page, it runs from its desktop entry, and removes cleanly"
    ;;

  leftover)
    need_root "nothing checked"
    lock_package
    status=$(package_status)
    [ -z "$status" ] || [ "$status" = not-installed ] ||
      fail "the package diskqueue is already here (status $status); remove it (dpkg -r diskqueue)"
    build_deb
    install_deb
    echo "Installed the package as a killed run leaves it; the package test runs on that"
    rc=0
    "$0" package "$build" >"$work/package.log" 2>&1 || rc=$?
    [ $rc -eq 1 ] || fail "the package test ended with code $rc, expected 1: $(cat "$work/package.log")"
    grep -q 'FAIL: the package diskqueue is already here' "$work/package.log" ||
      fail "the package test failed for another reason: $(cat "$work/package.log")"
    [ "$(package_status)" = installed ] || fail "the package test removed a package it had not installed"
    remove_deb
    echo "PASS: a package left installed fails the package test and stays installed"
    ;;

  *)
    echo "install_test.sh: unknown mode '$mode'" >&2
    exit 2
    ;;
esac
