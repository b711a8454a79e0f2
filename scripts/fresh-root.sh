#!/usr/bin/env bash
# Runs the README's two commands as a new user would, on a machine where nothing is installed yet:
# in a fresh minimal Debian root per release (no compiler, no Qt, no package lists), with the
# project's files (committed and not, build folders left out) copied in as /src. First ./run.sh
# (offscreen; it must open the window and keep it up), then ./test.sh, in the same root; the second
# must reuse what the first built. Then, in a second fresh root of the release, the Debian package
# as Debian builds it: with only the build dependencies installed, dpkg-buildpackage with nocheck;
# with the test dependencies too, dpkg-buildpackage with the tests of the build; both as the user
# nobody, each linted (lintian --pedantic) and hardening-checked (scripts/debian-package.sh), their
# .deb files compared (two folders, two times, umask 022 and 002: the same bytes); then the tests of the installed
# package (debian/tests) by autopkgtest, the root itself its test bed.
#
# Usage, as root:  scripts/fresh-root.sh [--steps=run,test,deb] RELEASE...
#   RELEASE  bookworm (Debian 12) or trixie (Debian 13); several releases run at the same time, each
#            in its own roots (one after the other on machines with fewer than 8 cores).
#   --steps  the README commands and their order (run, test, or both in either order), and deb, the
#            Debian package in a root of its own (default run,test,deb).
#   DQ_FUZZ_SECONDS  how long each fuzzer runs inside the roots (default 10; ./test.sh's own is 60).
#
# Kept between runs, under /var/tmp/diskqueue-fresh-root: the debootstrap'd base of each release
# (base-RELEASE), the downloaded .deb files (debs-RELEASE, bound into the root's apt cache: packages
# are still installed from scratch) and the whole output of the last run (RELEASE.log for the README
# commands, RELEASE-deb.log for the Debian package, whose packages are left in RELEASE-deb/).
# Each root runs in a mount and PID namespace of its own: /proc, /sys, /dev and /dev/pts are
# mounted there only, unmounted at the end, and nothing started inside outlives the run.
set -uo pipefail

state=/var/tmp/diskqueue-fresh-root
shared_bases=/var/tmp/fresh-debian  # a base made by another tool, copied once if there
self=$(readlink -f "$0")
proj=$(cd "$(dirname "$self")/.." && pwd)

usage() { sed -n '14,19p' "$self" | sed 's/^# \{0,1\}//' >&2; exit 2; }

release_name() {
  case "$1" in
    bookworm) echo "Debian 12 (bookworm)" ;;
    trixie) echo "Debian 13 (trixie)" ;;
  esac
}

