#!/usr/bin/env bash
# The built objects of the rules (the engine's library without its drawing, sound, UI and video, with
# Box2D's collision code inside it, and the game's library) call no transcendental of the C library,
# and hold no x87 or fused multiply-add instruction: their floating point is SSE2's, operation by
# operation, as the page's WebAssembly is.   rule_objects.sh SOURCE_DIR ARCHIVE...
set -euo pipefail
src=$1; shift
# Members made from the presentation's sources stay out.
presentation=$(cd "$src" && find engine/render engine/audio engine/video engine/ui -name '*.cpp' -printf '%f.o\n' | sort)
names='sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|sincos|exp|exp2|expm1|log|log2|log10|log1p|pow|hypot|cbrt'
status=0
checked=0
for archive in "$@"; do
  for member in $(ar t "$archive"); do
    if grep -qxF "$member" <<<"$presentation"; then continue; fi
    checked=$((checked + 1))
    dir=$(mktemp -d)
    (cd "$dir" && ar x "$archive" "$member")
    calls=$(nm --undefined-only "$dir/$member" | awk '{print $2}' | grep -E "^(__builtin_)?($names)[fl]?(@.*)?$" || true)
    if [ -n "$calls" ]; then
      echo "rule_objects: $(basename "$archive")($member) calls the C library: $(echo $calls)" >&2
      status=1
    fi
    insns=$(objdump -d --no-show-raw-insn "$dir/$member" |
            grep -E '^\s*[0-9a-f]+:\s+(f[a-z0-9]+|vfn?m(add|sub)[a-z0-9]*)(\s|$)' | head -n 3 || true)
    if [ -n "$insns" ]; then
      echo "rule_objects: $(basename "$archive")($member) has x87 or FMA instructions:" >&2
      echo "$insns" >&2
      status=1
    fi
    rm -rf "$dir"
  done
done
if [ "$checked" -lt 50 ]; then
  echo "rule_objects: only $checked objects checked: are these the rules' libraries?" >&2
  exit 1
fi
[ "$status" -eq 0 ] && echo "rule_objects: $checked objects, no C library transcendental, no x87, no FMA"
exit "$status"
