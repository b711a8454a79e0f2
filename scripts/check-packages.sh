#!/usr/bin/env bash
# debian/control against scripts/packages.sh, for the release this runs on: Build-Depends without
# a profile are BUILD_PACKAGES, those marked <!nocheck> are CHECK_PACKAGES and RUN_PACKAGES, and
# the package's Depends and Recommends are RUN_PACKAGES; build-essential's own packages (make,
# g++, dpkg-dev) are not named in debian/control. Prints each difference and fails on any.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
control=${1:-$here/../debian/control}
# shellcheck source=packages.sh
. "$here/packages.sh"

essential=" make g++ gcc dpkg-dev libc6-dev "
# The packages of a list, one a line, sorted, less build-essential's.
list() { for p in "$@"; do [[ "$essential" == *" $p "* ]] || echo "$p"; done | sort -u; }

# The value of field in the paragraph of debian/control that starts with head, as one line;
# comment lines left out.
field() {
  awk -v head="$1" -v name="$2" '
    /^#/ { next }
    /^$/ { in_par = 0; in_field = 0; next }
    !in_par && index($0, head) == 1 { in_par = 1 }
    in_par && /^[^ \t]/ { in_field = index($0, name ":") == 1; if (in_field) { sub("^" name ":", ""); printf "%s ", $0 }; next }
    in_par && in_field { printf "%s ", $0 }
  ' "$control"
}

# Each relation of a field, one a line, without version or architecture: "a | b" stays whole, and
# "<!nocheck>" stays after the name(s).
relations() {
  tr ',' '\n' <<<"$1" | sed -E 's/\([^)]*\)//g; s/\[[^]]*\]//g; s/[[:space:]]+/ /g; s/^ //; s/ $//' | grep -v '^$' || true
}

build_depends=$(relations "$(field Source: Build-Depends)")
status=0
compare() {  # compare WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1 differ (< scripts/packages.sh, > debian/control):"
    diff <(echo "$2") <(echo "$3") | grep '^[<>]' || true
    status=1
  fi
}

# A relation with alternatives ("a | b", one name per release) counts as the one of them that the
# group it belongs to names for the release this runs on.
chosen() {  # chosen RELATIONS PACKAGE...: the relations, each alternative replaced by its pick
  local relations=$1 alternatives p pick
  shift
  grep -v '|' <<<"$relations" || true
  while read -r alternatives; do
    [ -n "$alternatives" ] || continue
    pick=
    for p in ${alternatives//|/ }; do
      [[ " $* " == *" $p "* ]] && pick=$p
    done
    if [ -z "$pick" ]; then
      echo "FAIL: no alternative of '$alternatives' in debian/control is in its group of scripts/packages.sh" >&2
      echo "!$alternatives"
    else
      echo "$pick"
    fi
  done < <(grep '|' <<<"$relations" || true)
}
plain=$(grep -v '<' <<<"$build_depends" | grep -v '^debhelper-compat$' || true)
plain=$(chosen "$plain" "${BUILD_PACKAGES[@]}" | grep -v '^$' | sort -u)
compare "the build dependencies" "$(list "${BUILD_PACKAGES[@]}")" "$plain"
grep -q '^debhelper-compat$' <<<"$build_depends" || { echo "FAIL: no debhelper-compat in Build-Depends"; status=1; }

# A relation marked <!nocheck> has the mark after each of its alternatives.
nocheck=$(grep ' <!nocheck>$' <<<"$build_depends" | sed 's/ <!nocheck>//g' || true)
nocheck=$(chosen "$nocheck" "${CHECK_PACKAGES[@]}" "${RUN_PACKAGES[@]}" | grep -v '^$' | sort -u)
others=$(grep '<' <<<"$build_depends" | grep -v ' <!nocheck>$' || true)
[ -z "$others" ] || { echo "FAIL: Build-Depends with a profile other than <!nocheck>: $others"; status=1; }
compare "the test dependencies" "$(list "${CHECK_PACKAGES[@]}" "${RUN_PACKAGES[@]}")" "$nocheck"

run=$( (relations "$(field Package: Depends)"; relations "$(field Package: Recommends)") | grep -v '^\${' | sort -u)
compare "the run-time dependencies" "$(list "${RUN_PACKAGES[@]}")" "$run"

[ $status -ne 0 ] || echo "PASS: debian/control names the build, test and run-time packages of scripts/packages.sh"
exit $status