# ---- Inside the namespaces: mount, run the steps, stop what is left, unmount ---------------------
# Runs as PID 1 of a PID namespace of its own (unshare), in a private mount namespace, not chrooted.
inside() {
  root=$1 suite=$2 log=$3 debs=$4  # global: the exit trap needs them
  shift 4
  local steps=("$@")
  mounted=()

  say() { echo "[$suite] $*"; echo "== $*" >>"$log"; }

  others_left() {  # whether anything but this script runs in the root's PID namespace
    local d
    for d in "$root"/proc/[0-9]*; do
      [ "${d##*/}" = 1 ] || return 0
    done
    return 1
  }
  stop_all() {
    kill -TERM -1 2>/dev/null
    local i
    for i in $(seq 50); do
      others_left || break
      sleep 0.1
    done
    kill -KILL -1 2>/dev/null
  }
  unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
      umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" ||
        echo "[$suite] could not unmount ${mounted[i]}" >&2
    done
    mounted=()
  }
  finish() { trap '' INT TERM HUP; stop_all; unmount_all; }
  trap finish EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
  trap 'exit 129' HUP

  bind() {  # bind SOURCE TARGET-IN-ROOT, or mount a fresh FSTYPE when SOURCE is -t FSTYPE
    local target=$root$2
    mkdir -p "$target"
    if [ "$1" = proc ] || [ "$1" = tmpfs ]; then mount -t "$1" "$1" "$target"
    else mount --bind "$1" "$target"; fi || { echo "[$suite] cannot mount $1 on $target" >&2; exit 1; }
    mounted+=("$target")
  }
  # A procfs of this PID namespace rather than the machine's: inside, only the root's own processes.
  bind proc /proc
  bind /sys /sys
  bind /dev /dev
  bind /dev/pts /dev/pts
  bind tmpfs /dev/shm
  bind "$debs" /var/cache/apt/archives

  # Signals a background job ignores (INT, QUIT) are the default again for what runs in the root.
  in_root() {
    env --default-signal chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      HOME=/root LANG=C.UTF-8 CI=true DQ_FUZZ_SECONDS="$fuzz_seconds" /bin/bash -c "cd /src && $1" </dev/null
  }
  installed() {  # packages installed in the root, and their size in MB
    chroot "$root" dpkg-query -W -f='${db:Status-Status} ${Installed-Size}\n' |
      awk '$1 == "installed" { n++; kb += $2 } END { printf "%d packages, %d MB", n, kb / 1024 }'
  }
  # The build's objects and the program, each with its time of last change; not CMake's own checks
  # in CMakeFiles/, which it compiles again at every configure.
  built() {
    find "$root/src/build" -path "$root/src/build/CMakeFiles" -prune -o \
      \( -name '*.o' -o -path "$root/src/build/app/diskqueue" \) -type f -printf '%T@ %P\n' 2>/dev/null | sort -k2
  }
  program_pid() {  # the program's process in the root, if it runs
    local d
    for d in "$root"/proc/[0-9]*; do
      [ "$(cat "$d/comm" 2>/dev/null)" = diskqueue ] && { basename "$d"; return; }
    done
  }
  failed() {  # failed COMMAND WHY
    {
      echo "FAILED on $(release_name "$suite"): $1 $2 (after $((SECONDS - start)) s). Its last lines:"
      tail -n 30 "$log" | sed 's/^/    /'
      echo "The whole output: $log"
    } >&2
    status=1
  }

  local fuzz_seconds=${DQ_FUZZ_SECONDS:-10} status=0
  mkdir -p "$root/run/user/0" && chmod 700 "$root/run/user/0"
  say "fresh root: $(installed); $(release_name "$suite")"

  local step cmd prev='' before after rebuilt start pid prog waited why
  for step in "${steps[@]}"; do
    before=$(built)
    start=$SECONDS
    why=
    case "$step" in
      run)
        cmd=./run.sh
        say "$cmd (offscreen)"
        in_root 'QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/run/user/0 timeout 1800 ./run.sh' >>"$log" 2>&1 &
        pid=$!
        prog=
        while kill -0 "$pid" 2>/dev/null; do
          prog=$(program_pid)
          [ -n "$prog" ] && break
          sleep 1
        done
        # Up is up for a while: a start that fails at once ends within these seconds.
        waited=0
        while [ -n "$prog" ] && [ $waited -lt 5 ] && kill -0 "$prog" 2>/dev/null; do
          sleep 1
          waited=$((waited + 1))
        done
        if [ -n "$prog" ] && kill -0 "$prog" 2>/dev/null; then
          echo "== the program runs (pid $prog in the root); closing it" >>"$log"
          kill -TERM "$prog"
          wait "$pid"
        else
          wait "$pid"
          why="did not open the window and keep it open (exit code $?)"
        fi
        ;;
      test)
        cmd=./test.sh
        say "$cmd (fuzzers ${fuzz_seconds} s each)"
        in_root 'timeout 2700 ./test.sh' >>"$log" 2>&1 || why="exited with code $?"
        ;;
      deb)
        cmd="the Debian package"
        local apt='DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q --no-install-recommends'
        say "build dependencies only; dpkg-buildpackage with nocheck"
        in_root "scripts/setup.sh deb && $apt build-dep -P nocheck ./ && echo \"installed: \$(dpkg-query -W | wc -l) packages\" &&
          DEB_BUILD_OPTIONS=parallel=\$(nproc) timeout 1800 scripts/debian-package.sh --nocheck /var/tmp/deb-nocheck" \
          >>"$log" 2>&1 || why="the build with nocheck failed (exit code $?)"
        if [ -z "$why" ]; then
          say "the test dependencies too; dpkg-buildpackage with the tests"
          # Under another umask than the first build: the packages must not tell.
          in_root "$apt build-dep ./ && umask 002 && DEB_BUILD_OPTIONS=parallel=\$(nproc) timeout 2700 scripts/debian-package.sh /var/tmp/deb" \
            >>"$log" 2>&1 || why="the build with its tests failed (exit code $?)"
        fi
        if [ -z "$why" ]; then
          say "the two builds' packages"
          in_root 'cd /var/tmp/deb && for f in diskqueue*_*.deb; do
              cmp "$f" "../deb-nocheck/$f" && sha256sum "$f" || exit 1; done' >>"$log" 2>&1 ||
            why="the build with nocheck and the build with the tests made different packages"
        fi
        if [ -z "$why" ]; then
          say "autopkgtest: debian/tests on the installed package"
          in_root "timeout 1800 autopkgtest /var/tmp/deb/diskqueue_*.changes -- null" >>"$log" 2>&1 ||
            why="autopkgtest failed (exit code $?)"
        fi
        rm -rf "$state/$suite-deb"
        mkdir -p "$state/$suite-deb"
        cp "$root"/var/tmp/deb/*.* "$state/$suite-deb/" 2>/dev/null
        ;;
    esac
    if [ -n "$prev" ]; then
      after=$(built)
      # The objects and the program that were there before this step, made again by it.
      rebuilt=$(join -j 2 <(echo "$before") <(echo "$after") | awk '$2 != $3 { print "    " $1 }')
      [ -z "$rebuilt" ] || why="${why:+$why, and }rebuilt what $prev had built:
$rebuilt
"
    fi
    if [ -n "$why" ]; then
      failed "$cmd" "$why"
      say "$cmd FAILED in $((SECONDS - start)) s; root now holds $(installed)"
    else
      say "$cmd passed in $((SECONDS - start)) s; root now holds $(installed)"
    fi
    prev=$cmd
  done
  # Keep the .deb cache to what can still be downloaded.
  in_root 'apt-get autoclean -q' >>"$log" 2>&1
  return $status
}

if [ "${1:-}" = --inside ]; then
  shift
  inside "$@"
  exit
fi

# ---- On the machine: the base, a fresh root per run, the namespaces, deleting the root ------------
steps=(run test deb)
releases=()
for arg in "$@"; do
  case "$arg" in
    --steps=*)
      IFS=, read -r -a steps <<<"${arg#--steps=}"
      for s in "${steps[@]}"; do
        case "$s" in run|test|deb) ;; *) echo "fresh-root.sh: unknown step '$s' (run, test or deb)" >&2; exit 2 ;; esac
      done
      [ ${#steps[@]} -gt 0 ] || usage
      ;;
    bookworm|trixie) releases+=("$arg") ;;
    -h|--help) usage ;;
    *) echo "fresh-root.sh: unknown release or option '$arg' (bookworm or trixie)" >&2; exit 2 ;;
  esac
done
[ ${#releases[@]} -gt 0 ] || usage
[ "$(id -u)" -eq 0 ] || { echo "fresh-root.sh: needs root (debootstrap, chroot and mounts)" >&2; exit 2; }
case "${DQ_FUZZ_SECONDS:-10}" in
  ''|*[!0-9]*|0) echo "fresh-root.sh: DQ_FUZZ_SECONDS must be a whole number of seconds, not '$DQ_FUZZ_SECONDS'" >&2; exit 2 ;;
esac
for tool in chroot unshare flock; do
  command -v $tool >/dev/null || { echo "fresh-root.sh: $tool is missing (util-linux, coreutils)" >&2; exit 2; }
done
mkdir -p "$state/runs"

has_mounts() { grep -q " $1/" /proc/mounts; }
remove_root() {
  # Never delete through a mount that is still there: that would reach the machine's /dev or /sys.
  if has_mounts "$1"; then
    echo "fresh-root.sh: $1 still has mounts (see /proc/mounts); not deleting it" >&2
    return 1
  fi
  rm -rf --one-file-system "$1"
}

make_base() {  # make_base RELEASE LOG: the kept minimal root of a release
  local suite=$1 log=$2 base=$state/base-$1
  [ -x "$base/bin/bash" ] && return 0
  rm -rf --one-file-system "$base.new"
  if [ -x "$shared_bases/base-$suite/bin/bash" ]; then
    echo "[$suite] copying the minimal root in $shared_bases/base-$suite (once)"
    cp -a "$shared_bases/base-$suite" "$base.new" || return 1
  else
    echo "[$suite] making a minimal root with debootstrap (once, a few minutes)"
    local mirror
    mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null)
    [ -n "$mirror" ] || mirror=$(awk '/^deb / { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
    [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
    debootstrap --variant=minbase "$suite" "$base.new" "$mirror" >>"$log" 2>&1 ||
      { tail -n 5 "$log" >&2; echo "[$suite] debootstrap failed; the whole output: $log" >&2; return 1; }
  fi
  mv "$base.new" "$base"
}

copy_project() {  # copy_project DIR
  mkdir -p "$1"
  if git -C "$proj" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$proj" && git ls-files -co --exclude-standard -z | grep -zvE '^build[^/]*/' |
      tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -C "$1" -xf -
  else
    tar -C "$proj" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$1" -xf -
  fi
}

