#!/usr/bin/env bash
# The kept best game and --replay, through the real executables:
#  - seeded autoplay keeps its best easy game; --replay plays it to the same end: every dump the two runs
#    take in the same frame reads the same, and the run says it ended as recorded;
#  - ringguard-verify (which links no SDL) accepts the file and refuses changed copies, one JSON line
#    each, in order;
#  - --replay refuses a damaged file with its reason (status 2);
#  - a damaged kept file is one warning line and replaced; a link at its name is replaced, and what it
#    pointed to stays as it was.
#
#   replay_files.sh RINGGUARD RINGGUARD_VERIFY
set -u
GAME=${1:?usage: replay_files.sh RINGGUARD RINGGUARD_VERIFY}
VERIFY=${2:?usage: replay_files.sh RINGGUARD RINGGUARD_VERIFY}
TMP=$(mktemp -d "${TMPDIR:-/tmp}/rg-replay.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# Autoplay until its first games are over: a dump every quarter second.
awk 'BEGIN { for (i = 1; i <= 1200; i++) printf "%.2f dump\n", i / 4 }' >"$TMP/dumps"
mkdir "$TMP/data"
"$GAME" --headless --autoplay --seed 11 --seconds 300 --script "$TMP/dumps" --data-dir "$TMP/data" \
  >"$TMP/recorded" 2>"$TMP/err" || fail "the recording run failed"
BEST="$TMP/data/replay-best-easy.rgr"
[ -f "$BEST" ] || { fail "no replay-best-easy.rgr kept"; exit 1; }

"$GAME" --headless --replay "$BEST" --script "$TMP/dumps" >"$TMP/replayed" 2>"$TMP/err"
status=$?
[ $status -eq 0 ] || fail "--replay ended with status $status"
grep -q "Replay ended as recorded: score" "$TMP/err" || fail "--replay did not say it ended as recorded"
python3 - "$TMP/recorded" "$TMP/replayed" <<'EOF' || fail "the replayed dumps differ from the recorded ones"
import json, sys
def frames(path):
    seen = {}
    for line in open(path):
        state = json.loads(line)
        seen.setdefault(state["frame"], state)
    return seen
recorded, replayed = frames(sys.argv[1]), frames(sys.argv[2])
common = sorted(set(recorded) & set(replayed))
bad = [f for f in common if recorded[f] != replayed[f]]
print(len(common), "frames dumped by both runs,", len(bad), "differ")
for f in bad[:3]:
    print("frame", f, [k for k in recorded[f] if recorded[f][k] != replayed[f].get(k)])
sys.exit(0 if len(common) > 100 and not bad else 1)
EOF

# The verifier links no SDL: a server's pool runs it where there is no display and no sound.
if ldd "$VERIFY" | grep -qi libSDL; then fail "ringguard-verify links SDL"; fi

# The verifier: length-prefixed replays in, one answer a line out.
python3 - "$BEST" "$TMP/stream" <<'EOF'
import struct, sys
honest = open(sys.argv[1], "rb").read()
flipped = bytearray(honest)
flipped[len(flipped) // 2] ^= 0x20
with open(sys.argv[2], "wb") as out:
    for replay in (honest, bytes(flipped), honest[:-10], honest):
        out.write(struct.pack("<I", len(replay)) + replay)
EOF
"$VERIFY" <"$TMP/stream" >"$TMP/answers" || fail "ringguard-verify failed"
python3 - "$TMP/answers" <<'EOF' || fail "ringguard-verify answered otherwise"
import json, sys
answers = [json.loads(line) for line in open(sys.argv[1])]
reasons = [a["reason"] for a in answers]
print("verifier:", reasons)
ok = reasons == ["accepted", "damaged", "truncated", "accepted"] and answers[0]["accepted"] and \
    answers[0]["score"] == answers[3]["score"] and answers[0]["score"] > 0 and not answers[1]["accepted"]
sys.exit(0 if ok else 1)
EOF

# --replay refuses a damaged file with its reason.
cp "$BEST" "$TMP/damaged.rgr"
printf '\377' | dd of="$TMP/damaged.rgr" bs=1 seek=100 conv=notrunc 2>/dev/null
"$GAME" --headless --replay "$TMP/damaged.rgr" >/dev/null 2>"$TMP/err"
status=$?
[ $status -eq 2 ] || fail "--replay of a damaged file ended with status $status"
grep -q "cannot play the replay .*damaged" "$TMP/err" || fail "--replay of a damaged file did not say why"

# A damaged kept file: one warning, and the next best game replaces it.
head -c 50 "$BEST" >"$TMP/cut"
for kind in damaged link; do
  rm -rf "$TMP/d2" && mkdir "$TMP/d2"
  printf 'not the game'"'"'s\n' >"$TMP/theirs"
  case $kind in
    damaged) cp "$TMP/cut" "$TMP/d2/replay-best-easy.rgr" ;;
    link) ln -s "$TMP/theirs" "$TMP/d2/replay-best-easy.rgr" ;;
  esac
  "$GAME" --headless --autoplay --seed 11 --seconds 300 --script "$TMP/dumps" --data-dir "$TMP/d2" >/dev/null 2>"$TMP/err" ||
    fail "$kind: the run failed"
  [ -f "$TMP/d2/replay-best-easy.rgr" ] && [ ! -L "$TMP/d2/replay-best-easy.rgr" ] ||
    fail "$kind: the kept replay was not replaced by a file"
  cmp -s "$TMP/d2/replay-best-easy.rgr" "$BEST" || fail "$kind: the kept replay is not this game's"
  grep -q "^not the game's$" "$TMP/theirs" || fail "$kind: the link's file was changed"
  warnings=$(grep -c "replay.*replaces it" "$TMP/err")
  [ "$warnings" -eq 1 ] || fail "$kind: $warnings warning lines about the kept replay"
done
exit $failed
