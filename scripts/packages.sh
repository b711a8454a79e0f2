# The Debian packages the project needs, in one place.
# Sourced by scripts/setup.sh; each group is installed only by the scripts that need it.

# To build and run the program.
RUN_PACKAGES=(
  cmake make g++ pkg-config
  qt6-base-dev
  fonts-liberation2
)

# To build and run every test and benchmark.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils
)
