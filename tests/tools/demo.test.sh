#!/usr/bin/env bash
# tools/demo.sh as a new user meets it, without the slow parts: the script
# runs in a copy of the tools beside the simulator already built, with
# stand-ins on PATH for cmake and the package tools that note how they
# were called.  It checks that the demo builds the simulator and the
# plug-in only and fetches nothing for the receiver's CPU, prints only its
# own lines, starts every run from the demo disk as written (and keeps a
# changed one only with --keep), and that Ctrl-C while packages unpack
# stops it before the build, after which a second run goes through; the
# pair too prints nothing but its own lines and the addresses.
#
#   demo.test.sh SOURCE_DIR KINOLANE_SIM
set -uo pipefail
src=$1 sim=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
check() { # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $what"
  fi
}

# The copy: the three files of the demo, and the built simulator (with the
# plug-in beside it, where it finds it) as build/kinolane-sim.
clone=$work/clone
mkdir -p "$clone/tools" "$clone/build"
cp "$src/tools/demo.sh" "$src/tools/setup.sh" "$src/tools/demo.script" "$clone/tools/"
ln -s "$sim" "$clone/build/kinolane-sim"

# Stand-ins.  dpkg-query reports every package installed but those in
# $work/missing; apt-get waits for $work/release while $work/hold exists,
# deaf to Ctrl-C as apt is while dpkg unpacks; dpkg --audit reports a
# half-installed package while $work/half exists.
bin=$work/bin
mkdir -p "$bin"
calls=$work/calls
for tool in cmake npm sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$calls" >"$bin/$tool"
done
echo 'exec "$@"' >>"$bin/sudo"
cat >"$bin/dpkg-query" <<STUB
#!/bin/sh
for p; do :; done
if grep -qx "\$p" "$work/missing" 2>/dev/null; then echo "unknown ok not-installed"; else echo "install ok installed"; fi
STUB
cat >"$bin/apt-get" <<STUB
#!/bin/sh
trap '' INT
echo "apt-get \$*" >>"$calls"
if [ -e "$work/hold" ]; then
  touch "$work/unpacking"
  while [ ! -e "$work/release" ]; do sleep 0.05; done
fi
rm -f "$work/missing"
STUB
cat >"$bin/dpkg" <<STUB
#!/bin/sh
echo "dpkg \$*" >>"$calls"
[ "\$1" = --audit ] && [ -e "$work/half" ] && echo "libfoo is unpacked but not configured"
[ "\$1" = --configure ] && rm -f "$work/half"
exit 0
STUB
chmod +x "$bin"/*
export PATH="$bin:$PATH"

demo() { # demo ARGS...: runs the demo in the copy; its output in $work/out, $work/err
  : >"$calls"
  (cd "$clone" && tools/demo.sh "$@") >"$work/out" 2>"$work/err"
}
only_own_lines() { ! grep -v -e '^demo: ' -e '^setup: ' -e 'http://' "$work/out" && [ ! -s "$work/err" ]; }

# A first run on a fresh copy.
demo --no-web
check "the demo runs: $(cat "$work/err")" test -s "$clone/demo-out/03-quickstart-list.png"
check "only the demo's own lines: $(cat "$work/out" "$work/err")" only_own_lines
check "the simulator and the plug-in are built, nothing else: $(cat "$calls")" \
  grep -qx 'cmake --build build --target kinolane-sim' "$calls"
check "no other build" test "$(grep -c -e '--build' "$calls")" = 1
check "nothing fetched for the receiver's CPU" \
  sh -c "! grep -q -e mipsel -e npm '$calls' && [ ! -e '$clone/build-mipsel-sysroot' ]"
cp -r "$clone/demo-out" "$work/first"

# The user changes the disk (a folder of recordings moved away); the next
# run starts from the disk as written and shows the same screens, --keep
# keeps the change.
shot=$clone/demo-out/05-aufnahmen.png
mv "$clone/demo-disk/DataFiles/Serien" "$clone/demo-disk/Moved"
rm -f "$shot"
demo --no-web
check "the same screens again" cmp -s "$work/first/05-aufnahmen.png" "$shot"
check "the disk as written" test -d "$clone/demo-disk/DataFiles/Serien" -a ! -e "$clone/demo-disk/Moved"
mv "$clone/demo-disk/DataFiles/Serien" "$clone/demo-disk/Moved"
rm -f "$shot"
demo --no-web --keep
check "--keep keeps the changed disk: $(cat "$work/err")" test -d "$clone/demo-disk/Moved"
check "other screens on the changed disk" \
  sh -c "[ -s '$shot' ] && ! cmp -s '$work/first/05-aufnahmen.png' '$shot'"

# Ctrl-C while a package unpacks: the demo stops once apt has let go, and
# builds nothing.
echo libpng-dev >"$work/missing"
touch "$work/hold" "$work/half"
: >"$calls"
set -m
(cd "$clone" && exec tools/demo.sh --no-web) >"$work/out" 2>"$work/err" &
pid=$!
set +m
for _ in $(seq 200); do [ -e "$work/unpacking" ] && break; sleep 0.05; done
kill -INT -- "-$pid"
sleep 0.2
touch "$work/release"
wait "$pid"
status=$?
check "Ctrl-C stops the demo (status $status)" test "$status" = 130
check "and nothing is built after it: $(cat "$calls")" sh -c "! grep -q '^cmake' '$calls'"
check "the demo says so" grep -q interrupted "$work/err"

# The next run finishes the half-installed packages and goes on.
rm -f "$work/hold"
touch "$work/half"
echo libpng-dev >"$work/missing"
demo --no-web
check "a second run recovers: $(cat "$work/err")" grep -qx 'dpkg --configure -a' "$calls"
check "and builds" grep -qx 'cmake --build build --target kinolane-sim' "$calls"

# The pair: its own lines and the addresses, nothing of the receivers'
# shells; Ctrl-C ends it.  Skipped where the pair's namespaces cannot be
# made.
: >"$calls"
set -m
(cd "$clone" && PORT=0 exec tools/demo.sh --pair) >"$work/out" 2>"$work/err" &
pid=$!
set +m
for _ in $(seq 300); do
  grep -q 'one page' "$work/out" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if grep -q 'one page' "$work/out"; then
  sleep 1
  kill -INT -- "-$pid"
  wait "$pid"
  check "the pair prints its own lines and the addresses only: $(cat "$work/out" "$work/err")" \
    only_own_lines
  check "the pair's disks as written" test -d "$clone/pair-disks/A/DataFiles/Clips"
else
  kill -KILL -- "-$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  echo "SKIP: the pair does not start here: $(tail -n 1 "$work/err")"
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
