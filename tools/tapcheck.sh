#!/usr/bin/env bash
# Checks that a receiver plug-in file is what its build promises, in its
# ELF flags and in its code:
#   - the instruction set and the float ABI it is marked with are ISA and
#     FLOAT;
#   - its code holds no floating-point instruction (a receiver without an
#     FPU would trap on it) and no floating-point support routine
#     (__muldf3, __fixunsdfsi, ... of any libgcc);
#   - built for MIPS32 (Release 1), its code holds no Release 2 instruction;
#   - it imports no compiler support routine (the receiver offers none).
#
#   tools/tapcheck.sh ISA FLOAT TAP...     ISA mips32 or mips32r2, FLOAT hard or soft
#
# Ends with status 1 and names every finding when a file fails.
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: tools/tapcheck.sh mips32|mips32r2 hard|soft TAP..." >&2; exit 2; }
isa=$1 float=$2
shift 2
case $isa in mips32) isa_name=MIPS32 ;; mips32r2) isa_name=MIPS32r2 ;; *) echo "tapcheck: unknown ISA $isa" >&2; exit 2 ;; esac
case $float in hard) float_re='^Hard float' ;; soft) float_re='^Soft float' ;; *) echo "tapcheck: unknown float ABI $float" >&2; exit 2 ;; esac

status=0
fail() {
  echo "tapcheck: $tap: $*" >&2
  status=1
}

for tap in "$@"; do
  [ -f "$tap" ] || { fail "missing"; continue; }
  marked_isa=$(mipsel-linux-gnu-readelf -A "$tap" | awk -F': *' '$1 == "ISA" { print $2 }')
  marked_float=$(mipsel-linux-gnu-readelf -A "$tap" | awk -F': *' '$1 == "FP ABI" { print $2 }')
  flags=$(mipsel-linux-gnu-readelf -h "$tap" | awk -F': *' '$1 ~ /Flags/ { print $2 }')
  [ "$marked_isa" = "$isa_name" ] || fail "marked ${marked_isa:-with no ISA}, not $isa_name"
  case ", $flags," in *", $isa,"*) ;; *) fail "ELF flags \"$flags\" do not name $isa" ;; esac
  [[ $marked_float =~ $float_re ]] || fail "float ABI \"$marked_float\", not $float"

  # Instructions as "mnemonic<TAB>operands".
  code=$(mipsel-linux-gnu-objdump -d --no-show-raw-insn "$tap" | awk -F'\t' 'NF >= 2 && $1 ~ /^ *[0-9a-f]+:$/ { print $2 "\t" $3 }')
  fpu=$(printf '%s\n' "$code" | awk -F'\t' '$2 ~ /\$f[0-9]/ || $1 ~ /^(bc1[ft]l?|bc1(eq|ne)z|cfc1|ctc1|c\.[a-z]+\.[sdw])$/' | sort | uniq -c)
  [ -z "$fpu" ] || fail "floating-point instructions:"$'\n'"$fpu"
  if [ "$isa" = mips32 ]; then
    r2=$(printf '%s\n' "$code" | awk -F'\t' '$1 ~ /^(seb|seh|wsbh|ext|ins|rotr|rotrv|di|ei|rdhwr|synci|mfhc1|mthc1|jalr\.hb|jr\.hb|ehb|rdpgpr|wrpgpr)$/ { print $1 }' | sort | uniq -c)
    [ -z "$r2" ] || fail "MIPS32r2 instructions in a MIPS32 file:"$'\n'"$r2"
  fi

  # Every symbol, defined or imported: the float routines are named
  # __<op><mode>f<n>, such as __muldf3, __floatunsidf, __fixunsdfsi.
  symbols=$(mipsel-linux-gnu-nm -a "$tap" 2>/dev/null; mipsel-linux-gnu-nm -D "$tap")
  soft=$(printf '%s\n' "$symbols" | awk '$NF ~ /^__[a-z0-9]*[sdtx]f[0-9a-z]*$/ { print $NF }' | sort -u)
  [ -z "$soft" ] || fail "floating-point support routines:"$'\n'"$soft"
  support=$(mipsel-linux-gnu-nm -D --undefined-only "$tap" | awk '$NF ~ /^__/ && $NF != "__errno_location" { print $NF }')
  [ -z "$support" ] || fail "imports compiler support routines the receiver does not offer:"$'\n'"$support"
done
exit $status
