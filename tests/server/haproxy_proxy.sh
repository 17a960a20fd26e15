#!/usr/bin/env bash
# The haproxy configuration of docs/server-api.md, run as it stands (only its ports and the certificate's
# path put in) with a test certificate, in front of two ringguard-server processes on one PostgreSQL
# database (a private cluster, scripts/pg-cluster): players, tokens and scores over HTTP/2 and TLS,
# answered by both processes, with the client's address passed on, and haproxy's 429 past its rate.
# haproxy runs as an unprivileged process in a temporary directory (as "nobody" when run as root).
#
#   haproxy_proxy.sh SERVER_BINARY SOURCE_DIR
set -euo pipefail
server=$1
src=$2
command -v haproxy >/dev/null 2>&1 || { echo "haproxy is missing: run scripts/setup" >&2; exit 1; }

work=$(mktemp -d /tmp/ringguard-haproxy.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  "$src/scripts/pg-cluster" stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "haproxy_proxy: $*" >&2; for f in "$work"/*.log; do echo "--- $f" >&2; tail -5 "$f" >&2; done; exit 1; }
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

url=$("$src/scripts/pg-cluster" start "$work/pg" --watch $$)
one=$(free_port)
two=$(free_port)
front=$(free_port)
for port in "$one" "$two"; do
  mkdir -p "$work/$port"
  "$server" --listen "127.0.0.1:$port" --database "$url" --key-file "$work/server.key" \
    --trusted-proxy 127.0.0.1 --verifier off --data-dir "$work/$port" >"$work/server-$port.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 300); do
    curl -sf "http://127.0.0.1:$port/v1/health" >/dev/null 2>&1 && break
    sleep 0.1
  done
  curl -sf "http://127.0.0.1:$port/v1/health" >/dev/null || fail "the server on $port did not start"
done

# The test certificate, for the name the configuration serves, and its key in one PEM file.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=games.example.org \
  -addext subjectAltName=DNS:games.example.org -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
cat "$work/cert.pem" "$work/key.pem" >"$work/games.pem"
chmod 644 "$work/games.pem"
# The configuration exactly as documented, but for the ports and the certificate's path.
sed -n '/^```haproxy$/,/^```$/p' "$src/docs/server-api.md" | sed '1d;$d' |
  sed -e "s#bind :443 #bind 127.0.0.1:$front #" -e "s#/etc/haproxy/games.example.org.pem#$work/games.pem#" \
    -e "s#127.0.0.1:8081#127.0.0.1:$one#" -e "s#127.0.0.1:8082#127.0.0.1:$two#" >"$work/haproxy.cfg"
grep -q "bind 127.0.0.1:$front ssl crt $work/games.pem" "$work/haproxy.cfg" || fail "no documented haproxy block"
grep -q "server two 127.0.0.1:$two check" "$work/haproxy.cfg" || fail "the documented backends moved"
run=()
[ "$(id -u)" -ne 0 ] || run=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
"${run[@]}" haproxy -db -f "$work/haproxy.cfg" >"$work/haproxy.log" 2>&1 &
pids+=($!)

https() {  # METHOD PATH [BODY [TOKEN]]: prints the HTTP version, the status and the body
  local args=(-s --http2 --cacert "$work/cert.pem" --resolve "games.example.org:$front:127.0.0.1"
    -X "$1" -w '\n%{http_version} %{http_code}' "https://games.example.org:$front$2")
  [ -z "${3:-}" ] || args+=(-H 'Content-Type: application/json' --data "$3")
  [ -z "${4:-}" ] || args+=(-H "Authorization: Bearer $4")
  curl "${args[@]}"
}
for _ in $(seq 100); do
  https GET /v1/health 2>/dev/null | tail -1 | grep -q '^2 200$' && break
  sleep 0.1
done

ids=()
for i in $(seq 6); do
  made=$(https POST /v1/players)
  [ "$(tail -1 <<<"$made")" = "2 201" ] || fail "a new player over HTTP/2 and TLS: $made"
  id=$(sed -n 's/.*"id":\([0-9]*\).*/\1/p' <<<"$made")
  secret=$(sed -n 's/.*"secret":"\([0-9a-f]*\)".*/\1/p' <<<"$made")
  token=$(https POST /v1/tokens "{\"id\":$id,\"secret\":\"$secret\"}")
  [ "$(tail -1 <<<"$token")" = "2 200" ] || fail "a sign-in: $token"
  token=$(sed -n 's/.*"token":"\([^"]*\)".*/\1/p' <<<"$token")
  kept=$(https POST /v1/leaderboards/rg.leaderboard.easy/scores "{\"score\":$((1000 * i))}" "$token")
  [ "$(tail -1 <<<"$kept")" = "2 200" ] || fail "a submit: $kept"
  ids+=("$id")
done
# Every score is ranked, whichever process took it (the other sees it within a second).
sleep 1.2
top=$(https GET "/v1/leaderboards/rg.leaderboard.easy?limit=10" "" "$token")
[ "$(tail -1 <<<"$top")" = "2 200" ] || fail "the top: $top"
for id in "${ids[@]}"; do grep -q "\"id\":$id," <<<"$top" || fail "player $id missing from the top: $top"; done
grep -q "\"rank\":1,\"id\":${ids[5]}," <<<"$top" || fail "the best is not first: $top"

# Both processes answered.
for port in "$one" "$two"; do
  grep -q 'POST /v1/players' "$work/$port/access.log" || fail "the process on $port answered nothing"
done

# Past 200 requests a second from one address, haproxy answers 429 itself.
outs=()
for _ in $(seq 260); do outs+=(-o /dev/null); done
codes=$(curl -s --no-progress-meter -Z --parallel-max 20 --http2 --cacert "$work/cert.pem" \
  --resolve "games.example.org:$front:127.0.0.1" -w '%{http_code}\n' "${outs[@]}" \
  "https://games.example.org:$front/v1/health?[1-260]")
grep -q '^429$' <<<"$codes" || fail "no 429 past the rate: $(sort <<<"$codes" | uniq -c | tr '\n' ' ')"
echo "haproxy_proxy: HTTP/2 over TLS to two processes, ranks agreed, 429 past the rate"
