# The Debian packages the project needs, in one place, for Debian 12 (bookworm) and 13 (trixie).
# Sourced by scripts/setup.sh; each group is installed only by the scripts that need it. Each
# package is listed once, in the first group that needs it. debian/control says the same
# (Build-Depends: BUILD_PACKAGES, then CHECK_PACKAGES and RUN_PACKAGES marked <!nocheck>;
# Depends and Recommends: RUN_PACKAGES); scripts/check-packages.sh (the test
# desktop.debian_control) holds the two equal.

# Where a package differs between the releases, the one of the release this runs on. Qt's SVG
# plugins come with the library on Debian 12; from Debian 13 on it is a package of its own.
case "$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")" in
  bookworm) SVG_PLUGIN=libqt6svg6 ;;
  *) SVG_PLUGIN=qt6-svg-plugins ;;
esac

# To build the program. make and g++ (and dpkg-dev below) are build-essential, which
# debian/control does not name.
BUILD_PACKAGES=(
  cmake make g++ pkgconf  # pkgconf: pkg-config itself, which is a transitional package for it
  qt6-base-dev
)

# What the program needs when it runs: the package's Depends, then its Recommends.
RUN_PACKAGES=(
  fonts-liberation2  # the captions' font, loaded by name
  qt6-wayland  # a native Wayland client on a Wayland desktop, rather than through XWayland
  qt6-translations-l10n  # Qt's own texts (context menus, the error box's button) in the user's language
)

# What the tests of the normal build need (ctest in build/; Debian's build runs them too).
CHECK_PACKAGES=(
  libgtest-dev libgmock-dev
  valgrind  # app/memcheck/
  xvfb xdotool x11-utils
  # app/e2e_test.py: the window system's close request, and the form read over the accessibility bus
  python3-xlib python3-pyatspi gir1.2-atspi-2.0 at-spi2-core dbus-daemon dbus-bin
  dpkg-dev file desktop-file-utils appstream  # desktop/: the .deb CPack builds (dpkg-shlibdeps), the installed files' checks
  "$SVG_PLUGIN"  # desktop/Icons_test.cpp and scripts/icons.sh: the SVG icon drawn, to make and check the PNGs
  lintian man-db mandoc  # desktop/: Debian's checks of the .deb; the manual page rendered, read by man, linted
  qt6-gtk-platformtheme qt6ct  # app/theme_e2e.py: the window under GNOME's Adwaita:dark and qt6ct's darker palette
  python3-png  # app/theme_e2e.py: the pixels it measured, written as PNG files to be looked at
  openbox  # desktop/desktop_e2e.py: the window framed by a real window manager
  weston  # desktop/desktop_e2e.py: the program as a native client of a Wayland compositor
  orca  # app/orca_e2e.py: what the screen reader says of the window
)

# What ./test.sh builds besides: the benchmarks, and the sanitizer and fuzzing builds with clang.
DEV_PACKAGES=(
  libbenchmark-dev
  clang libclang-rt-dev  # libclang-rt-dev: the sanitizer runtimes of the release's clang
)

# To build the Debian package from debian/ and check it (scripts/debian-package.sh,
# scripts/reproducible.sh). The packages the tests of the
# installed package need are listed in debian/tests/control, which autopkgtest reads.
DEB_PACKAGES=(
  build-essential debhelper fakeroot lintian
  devscripts  # hardening-check
  autopkgtest
)

# To make docs/screenshot.png with scripts/screenshot.sh.
DOCS_PACKAGES=(
  xvfb xdotool x11-utils imagemagick dbus-daemon
)

# To run bench/run.sh besides the test group: start-up timings and peak memory.
BENCH_PACKAGES=(
  hyperfine time
)

# To run scripts/cross-check.sh: on this machine, what makes its throwaway roots.
CROSS_PACKAGES=(
  debootstrap
)

# Inside cross-check.sh's s390x root only (an amd64 Debian with s390x added as a foreign
# architecture, never this machine): Debian's cross compiler and emulator, and GoogleTest and Qt
# (Core is all the parts without widgets use) built for s390x.
CROSS_S390X_PACKAGES=(
  cmake make g++-s390x-linux-gnu qemu-user
  libgtest-dev:s390x qt6-base-dev:s390x
)
# The same for cross-check.sh's armhf root.
CROSS_ARMHF_PACKAGES=(
  cmake make g++-arm-linux-gnueabihf qemu-user
  libgtest-dev:armhf qt6-base-dev:armhf
)
