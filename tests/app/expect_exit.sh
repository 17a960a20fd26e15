#!/bin/sh
# Runs the game and checks its exit status and what it wrote to standard error:
#   expect_exit.sh STATUS PATTERN [STDIN-FILE] -- COMMAND [ARG]...
# PATTERN is a fixed string that standard error must hold (empty: anything). STDIN-FILE is fed to the
# game's standard input (default /dev/null).
status=$1; pattern=$2; shift 2
input=/dev/null
if [ "$1" != "--" ]; then input=$1; shift; fi
shift
err=$(mktemp)
"$@" <"$input" >/dev/null 2>"$err"
code=$?
ok=0
if [ "$code" -ne "$status" ]; then echo "exit status $code, expected $status"; ok=1; fi
if [ -n "$pattern" ] && ! grep -qF -- "$pattern" "$err"; then echo "standard error lacks: $pattern"; ok=1; fi
if [ $ok -ne 0 ]; then echo "--- standard error:"; head -c 2000 "$err"; fi
rm -f "$err"
exit $ok
