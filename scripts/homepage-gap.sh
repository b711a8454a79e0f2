#!/usr/bin/env bash
# Usage: scripts/homepage-gap.sh LINTIAN_LOG TREE
# Prints the E/W/P/O lines of a lintian log that the packages' checks must refuse, leaving out one
# known gap: AppStream 1.0 (Debian 13) warns that the metainfo names no homepage, which lintian
# reports as appstream-metadata-validation-failed. The project has no home yet, and an address
# that leads nowhere would be worse than none. That line is left out only while
# `appstreamcli validate-tree` of TREE (the package's files) reports url-homepage-missing and no
# other warning or error; anything else in the metainfo still fails.
set -euo pipefail
log=$1 tree=$2
refused=$(grep -E '^[EWPO]: ' "$log" || true)
gap='^W: diskqueue: appstream-metadata-validation-failed '
if grep -qE "$gap" <<<"$refused"; then
  issues=$(appstreamcli validate-tree --no-net "$tree" 2>&1 | grep -E '^ *[EW]: ' | sed 's/^ *//' || true)
  if [ "$(sed -E 's/^W: [^ ]+:~: //' <<<"$issues")" = url-homepage-missing ]; then
    refused=$(grep -vE "$gap" <<<"$refused" || true)
  fi
fi
[ -z "$refused" ] || printf '%s\n' "$refused"
