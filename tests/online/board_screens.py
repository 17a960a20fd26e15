#!/usr/bin/env python3
"""Two players on one machine, one games server: each sees the other on the game's board screens.

    board_screens.py RINGGUARD RINGGUARD_SERVER [KEEP_LOADED] [--screenshots DIR]

Each player first plays a game of their own (the built-in player, a data directory each), then opens
the settings through the game's buttons, types a display name into the name screen (the script's text
verb, as typed text arrives) and opens the leaderboard: it must show both names in the order of their
scores, the player's own row highlighted with its rank, and the achievements screen the share of
players of each. With --screenshots the runs are offscreen at 1080x1920 and leave both board screens
and the achievements screen in DIR (scripts/screenshots keeps them in docs/online/).
"""
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import online_play  # noqa: E402  (the server, the paced game and its helpers)
from online_play import Server, Game, after_a_loss, fail, games, settled  # noqa: E402


class Screens:
    """A game without the built-in player, driven through the settings' buttons, keys and typed text."""

    def __init__(self, exe, data, url, log, shots=None):
        self.shots = shots
        mode = ["--offscreen", "--size", "1080x1920"] if shots else ["--headless"]
        self.proc = subprocess.Popen(
            [exe, *mode, "--scene", "Game", "--seed", "3", "--script", "-", "--games-server", url,
             "--data-dir", data],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(log, "w"), text=True,
            env=online_play.GAME_ENV)
        self.time = 0.0
        self.state = None

    def send(self, line, after=0.2):
        """One script line at the next step of game time, then a dump."""
        self.time += after
        if line == "dump":
            self.proc.stdin.write(f"{self.time:.2f} dump\n")
        else:
            self.proc.stdin.write(f"{self.time:.2f} {line}\n{self.time + 0.05:.2f} dump\n")
            self.time += 0.05
        self.proc.stdin.flush()
        self.state = json.loads(self.proc.stdout.readline())
        return self.state

    def until(self, what, test, wall=30):
        start = time.monotonic()
        while time.monotonic() - start < wall:
            if test(self.send("dump", 0.05)):
                return self.state
            time.sleep(0.02)
        fail(f"{what}: not within {wall} s; boards {json.dumps(self.state.get('boards'))}, "
             f"name {json.dumps(self.state.get('displayName'))}, games {json.dumps(self.state.get('games'))}")

    def start(self):
        """Signed in, on the menu (the first-launch instructions closed)."""
        self.until("signed in", lambda s: s["games"]["signedIn"])
        if self.state["active"].get("panelInstrution"):
            self.send("button btnCloseInstruction")

    def shot(self, name):
        if self.shots:
            self.send(f"screenshot {os.path.join(self.shots, name)}", 0.3)

    def set_name(self, name):
        self.send("button btnSetting", 0.5)
        self.send("button btnDisplayName", 0.4)
        if not self.state["displayName"]["editing"]:
            fail(f"the name screen does not take typed text: {self.state['displayName']}")
        for _ in range(len(self.state["displayName"]["text"])):
            self.send("key backspace", 0.05)
        self.send("text " + name)
        self.send("key return")
        self.until("the name saved", lambda s: s["displayName"]["status"] in ("saved", "refused"))
        if self.state["displayName"]["status"] != "saved":
            fail(f"the server refused {name!r}: {self.state['displayName']['message']}")
        self.send("key escape")

    def board(self, players):
        self.send("button btnLeaderboard", 0.3)
        return self.until(f"the board with {players} players",
                          lambda s: s["boards"]["status"] == "shown" and len(s["boards"]["rows"]) >= players)["boards"]

    def quit(self):
        self.proc.stdin.write(f"{self.time + 0.1:.2f} quit\n")
        self.proc.stdin.close()
        if self.proc.wait(timeout=20) != 0:
            fail("the game did not end cleanly")


def check_board(board, me, bests):
    """Both players, best first, the player's own row highlighted with their rank."""
    rows = board["rows"]
    names = [r["name"] for r in rows]
    expected = sorted(bests, key=lambda n: -bests[n])
    if names != expected:
        fail(f"{me}'s board shows {names}, not {expected} in the order of {bests}: {rows}")
    mine = board["highlighted"]
    if mine is None or rows[mine]["name"] != me or not rows[mine]["mine"]:
        fail(f"{me}'s own row is not the highlighted one: {board}")
    if rows[mine]["rank"] != 1 + sum(1 for b in bests.values() if b > bests[me]):
        fail(f"{me}'s rank {rows[mine]['rank']} is not theirs among {bests}")
    if [int(r["score"]) for r in rows] != sorted(bests.values(), reverse=True):
        fail(f"{me}'s board scores {[r['score'] for r in rows]} are not the bests {bests}")


def main(argv):
    shots = None
    if "--screenshots" in argv:
        i = argv.index("--screenshots")
        shots = os.path.abspath(argv[i + 1])
        os.makedirs(shots, exist_ok=True)
        del argv[i:i + 2]
    if len(argv) not in (3, 4):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    exe, server_exe = argv[1], argv[2]
    if len(argv) == 4 and argv[3]:
        online_play.GAME_ENV["LD_PRELOAD"] = argv[3]
        online_play.GAME_ENV["ASAN_OPTIONS"] = ":".join(
            filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    with tempfile.TemporaryDirectory(prefix="rg-boards-") as tmp:
        server = Server(server_exe, os.path.join(tmp, "server"))
        url = f"http://127.0.0.1:{server.port}"
        bests = {}
        players = (("Ann", 5), ("Bob", 7))
        for name, seed in players:
            game = Game(exe, os.path.join(tmp, name), url, seed, os.path.join(tmp, name + ".log"))
            game.until("signed in", lambda s: games(s)["signedIn"])
            bests[name] = after_a_loss(game)
            game.until("the best sent", settled)
            game.quit()
        if bests["Ann"] == bests["Bob"]:
            fail(f"both games ended on {bests['Ann']}: pick other seeds")

        for name, _ in players:
            screens = Screens(exe, os.path.join(tmp, name), url, os.path.join(tmp, name + "-screens.log"), shots)
            screens.start()
            screens.set_name(name)
            screens.send("key escape")  # the settings
            screens.send("button btnSetting", 0.5)
            board = screens.board(1 if name == "Ann" else 2)
            if name == "Bob":
                check_board(board, name, bests)
                screens.shot("leaderboard-bob.png")
            screens.quit()

        # Ann again, with Bob's name on the server now: she sees him, and her own row lit.
        ann = Screens(exe, os.path.join(tmp, "Ann"), url, os.path.join(tmp, "Ann-again.log"), shots)
        ann.start()
        ann.send("button btnSetting", 0.5)
        check_board(ann.board(2), "Ann", bests)
        ann.shot("leaderboard-ann.png")
        ann.send("key escape")
        ann.send("button btnAchievements", 0.3)
        achievements = ann.until("the achievements", lambda s: s["achievements"]["status"] != "loading")["achievements"]
        if achievements["status"] != "shown" or len(achievements["rows"]) != 7:
            fail(f"the achievements screen: {achievements}")
        if any(not r["share"] for r in achievements["rows"]):
            fail(f"an achievement without the share of players: {achievements['rows']}")
        ann.shot("achievements-ann.png")
        ann.quit()
        server.stop()
    print("ok: board screens")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
