#!/usr/bin/env bash
# Disassembles the .text of the built Vindrel.gau and fails on any instruction
# that a processor of the simulator's day may lack (SSE and later, MMX, and the
# integer extensions that came with them), and on any x87 instruction outside
# the exact ones (loads, stores, compares, exchanges, sign and control-word
# moves): those are the ones whose result the control word rounds, and the
# module's arithmetic is done in integers so that none is needed.
set -u
dll=$1
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
command -v "$objdump" >/dev/null || { echo "FAIL: $objdump not found (run tools/setup.sh)"; exit 1; }
[ -f "$dll" ] || { echo "FAIL: no $dll"; exit 1; }
listing=$("$objdump" -d --no-show-raw-insn -j .text "$dll") || { echo "FAIL: $objdump cannot disassemble $dll"; exit 1; }

# One line per instruction: address, mnemonic, operands.
instructions=$(awk -F'\t' '/^ *[0-9a-f]+:\t/ && NF >= 2 {split($2, part, " "); print $1, $2}' <<<"$listing")
count=$(wc -l <<<"$instructions")
[ "$count" -gt 1000 ] || { echo "FAIL: only $count instructions disassembled from .text"; exit 1; }

# SSE, AVX and MMX: any of their registers, or an instruction of theirs that
# works on general registers or memory only.
vector=$(grep -E '%(x|y|z)mm[0-9]|%mm[0-7]|%k[0-7]' <<<"$instructions")
later=$(awk '{m = $2} m ~ /^(movnti|popcnt|lzcnt|tzcnt|crc32|movbe|andn|bextr|blsi|blsr|blsmsk|bzhi|pdep|pext|rorx|sarx|shlx|shrx|adcx|adox|mulx|prefetch.*|[lsm]fence|clflush.*|ldmxcsr|stmxcsr|fxsave|fxrstor|xsave.*|xrstor.*|emms|femms|fisttp.*|rdrand|rdseed)$/' <<<"$instructions")

# The x87 instructions whose result does not depend on the control word:
# loads, stores, compares, exchanges, signs and control-word moves. Two kinds
# of them round all the same, and pass only where they cannot: a conversion to
# an integer (fist) only between the fldcw pair by which the compiler sets
# truncation for it, and a store to a float (fsts) only of a value last loaded
# as a float or a constant, copies of it aside. A 64-bit integer load (fildll)
# is exact, and the module's (the DME receiver's picture) lie within 2^53, so
# no double store of one rounds.
x87=$(awk '$2 ~ /^f/' <<<"$instructions")
exact='^(fld|flds|fldl|fldz|fld1|fild|filds|fildl|fildll|fst|fstl|fstp|fstpl|fxch|fcom|fcoms|fcoml|fcomp|fcomps|fcompl|fcompp|fcomi|fcomip|fucom|fucomp|fucompp|fucomi|fucomip|ftst|fxam|fabs|fchs|fnstsw|fnstcw|fldcw|fwait|fnop|ffree)$'
rounding=$(awk -v exact="$exact" '
  function kind(m) { return m ~ /^fist/ ? "fist" : m ~ /^fsts|^fstps/ ? "fsts" : m ~ exact ? "exact" : "rounds" }
  { m = $2; k = kind(m) }
  pending != "" { if (m != "fldcw") print pending; pending = "" }
  k == "fist" && previous != "fldcw" { print; next }
  k == "fist" { pending = $0 " (no fldcw after it)" }
  k == "fsts" && last_load !~ /^(flds|fldz|fld1)$/ { print $0 " (last load: " last_load ")"; }
  k == "rounds" { print }
  m ~ /^f(i)?ld/ && m != "fldcw" && !(m == "fld" && $3 ~ /^%st/) { last_load = m }
  { previous = m }
' <<<"$x87")

failures=0
report() {
  local what=$1 found=$2
  [ -z "$found" ] && return
  echo "FAIL: $what ($(wc -l <<<"$found") instructions), the first:"
  head -5 <<<"$found" | sed 's/^/  /'
  failures=$((failures + 1))
}
report "SSE, AVX or MMX registers" "$vector"
report "instructions of SSE or a later extension" "$later"
report "x87 instructions that round by the control word" "$rounding"
[ $failures -eq 0 ] || exit 1
echo "ok: $count instructions in .text, none of SSE or later; $(wc -l <<<"$x87") x87 instructions, all exact"