# One root of a release, from its lock to its root's deletion: one_release RELEASE LOG STEP...
one_release() {
  local suite=$1 log=$2
  root='' ns=''  # global: the exit trap of the subshell it runs in needs them
  shift 2
  local steps=("$@")
  exec 9>"$state/$suite.lock"
  if ! flock -n 9; then
    echo "[$suite] waiting for another run of $suite to end"
    flock 9
  fi
  : >"$log"
  cleanup() {
    trap '' INT TERM HUP
    if [ -n "$ns" ] && kill -0 "$ns" 2>/dev/null; then
      pkill -TERM -P "$ns"
      wait "$ns" 2>/dev/null
    fi
    [ -z "$root" ] || remove_root "$root"
  }
  trap cleanup EXIT
  trap 'exit 143' TERM
  # Roots left by a run that was killed outright.
  local old
  for old in "$state/runs/$suite".*; do
    [ -d "$old" ] && { remove_root "$old" || return 1; }
  done
  make_base "$suite" "$log" || return 1
  mkdir -p "$state/debs-$suite/partial"
  root=$(mktemp -d "$state/runs/$suite.XXXXXX")
  cp -a "$state/base-$suite/." "$root/" || return 1
  copy_project "$root/src" || return 1
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  env --default-signal unshare --mount --propagation private --pid --fork --kill-child -- \
    "$self" --inside "$root" "$suite" "$log" "$state/debs-$suite" "${steps[@]}" &
  ns=$!
  wait "$ns"
  local rc=$?
  ns=
  return $rc
}

