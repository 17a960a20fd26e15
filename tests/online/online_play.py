#!/usr/bin/env python3
"""The real game, headless, against a real ringguard-server on 127.0.0.1.

    online_play.py CASE RINGGUARD RINGGUARD_SERVER [KEEP_LOADED]

KEEP_LOADED (sanitized builds): the library that keeps run-time loaded libraries (libcurl) mapped
until the leak report, preloaded into every game.

Each game reads its script from standard input, one "T dump" line at a time, so the test paces game
time against the wall clock and reads the state object after every step; the server's own API says
what arrived. Every case exits 0 when it holds, 1 with the reason when it does not.
"""
import http.server
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

BOARD = "rg.leaderboard.easy"
GAME_ENV = dict(os.environ)


def fail(why):
    print("FAIL: " + why, file=sys.stderr)
    sys.exit(1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def api(port, path, method="GET", body=None, token=None):
    request = urllib.request.Request(f"http://127.0.0.1:{port}{path}", method=method,
                                     data=None if body is None else json.dumps(body).encode())
    if token:
        request.add_header("Authorization", "Bearer " + token)
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status, json.loads(answer.read() or b"null")
    except urllib.error.HTTPError as e:
        return e.code, json.loads(e.read() or b"null")


class Server:
    def __init__(self, exe, data, port=0, env=None):
        self.exe, self.data, self.env = exe, data, env
        self.start(port)

    def start(self, port):
        environment = dict(os.environ, **(self.env or {}))
        self.proc = subprocess.Popen([self.exe, "--listen", f"127.0.0.1:{port}", "--data-dir", self.data],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=environment)
        line = self.proc.stdout.readline()
        if "listening on http://127.0.0.1:" not in line:
            fail("the server did not start: " + line)
        self.port = int(line.split("127.0.0.1:")[1].split()[0])

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        self.proc.wait(timeout=20)

    def board(self):
        status, body = api(self.port, f"/v1/leaderboards/{BOARD}?limit=100")
        if status != 200:
            fail(f"the board answered {status}")
        return body


class Game:
    """One headless game whose time advances only as the test writes script lines."""

    def __init__(self, exe, data, url, seed, log):
        self.log_path = log
        self.proc = subprocess.Popen(
            [exe, "--headless", "--autoplay", "--seed", str(seed), "--script", "-", "--games-server", url,
             "--data-dir", data],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(log, "w"), text=True, env=GAME_ENV)
        self.time = 0.0
        self.state = None
        self.wall = 0.0

    def step(self, seconds=0.1):
        self.time += seconds
        self.proc.stdin.write(f"{self.time:.2f} dump\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            fail(f"the game ended at {self.time:.1f} s; its log: {self.log()[-2000:]}")
        self.state = json.loads(line)
        return self.state

    def until(self, what, test, wall=30, pace=0.01):
        """Plays on until test(state) holds, within `wall` seconds of the clock."""
        start = time.monotonic()
        while time.monotonic() - start < wall:
            if test(self.step()):
                return self.state
            time.sleep(pace)
        fail(f"{what}: not within {wall} s; the last state: {json.dumps(self.state.get('games'))}, "
             f"state {self.state.get('state')}, highScore {self.state.get('highScore')}")

    def quit(self):
        self.proc.stdin.write(f"{self.time + 0.1:.2f} quit\n")
        self.proc.stdin.close()
        code = self.proc.wait(timeout=20)
        if code != 0:
            fail(f"the game exited with {code}: {self.log()[-2000:]}")

    def kill(self):
        self.proc.kill()
        self.proc.wait()

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def server_lines(self):
        return [line for line in self.log().splitlines() if "Games server:" in line]


def games(state):
    return state["games"]


def settled(state):
    """Signed in, nothing waiting, no error."""
    g = games(state)
    return g["signedIn"] and g["pending"] == 0 and g["lastError"] == ""


def after_a_loss(game, above=0):
    """Plays until a game was lost with a best above `above`, and a second on, so that the best was
    handed to the games service (its answer comes at a later frame)."""
    game.until("a lost game with a best", lambda s: s["state"] == "Over" and s["highScore"] > above, wall=60)
    best, lost = game.state["highScore"], game.state["time"]
    game.until("a second after the loss", lambda s: s["time"] > lost + 1)
    return best


def entry_of(board, player_id):
    return next((e for e in board["entries"] if str(e["id"]) == str(player_id)), None)


def case_two_players(exe, server_exe, tmp):
    server = Server(server_exe, os.path.join(tmp, "server"))
    url = f"http://127.0.0.1:{server.port}"
    bests = {}
    for seed, name in ((11, "one"), (23, "two")):
        game = Game(exe, os.path.join(tmp, name), url, seed, os.path.join(tmp, name + ".log"))
        game.until("signed in", lambda s: games(s)["signedIn"])
        best = after_a_loss(game)
        game.until("the best sent", settled)
        bests[name] = best
        game.quit()
    board = server.board()
    if board["players"] != 2:
        fail(f"the board has {board['players']} players, not 2: {board}")
    scores = [e["score"] for e in board["entries"]]
    if sorted(scores, reverse=True) != scores or sorted(scores) != sorted(bests.values()):
        fail(f"the board's scores {scores} are not the games' bests {bests} in order")
    # The first player, back: the sync at sign-in loads its standing among both.
    first = Game(exe, os.path.join(tmp, "one"), url, 5, os.path.join(tmp, "one-again.log"))
    first.until("signed in again", lambda s: games(s)["signedIn"])
    first.until("the board loaded", lambda s: "of 2 players" in first.log())
    rank = 1 + sum(1 for s in scores if s > bests["one"])
    if f"PlayerScore Rank: {rank}, Value: {bests['one']}" not in first.log():
        fail(f"the game did not see its rank {rank} of 2: {first.log()[-3000:]}")
    first.quit()
    server.stop()


def case_server_stopped(exe, server_exe, tmp):
    server = Server(server_exe, os.path.join(tmp, "server"))
    port = server.port
    game = Game(exe, os.path.join(tmp, "game"), f"http://127.0.0.1:{port}", 11, os.path.join(tmp, "game.log"))
    game.until("signed in", lambda s: games(s)["signedIn"] and games(s)["pending"] == 0)
    server.stop()
    frame = game.state["frame"]
    best = after_a_loss(game)
    game.until("the best waiting, the error said", lambda s: games(s)["pending"] >= 1 and games(s)["lastError"])
    game.until("play going on", lambda s: s["frame"] > frame + 600 and s["state"] in ("Running", "Armed", "Countdown", "Over"))
    lines = game.server_lines()
    if len(lines) != 1:
        fail(f"{len(lines)} log lines about the server away, not one: {lines}")
    server.start(port)
    state = game.until("the best delivered", settled, wall=90)
    board = server.board()
    if not board["entries"] or board["entries"][0]["score"] < best:
        fail(f"the best {best} did not arrive: {board}")
    if board["entries"][0]["score"] > state["highScore"]:
        fail(f"the board holds more than the game's best {state['highScore']}: {board}")
    game.quit()
    server.stop()


def case_killed_game(exe, server_exe, tmp):
    """Games killed with SIGKILL at random moments while the server is away (RG_KILL_ROUNDS of them, 6 by
    default; scripts/fuzz runs many more), each restart on the same directory; then the server comes
    and the highest best any of them queued is delivered by the next game."""
    import random
    port = free_port()  # nothing listens there until the games were killed
    url = f"http://127.0.0.1:{port}"
    data = os.path.join(tmp, "game")
    rounds = int(os.environ.get("RG_KILL_ROUNDS", "6"))
    rng = random.Random(20270104)
    best = 0
    for round in range(rounds):
        game = Game(exe, data, url, round, os.path.join(tmp, f"round{round}.log"))
        if round % 3 == 0:
            # Played to a queued best, then killed at once: the best must be in the queue's file.
            best = max(best, after_a_loss(game))
            game.until("the best waiting", lambda s: games(s)["pending"] >= 1)
        else:
            # Killed at a random moment: while the stores open, in play, or while a best is queued.
            deadline = time.monotonic() + rng.random() * 0.5
            while time.monotonic() < deadline:
                state = game.step()
                if state["state"] == "Over":
                    best = max(best, state["highScore"])
        game.kill()
    if rounds > 1 and not os.path.exists(os.path.join(data, "online.sqlite")):
        fail("the killed games left no queue")
    server = Server(server_exe, os.path.join(tmp, "server"), port)
    again = Game(exe, data, url, 99, os.path.join(tmp, "again.log"))
    state = again.until("the killed games' best delivered", settled, wall=60)
    board = server.board()
    if len(board["entries"]) != 1 or board["entries"][0]["score"] < best:
        fail(f"the killed games' best {best} did not arrive: {board}")
    stored = state["prefs"].get("HighScore", 0)
    if board["entries"][0]["score"] > stored:
        fail(f"the board holds more than the game's stored best {stored}: {board}")
    again.quit()
    server.stop()


def case_token_expired(exe, server_exe, tmp):
    clock = os.path.join(tmp, "clock")
    with open(clock, "w") as f:
        f.write("2027-01-04T12:00:00Z\n")
    server = Server(server_exe, os.path.join(tmp, "server"), env={"RINGGUARD_TEST_CLOCK_FILE": clock})
    game = Game(exe, os.path.join(tmp, "game"), f"http://127.0.0.1:{server.port}", 11, os.path.join(tmp, "game.log"))
    first = after_a_loss(game)
    game.until("the first best sent", settled)
    with open(clock + ".new", "w") as f:
        f.write("2027-01-04T14:00:00Z\n")  # two hours on: the one-hour token has run out
    os.replace(clock + ".new", clock)
    after_a_loss(game, first)
    state = game.until("the better best sent", settled)
    board = server.board()
    if board["entries"][0]["score"] != state["highScore"]:
        fail(f"the board {board} does not hold the game's best {state['highScore']}")
    # The server writes a request's access line after its answer: the renewal's lines may come a
    # little after the game has seen the answers.
    deadline = time.monotonic() + 10
    while True:
        with open(os.path.join(tmp, "server", "access.log")) as f:
            log = f.read().splitlines()
        expired = [i for i, line in enumerate(log) if "\" 401 unauthorized" in line and "/v1/tokens" not in line]
        renewed = [i for i, line in enumerate(log) if "\"POST /v1/tokens\" 200" in line]
        if expired and any(i > expired[0] for i in renewed):
            break
        if time.monotonic() > deadline:
            fail("no expired token renewed in the access log:\n" + "\n".join(log[-20:]))
        time.sleep(0.1)
    if game.server_lines():
        fail(f"the renewal was not silent: {game.server_lines()}")
    game.quit()
    server.stop()


class Hostile(http.server.BaseHTTPRequestHandler):
    mode = "malformed"

    def answer(self):
        if self.mode == "slow":
            time.sleep(30)
            return
        if self.mode == "huge":
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.end_headers()
            try:
                chunk = b"[" * 65536
                for _ in range(1024):  # 64 MiB, as long as the client takes it
                    self.wfile.write(chunk)
            except OSError:
                pass
            return
        body = b'{"id": 1, "secret": "not what it should be'
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    do_GET = do_POST = do_PUT = answer

    def log_message(self, *args):
        pass


def case_hostile(exe, server_exe, tmp):
    for mode in ("malformed", "huge", "slow"):
        Hostile.mode = mode
        httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Hostile)
        httpd.daemon_threads = True
        threading.Thread(target=httpd.serve_forever, daemon=True).start()
        url = f"http://127.0.0.1:{httpd.server_address[1]}"
        game = Game(exe, os.path.join(tmp, mode), url, 11, os.path.join(tmp, mode + ".log"))
        # Game time runs on while the answer is awaited, cut off or refused.
        game.until(f"{mode}: the failure said", lambda s: games(s)["lastError"] != "", wall=20, pace=0.02)
        game.until(f"{mode}: play going on", lambda s: s["time"] > 30 and s["state"] != "None")
        lines = game.server_lines()
        if len(lines) != 1:
            fail(f"{mode}: {len(lines)} log lines about the server, not one: {lines}")
        if game.state["games"]["signedIn"]:
            fail(f"{mode}: signed in to a hostile server")
        start = time.monotonic()
        game.quit()
        if time.monotonic() - start > 5:
            fail(f"{mode}: quitting waited {time.monotonic() - start:.1f} s for the network")
        httpd.shutdown()


CASES = {
    "two_players": case_two_players,
    "server_stopped": case_server_stopped,
    "killed_game": case_killed_game,
    "token_expired": case_token_expired,
    "hostile": case_hostile,
}

if __name__ == "__main__":
    if len(sys.argv) not in (4, 5) or sys.argv[1] not in CASES:
        print(__doc__.strip() + "\ncases: " + ", ".join(CASES), file=sys.stderr)
        sys.exit(2)
    if len(sys.argv) == 5 and sys.argv[4]:
        GAME_ENV["LD_PRELOAD"] = sys.argv[4]
        GAME_ENV["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    with tempfile.TemporaryDirectory(prefix="rg-online-") as directory:
        CASES[sys.argv[1]](sys.argv[2], sys.argv[3], directory)
    print("ok: " + sys.argv[1])
