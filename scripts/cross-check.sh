#!/usr/bin/env bash
# Builds and tests the project for another machine architecture, in a throwaway Debian 12 root,
# so that this machine's packages stay as they are.
#
# Usage, as root:  scripts/cross-check.sh i386|s390x|armhf ...
#   i386   32-bit: the whole suite that needs no root, as ./test.sh runs it (the normal and the
#          AddressSanitizer build, then the fuzzers), in an i386 root with Debian's i386 packages,
#          run natively (an amd64 kernel runs i386 programs) by a user without root.
#   s390x  64-bit big-endian: the parts without widgets (-DDQ_WIDGETS=OFF: the queue, the
#          conversions, the record's text fields), built by Debian's cross compiler in an amd64 root
#          that has s390x as a second architecture, their tests run under qemu-user.
#   armhf  32-bit ARM, the same way as s390x.
#   DQ_FUZZ_SECONDS  how long each fuzzer runs in the i386 root (default 10).
#
# Kept between runs, under /var/tmp/diskqueue-cross: the debootstrap'd base of each root
# (base-i386, base-amd64), the downloaded .deb files (debs-ARCH) and the whole output of the last
# run (ARCH.log). The root runs in a mount and PID namespace of its own: its /proc, /sys, /dev and
# /dev/pts are mounted there only, and nothing started inside outlives the run.
set -uo pipefail

state=/var/tmp/diskqueue-cross
suite=bookworm
self=$(readlink -f "$0")
proj=$(cd "$(dirname "$self")/.." && pwd)

usage() { sed -n '5,13p' "$self" | sed 's/^# \{0,1\}//' >&2; exit 2; }

# ---- Inside the namespaces --------------------------------------------------------------------
inside() {
  root=$1 arch=$2 log=$3 debs=$4
  mounted=()
  say() { echo "[$arch] $*"; echo "== $*" >>"$log"; }
  unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
      umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || echo "[$arch] could not unmount ${mounted[i]}" >&2
    done
    mounted=()
  }
  finish() { trap '' INT TERM HUP; kill -KILL -1 2>/dev/null; unmount_all; }
  trap finish EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
  bind() {  # bind SOURCE TARGET-IN-ROOT; proc and tmpfs are mounted fresh
    local target=$root$2
    mkdir -p "$target"
    if [ "$1" = proc ] || [ "$1" = tmpfs ]; then mount -t "$1" "$1" "$target"
    else mount --bind "$1" "$target"; fi || { echo "[$arch] cannot mount $1 on $target" >&2; exit 1; }
    mounted+=("$target")
  }
  bind proc /proc
  bind /sys /sys
  bind /dev /dev
  bind /dev/pts /dev/pts
  bind tmpfs /dev/shm
  bind "$debs" /var/cache/apt/archives

  # in_root USER COMMAND: runs COMMAND in /src of the root as USER (root or builder).
  in_root() {
    local home=/root
    [ "$1" = root ] || home=/home/$1
    env --default-signal chroot --userspec="$1:$1" "$root" /usr/bin/env -i \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=$home LANG=C.UTF-8 \
      DEBIAN_FRONTEND=noninteractive DQ_FUZZ_SECONDS="${DQ_FUZZ_SECONDS:-10}" \
      /bin/bash -c "cd /src && $2" </dev/null >>"$log" 2>&1
  }
  step() {  # step WHAT USER COMMAND
    local start=$SECONDS
    say "$1"
    if in_root "$2" "$3"; then
      say "$1: done in $((SECONDS - start)) s"
    else
      echo "[$arch] FAILED: $1 (after $((SECONDS - start)) s). Its last lines:" >&2
      tail -n 30 "$log" | sed 's/^/    /' >&2
      echo "[$arch] the whole output: $log" >&2
      exit 1
    fi
  }

  case "$arch" in
    i386)
      step "packages of the run and test groups (i386)" root 'scripts/setup.sh run test'
      step "a user without root" root 'useradd --create-home builder && chown -R builder:builder /src'
      step "./test.sh as that user (fuzzers ${DQ_FUZZ_SECONDS:-10} s each)" builder './test.sh'
      ;;
    s390x|armhf)
      local triplet=s390x-linux-gnu processor=s390x qemu=qemu-s390x
      [ "$arch" = armhf ] && triplet=arm-linux-gnueabihf processor=arm qemu=qemu-arm
      step "$arch as a second architecture; the cross-$arch packages" root \
        "dpkg --add-architecture $arch && apt-get update -q && scripts/setup.sh cross-$arch"
      step "the parts without widgets, cross-compiled for $arch" root \
        "cmake -S . -B build-$arch -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDQ_WERROR=ON -DDQ_WIDGETS=OFF \
           -DDQ_BENCH=OFF -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=$processor \
           -DCMAKE_CXX_COMPILER=$triplet-g++ -DCMAKE_CROSSCOMPILING_EMULATOR=$qemu &&
         cmake --build build-$arch -j\$(nproc) &&
         $triplet-readelf -h build-$arch/queue/queue_test | grep -E 'Class|Data|Machine'"
      step "their tests under $(chroot "$root" $qemu --version | head -n 1)" root \
        "ctest --test-dir build-$arch --output-on-failure -j\$(nproc) --timeout 600"
      ;;
  esac
}

