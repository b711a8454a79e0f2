#!/usr/bin/env bash
# The program is hardened as hardening-check (devscripts) judges it, read from the ELF file itself
# with readelf: a position-independent executable, read-only relocations bound at start-up, the
# stack protector and glibc's fortified calls in use.
# Usage: desktop/hardening_test.sh PROGRAM
set -euo pipefail
program=${1:?usage: hardening_test.sh PROGRAM}
fail() { echo "FAIL: $program: $*" >&2; exit 1; }
headers=$(readelf -hldW "$program") || fail "readelf cannot read it"
symbols=$(readelf --dyn-syms -W "$program")
grep -qE '^ +Type: +DYN ' <<<"$headers" && grep -qE '\(FLAGS_1\).*\bPIE\b' <<<"$headers" ||
  fail "not a position-independent executable"
grep -qE '^ +GNU_RELRO ' <<<"$headers" || fail "no read-only relocations (-Wl,-z,relro)"
grep -qE '\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b' <<<"$headers" || fail "no immediate binding (-Wl,-z,now)"
grep -qE ' UND __stack_chk_fail(@|$)' <<<"$symbols" || fail "no stack protector (-fstack-protector-strong)"
grep -qE ' UND __[a-z0-9_]+_chk(@|$)' <<<"$symbols" || fail "no fortified calls (-D_FORTIFY_SOURCE=2)"
echo "PASS: $program is PIE, has RELRO with immediate binding, the stack protector and fortified calls"