# Before the releases start side by side: two apt-gets at once would fight over dpkg's lock.
need_debootstrap=false
for suite in "${releases[@]}"; do
  [ -x "$state/base-$suite/bin/bash" ] || [ -x "$shared_bases/base-$suite/bin/bash" ] || need_debootstrap=true
done
if $need_debootstrap && ! command -v debootstrap >/dev/null; then
  echo "fresh-root.sh: installing debootstrap"
  # Waits for a dpkg lock that something else on the machine holds, rather than failing at once.
  apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; }
  { apt_get install -y -q --no-install-recommends debootstrap ||
    { apt_get update -q && apt_get install -y -q --no-install-recommends debootstrap; }
  } >"$state/debootstrap-install.log" 2>&1 ||
    { tail -n 5 "$state/debootstrap-install.log" >&2; echo "fresh-root.sh: cannot install debootstrap" >&2; exit 1; }
fi

start=$SECONDS
pids=()
status=0
stop() {
  trap - INT TERM HUP
  [ ${#pids[@]} -eq 0 ] || kill -TERM "${pids[@]}" 2>/dev/null
  wait
  exit 130
}
trap stop INT TERM HUP
parallel=false
[ "$(nproc)" -ge 8 ] && parallel=true
# The README commands in one root, the Debian package in another, one after the other; each
# root is deleted as its subshell ends.
readme_steps=()
deb=false
for s in "${steps[@]}"; do
  if [ "$s" = deb ]; then deb=true; else readme_steps+=("$s"); fi
done
release() {
  local rc=0
  if [ ${#readme_steps[@]} -gt 0 ]; then
    (one_release "$1" "$state/$1.log" "${readme_steps[@]}") || rc=1
  fi
  if $deb; then
    (one_release "$1" "$state/$1-deb.log" deb) || rc=1
  fi
  return $rc
}
for suite in "${releases[@]}"; do
  release "$suite" &
  pids+=($!)
  if ! $parallel; then wait "${pids[-1]}" || status=1; fi
done
if $parallel; then
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
fi
if [ $status -eq 0 ]; then
  echo "fresh-root.sh: ${steps[*]} passed in a fresh root of ${releases[*]} ($((SECONDS - start)) s)"
else
  echo "fresh-root.sh: FAILED (the whole output of each release: $state/RELEASE.log, $state/RELEASE-deb.log)" >&2
fi
exit $status
