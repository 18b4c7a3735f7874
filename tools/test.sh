#!/usr/bin/env bash
# Installs what is missing, builds Kinolane and the simulated receiver, and
# runs every test: once in the plain build, once with AddressSanitizer and
# UndefinedBehaviorSanitizer, and once built for the receiver's CPU (mipsel)
# under qemu-mipsel.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
jobs=$(nproc)

# Every source in the committed format (.clang-format), before anything is
# built: a badly formatted file fails at once.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h'
else
  find assets base bench catalogue fuzz link media osd platform shell sim tests tools \
    \( -name '*.cpp' -o -name '*.h' \) -print0
fi | xargs -0 clang-format-14 --dry-run --Werror
# No macro of the plug-in and no constant of the simulator defined twice.
tools/onehome.sh

# Warnings are errors in every configuration below.  The two host builds
# carry line tables only (-g1): that is what a failure's stack trace needs,
# and it compiles in half the time of full debug information.  The
# sanitizer build is optimised at -O1, as the sanitizers advise, and keeps
# its assert()s.
suite() { # suite DIR FLAGS [CMAKE-OPTION...]
  local dir=$1 flags=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DKINOLANE_WERROR=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
    "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}
suite build "-O2 -g1 -DNDEBUG"
# The plug-in's layers and owners: every include points down its layers,
# every global that no other file reads is static, and no global is
# written from another folder than its owner's (clang's syntax tree of the
# plug-in's sources, with the fonts the build above generated).
tools/layers.sh
tools/owners.py --check
suite build-asan "-O1 -g1" -DKINOLANE_SANITIZE=ON

# The receiver: kinolane.tap alone, as the receiver preset builds it (the
# file that ships), and the plug-in alone for MIPS32 Release 1 and for the
# soft-float ABI.  Each is checked in its ELF flags and its code: the
# instruction set and float ABI it is marked with, no floating-point
# instruction or routine, no Release 2 instruction in the Release 1 file.
cmake --preset receiver -DKINOLANE_WERROR=ON >/dev/null
cmake --build --preset receiver -j "$jobs"
# The README's size table still says what the file costs.
tools/tapinfo.sh --check-readme
cmake --preset receiver -B build-receiver-r1 -DKINOLANE_MIPS_ISA=mips32 -DKINOLANE_WERROR=ON >/dev/null
cmake --build build-receiver-r1 --target kinolane -j "$jobs"
cmake --preset receiver -B build-receiver-soft -DKINOLANE_MIPS_FLOAT=soft -DKINOLANE_WERROR=ON >/dev/null
cmake --build build-receiver-soft --target kinolane -j "$jobs"
tools/tapcheck.sh mips32r2 hard build-receiver/kinolane.tap
tools/tapcheck.sh mips32 hard build-receiver-r1/kinolane.tap
tools/tapcheck.sh mips32r2 soft build-receiver-soft/kinolane.tap

# Then the simulator and the tests for mipsel under the emulator, without
# the tests qemu-user cannot run (tests/qemu-skip.txt gives the reason).
# They load the file that ships, not one of their own (KINOLANE_TAP_FILE),
# and afterwards the build-id of the file the suite loaded must be the
# shipped file's.  The plain build above is the other side of the
# two-machine comparison.  Release: the suite built without debug
# information, which only slows the cross build.
shipped="$PWD/build-receiver/kinolane.tap"
cmake -S . -B build-mipsel -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mipsel-linux-gnu.cmake" \
  -DKINOLANE_MIPSEL_SYSROOT="$PWD/build-mipsel-sysroot" -DKINOLANE_HOST_BUILD="$PWD/build" \
  -DKINOLANE_TAP_FILE="$shipped" -DKINOLANE_WERROR=ON >/dev/null
cmake --build build-mipsel -j "$jobs"
skip=$(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' -e 's/\./\\./g' -e 's/^\(.*\)\*$/^\1/' -e '/^\^/!s/.*/^&$/' \
  tests/qemu-skip.txt |
  paste -sd '|')
ctest --test-dir build-mipsel -j "$jobs" --output-on-failure -E "$skip"
build_id() { build/kinolane-sim --tap-info "$1" | awk '$1 == "build" && $2 == "id:" { print $3 }'; }
tested=$(build_id build-mipsel/kinolane.tap)
built=$(build_id "$shipped")
if [ -z "$built" ] || [ "$tested" != "$built" ]; then
  echo "test: the mipsel suite loaded the build-id '$tested', the receiver file is '$built'" >&2
  exit 1
fi
echo "test: the mipsel suite ran the receiver file, build-id $built"

# Every fuzz target for 30 seconds, all at once, and one virtual hour of the
# soak with a fixed seed in the sanitizer build.
tools/fuzz.sh 30
tools/soak.sh 1 1
