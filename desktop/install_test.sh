#!/usr/bin/env bash
# The program as it is installed; nothing here installs into the system (debian/tests does that,
# in a throwaway root).
#   install_test.sh tree BUILD_DIR  `cmake --install` into a scratch prefix: the files a desktop
#                                   needs, where it looks for them, valid and naming each other,
#                                   and none of Debian's own files
#   install_test.sh deb BUILD_DIR   the .deb CPack builds: its dependencies and files (with
#                                   Debian's copyright file and changelog), its program hardened
#                                   (hardening_test.sh), and lintian --pedantic,
#                                   which must report no error, warning or pedantic tag (info and
#                                   experimental tags are shown only)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=${1:?usage: install_test.sh tree|deb BUILD_DIR}
build=$(cd "${2:?usage: install_test.sh tree|deb BUILD_DIR}" && pwd)
id=io.github.diskqueue
work=$(mktemp -d)

cleanup() { rm -rf "$work"; }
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

# The files under root/prefix, as a desktop finds them; the documents in share/doc/diskqueue are
# the names after prefix.
check_tree() {
  local root=$1 prefix=$2 doc
  shift 2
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
    "${@/#/.$prefix/share/doc/diskqueue/}" | sort)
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
  check_release "$metainfo" "$root$prefix/share/man/man1/diskqueue.1.gz"
}

# The metainfo's release and the manual page's date are debian/changelog's top entry: its
# version, its date, and its items as the release's notes.
check_release() {
  local changelog=$here/../debian/changelog version date items
  version=$(dpkg-parsechangelog -l "$changelog" -S Version)
  date=$(date -u -d "@$(dpkg-parsechangelog -l "$changelog" -S Timestamp)" +%F)
  grep -q "<release version=\"$version\" date=\"$date\">" "$1" ||
    fail "the metainfo's release is not $version of $date: $(grep '<release ' "$1")"
  items=$(dpkg-parsechangelog -l "$changelog" -S Changes | sed -n '/^ *\* /,$p' | grep -c '^ *\* ')
  [ "$(grep -c '<li>' "$1")" -eq "$items" ] ||
    fail "the metainfo's release notes do not have the $items items of the changelog entry"
  grep -qF "<li>$(dpkg-parsechangelog -l "$changelog" -S Changes | sed -n 's/^ *\* //p' | head -n 1 | sed 's/&/\&amp;/g')" "$1" ||
    fail "the metainfo's release notes do not start with the changelog's first item"
  gzip -dc "$2" | grep -q "^\.TH DISKQUEUE 1 $date \"diskqueue $version\"" ||
    fail "the manual page's .TH line does not give $date and $version: $(gzip -dc "$2" | grep '^\.TH')"
}

# Debian's checker on the .deb: fails on an error, a warning or a pedantic tag; shows info and
# experimental tags, and overridden ones, which the package has none of.
check_lintian() {
  local rc=0 tags
  lintian --pedantic --display-info --display-experimental --show-overrides --info \
    --fail-on error,warning,pedantic "$deb" >"$work/lintian.log" 2>&1 || rc=$?
  tags=$(grep -E '^[EWPIXO]: ' "$work/lintian.log" || true)
  if [ -n "$("$here/../scripts/homepage-gap.sh" "$work/lintian.log" "$work/root")" ] ||
     { [ $rc -ne 0 ] && ! grep -qE '^[EWPO]: ' <<<"$tags"; }; then
    fail "lintian --pedantic ($(lintian --version)) rejects the .deb (exit code $rc):
$(grep -v '^running with root privileges' "$work/lintian.log")"
  fi
  echo "lintian $(lintian --version | sed 's/^Lintian v//'): no error, warning or pedantic tag${tags:+; shown only:
$tags}"
}

case "$mode" in
  tree)
    DESTDIR="$work/root" cmake --install "$build" --prefix /usr/local >/dev/null
    check_tree "$work/root" /usr/local LICENSE
    diff -q "$here/../LICENSE" "$work/root/usr/local/share/doc/diskqueue/LICENSE" || fail "the installed LICENSE is not LICENSE"
    echo "PASS: cmake --install puts the program, its desktop entry, icon, metainfo, manual page and licence in place"
    ;;

  deb)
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
    check_tree "$work/root" /usr copyright changelog.gz
    check_copyright "$work/root/usr/share/doc/diskqueue/copyright"
    cmp -s "$here/../debian/copyright" "$work/root/usr/share/doc/diskqueue/copyright" ||
      fail "the package's copyright file is not debian/copyright"
    # The changelog is debian/changelog, whose top entry is this version.
    gzip -dc "$work/root/usr/share/doc/diskqueue/changelog.gz" | cmp -s - "$here/../debian/changelog" ||
      fail "the package's changelog.gz is not debian/changelog"
    changelog_version=$(gzip -dc "$work/root/usr/share/doc/diskqueue/changelog.gz" | dpkg-parsechangelog -l - -S Version)
    [ "$changelog_version" = "$(dpkg-deb -f "$deb" Version)" ] ||
      fail "the changelog's last entry is for $changelog_version, the package is $(dpkg-deb -f "$deb" Version)"
    # Stripped as dh_strip strips; lintian only notes it (an info tag) when it is not.
    readelf -SW "$work/root/usr/bin/diskqueue" >"$work/sections.txt" || fail "readelf cannot read the packaged program"
    ! grep -E ' \.(symtab|comment) ' "$work/sections.txt" || fail "the packaged program keeps the sections above"
    # In a hardened build (CMake says which in DQ_HARDENED; not the sanitizer build).
    if [ "${DQ_HARDENED:-ON}" = ON ]; then
      "$here/hardening_test.sh" "$work/root/usr/bin/diskqueue" || fail "the packaged program is not hardened"
    fi
    check_lintian
    echo "PASS: the .deb holds the program's files and Debian's, its program is hardened, and lintian accepts it"
    ;;

  *)
    echo "install_test.sh: unknown mode '$mode'" >&2
    exit 2
    ;;
esac
