#!/usr/bin/env bash
# Proves the packages reproducible: two clones of HEAD in different folders, built one after the
# other (so at different times), the first under umask 022 and the second under umask 002, each
# making the Debian package (scripts/debian-package.sh --nocheck) and the CPack .deb (the build
# ./run.sh makes, then cpack -G DEB). Prints the hashes of both builds' packages and fails when
# any differs, with diffoscope's report of the difference where diffoscope is installed.
# Usage: scripts/reproducible.sh [WORKDIR]   (default: a scratch folder, deleted at the end)
set -euo pipefail
self=$(readlink -f "$0")
proj=$(cd "$(dirname "$self")/.." && pwd)
head=$(git -C "$proj" rev-parse HEAD)
if [ -n "${1:-}" ]; then
  work=$1
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
work=$(cd "$work" && pwd)
chmod 755 "$work"
jobs=${DQ_JOBS:-$(nproc)}

# build NAME FOLDER UMASK: a clone of HEAD in FOLDER, its packages in $work/NAME.
build() {
  local name=$1 dir=$2 mask=$3
  (
    umask "$mask"
    rm -rf "$dir" "$work/$name"
    mkdir -p "$work/$name"
    git clone -q --no-hardlinks "$proj" "$dir"
    git -C "$dir" checkout -q --detach "$head"
    echo "== $name: $dir at $(date -u +%T), umask $(umask)"
    DEB_BUILD_OPTIONS="parallel=$jobs" "$dir/scripts/debian-package.sh" --nocheck "$work/$name/debian" >"$work/$name/debian.log" 2>&1 ||
      { tail -n 30 "$work/$name/debian.log" >&2; exit 1; }
    cmake -S "$dir" -B "$dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDQ_WERROR=ON -DBUILD_TESTING=OFF >"$work/$name/cpack.log" 2>&1 &&
      cmake --build "$dir/build" -j"$jobs" >>"$work/$name/cpack.log" 2>&1 &&
      (cd "$dir/build" && cpack -G DEB -B "$work/$name/cpack") >>"$work/$name/cpack.log" 2>&1 ||
      { tail -n 30 "$work/$name/cpack.log" >&2; exit 1; }
    rm -rf "$work/$name/cpack/_CPack_Packages"
  )
}

build one "$work/one/diskqueue" 022
build two "$work/second-clone/elsewhere/diskqueue" 002

status=0
for f in debian/diskqueue_*.deb debian/diskqueue-dbgsym_*.deb cpack/diskqueue_*.deb; do
  a=$(ls "$work"/one/$f) b=$(ls "$work"/two/$f)
  ha=$(sha256sum <"$a" | cut -d' ' -f1) hb=$(sha256sum <"$b" | cut -d' ' -f1)
  if [ "$ha" = "$hb" ]; then
    echo "same    $ha  $f"
  else
    echo "DIFFER  $ha / $hb  $f"
    status=1
    if command -v diffoscope >/dev/null; then diffoscope "$a" "$b" | head -n 60 || true; fi
  fi
done
if [ $status -eq 0 ]; then
  echo "PASS: both clones' builds gave bit-identical packages ($(git -C "$proj" log -1 --format=%h "$head"))"
else
  echo "FAIL: the packages differ between the two builds" >&2
fi
exit $status