if [ "${1:-}" = --inside ]; then
  shift
  inside "$@"
  exit
fi

# ---- On the machine ---------------------------------------------------------------------------
arches=()
for arg in "$@"; do
  case "$arg" in
    i386|s390x|armhf) arches+=("$arg") ;;
    -h|--help) usage ;;
    *) echo "cross-check.sh: unknown architecture '$arg' (i386, s390x or armhf)" >&2; exit 2 ;;
  esac
done
[ ${#arches[@]} -gt 0 ] || usage
[ "$(id -u)" -eq 0 ] || { echo "cross-check.sh: needs root (debootstrap, chroot and mounts)" >&2; exit 2; }
"$proj/scripts/setup.sh" cross || exit 1
mkdir -p "$state/runs"

remove_root() {
  # Never delete through a mount that is still there: that would reach the machine's /dev or /sys.
  if grep -q " $1/" /proc/mounts; then
    echo "cross-check.sh: $1 still has mounts (see /proc/mounts); not deleting it" >&2
    return 1
  fi
  rm -rf --one-file-system "$1"
}

copy_project() {  # the project's files, committed and not, without build folders
  mkdir -p "$1"
  (cd "$proj" && git ls-files -co --exclude-standard -z | grep -zvE '^build[^/]*/' |
    tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -C "$1" -xf -
}

one_arch() {
  arch=$1 log=$state/$1.log root="" ns="" base_arch=$1 start=$SECONDS  # globals: the exit trap needs them
  [ "$arch" = i386 ] || base_arch=amd64  # a cross build runs on this machine's own architecture
  local base=$state/base-$base_arch
  exec 9>"$state/$base_arch.lock"
  flock -n 9 || { echo "[$arch] waiting for another run in a $base_arch root to end"; flock 9; }
  : >"$log"
  cleanup() {
    trap '' INT TERM HUP
    if [ -n "$ns" ] && kill -0 "$ns" 2>/dev/null; then kill -TERM "$ns"; wait "$ns" 2>/dev/null; fi
    [ -z "$root" ] || remove_root "$root"
  }
  trap cleanup EXIT
  trap 'exit 143' TERM
  local old
  for old in "$state/runs/$arch".*; do
    [ -d "$old" ] && { remove_root "$old" || return 1; }
  done
  if [ ! -x "$base/bin/bash" ]; then
    echo "[$arch] making a minimal $base_arch root with debootstrap (once)"
    rm -rf --one-file-system "$base.new"
    local mirror
    mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null)
    [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
    debootstrap --variant=minbase --arch="$base_arch" "$suite" "$base.new" "$mirror" >>"$log" 2>&1 ||
      { tail -n 5 "$log" >&2; echo "[$arch] debootstrap failed; the whole output: $log" >&2; return 1; }
    mv "$base.new" "$base"
  fi
  mkdir -p "$state/debs-$arch/partial"
  root=$(mktemp -d "$state/runs/$arch.XXXXXX")
  cp -a "$base/." "$root/" || return 1
  copy_project "$root/src" || return 1
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  env --default-signal unshare --mount --propagation private --pid --fork --kill-child -- \
    "$self" --inside "$root" "$arch" "$log" "$state/debs-$arch" &
  ns=$!
  wait "$ns"
  local rc=$?
  ns=
  if [ $rc -eq 0 ]; then
    grep -E '^[0-9]+% tests passed|^The following tests|Not Run|Skipped' "$log" | sed "s/^/[$arch] /"
    echo "[$arch] passed in $((SECONDS - start)) s; the whole output: $log"
  fi
  return $rc
}

status=0
for arch in "${arches[@]}"; do
  (one_arch "$arch") || status=1
done
exit $status
