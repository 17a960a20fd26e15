"""The games server's figures for scripts/bench server (run that, not this): throughput and p50/p99
latency of new players, sign-ins, score submits, top-100 and around-me reads on SQLite, on PostgreSQL
with one server process and with two, each beside its goal, with 1,000,000 players on the board.

The server runs on two cores of its own (taskset), the load generator (bench/server/ringguard-load) on
others, PostgreSQL on the rest. Players are seeded in bulk straight into the database (a batched
transaction for SQLite, COPY for PostgreSQL), never through the server. One and two processes are run
alternately, round after round, and their ratio is the median of the pairwise ratios.

Verification: the CPU time ringguard-verify spends per minute of play (one process on one core, a
seeded autoplay game played again many times), and the rate of verified submits of that game through
the server (two verifier processes on two cores of their own) beside the rate of the same submits
unverified (--verifier off), run alternately; the games are scaled to 2-minute games by their play time."""
import argparse
import base64
import http.client
import json
import os
import random
import shutil
import socket
import sqlite3
import statistics
import subprocess
import struct
import sys
import tempfile
import threading
import time
import urllib.request

from bench import machine

PHASES = ["new-player", "sign-in", "submit", "top", "around-me"]
BOARD = "rg.leaderboard.easy"
# Goals: answers a second (at least) and p99 in ms (at most); None where the goal is the anchor's.
GOALS = {
    "new-player": "≫ 400/s (anchor: 400/s, 6 ms mean)",
    "sign-in": "≫ 900/s (anchor: 900/s, 38 ms mean)",
    "submit": "≥ 10,000/s, p99 ≤ 20 ms (SQLite, durable); ≥ 5,000/s (PostgreSQL, synchronous commit)",
    "top": "≥ 30,000/s, p99 ≤ 5 ms",
    "around-me": "≥ 30,000/s, p99 ≤ 5 ms (1,000,000 players)",
    "verify-cost": "≤ 10 ms of one core per minute of play",
    "verified-submit": "≥ 200 verified 2-minute games/s on two cores",
}
ANCHOR = {"new-player": 400.0, "sign-in": 900.0}
MIB = 1024 * 1024


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Cores:
    """Disjoint CPU sets: two for each server process, some for the load generator, the rest for
    PostgreSQL. On a machine with too few cores nothing is pinned (and the table says so)."""

    def __init__(self, servers=2, load=6):
        cpus = sorted(os.sched_getaffinity(0))
        self.pinned = len(cpus) >= 2 * servers + 4
        if not self.pinned:
            self.server = [None] * servers
            self.load = self.database = None
            return
        self.server = [cpus[2 * i:2 * i + 2] for i in range(servers)]
        rest = cpus[2 * servers:]
        n = min(load, max(2, len(rest) // 2))
        self.load, self.database = rest[:n], rest[n:]

    @staticmethod
    def taskset(cpus, argv):
        return (["taskset", "-c", ",".join(map(str, cpus))] if cpus else []) + argv


class Server:
    """One ringguard-server process, started and waited for until it answers /v1/health."""

    def __init__(self, binary, database, data_dir, key_file, cpus, verifier="off"):
        self.port = free_port()
        self.address = f"127.0.0.1:{self.port}"
        argv = [binary, "--listen", self.address, "--database", database, "--data-dir", data_dir,
                "--key-file", key_file, "--workers", "2", "--rate-per-address", "0", "--rate-per-player", "0",
                "--access-log", "off", "--verifier", verifier]
        self.log = open(os.path.join(data_dir, f"server-{self.port}.log"), "w")
        self.proc = subprocess.Popen(Cores.taskset(cpus, argv), stdout=self.log, stderr=subprocess.STDOUT)
        start = time.perf_counter()
        while True:
            if self.proc.poll() is not None:
                raise RuntimeError(f"the server exited with {self.proc.returncode}: "
                                   + open(self.log.name).read()[-500:])
            try:
                with urllib.request.urlopen(f"http://{self.address}/v1/health", timeout=1) as r:
                    if r.status == 200:
                        break
            except OSError:
                pass
            if time.perf_counter() - start > 120:
                raise RuntimeError("the server did not answer within 120 s")
            time.sleep(0.05)
        self.start_seconds = time.perf_counter() - start

    def peak_rss(self):
        """The process's peak resident set in bytes (VmHWM)."""
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
        return 0

    def entries(self):
        """The entries of the in-memory rank indexes (/metrics), the players the memory figure is for."""
        with urllib.request.urlopen(f"http://{self.address}/metrics", timeout=5) as r:
            for line in r.read().decode().splitlines():
                if line.startswith("ringguard_rank_index_keys "):
                    return int(float(line.split()[1]))
        return 0

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


def seed_rows(players, seed=1):
    """(id, secret hash, name, name key, created, score, achieved) for every seeded player: scores up to
    1,000,000, achieved over the year before 2027, names for all (the memory's worst case)."""
    rng = random.Random(seed)
    base = 1_767_225_600_000_000  # 2026-01-01T00:00:00Z in microseconds
    for i in range(1, players + 1):
        yield (i, rng.randbytes(32), f"seed{i}", f"seed{i}", base, rng.randrange(1_000_001),
               base + rng.randrange(365 * 86400) * 1_000_000)


def seed_sqlite(path, players):
    db = sqlite3.connect(path)
    db.execute("BEGIN")
    for row in seed_rows(players):
        db.execute("INSERT INTO players(id, secret_hash, name, name_key, created_us) VALUES(?,?,?,?,?)", row[:5])
        db.execute("INSERT INTO scores(board, window, period, player, score, achieved_us) VALUES(0,0,0,?,?,?)",
                   (row[0], row[5], row[6]))
    db.execute("COMMIT")
    db.close()


def seed_postgres(psql, url, players):
    def copy(sql, lines):
        proc = subprocess.Popen([psql, "-q", "-v", "ON_ERROR_STOP=1", "-d", url, "-c", sql], stdin=subprocess.PIPE)
        for chunk in lines:
            proc.stdin.write(chunk)
        proc.stdin.close()
        if proc.wait() != 0:
            raise RuntimeError(f"psql failed: {sql}")

    def chunks(make):
        out = []
        for row in seed_rows(players):
            out.append(make(row))
            if len(out) == 10000:
                yield "".join(out).encode()
                out = []
        yield "".join(out).encode()

    copy("\\copy players (id, secret_hash, name, name_key, created_us) FROM STDIN",
         chunks(lambda r: f"{r[0]}\t\\\\x{r[1].hex()}\t{r[2]}\t{r[3]}\t{r[4]}\n"))
    copy("\\copy scores (board, \"window\", period, player, score, achieved_us) FROM STDIN",
         chunks(lambda r: f"0\t0\t0\t{r[0]}\t{r[5]}\t{r[6]}\n"))
    subprocess.run([psql, "-q", "-v", "ON_ERROR_STOP=1", "-d", url, "-c",
                    f"SELECT setval(pg_get_serial_sequence('players', 'id'), {players}); "
                    f"INSERT INTO counters (kind, shard, value) VALUES (0, 256, {players}); ANALYZE"],
                   check=True, stdout=subprocess.DEVNULL)


class ServerBench:
    def __init__(self, args):
        self.build = args.build
        self.server_bin = os.path.join(args.build, "ringguard-server")
        self.load_bin = os.path.join(args.build, "bench", "server", "ringguard-load")
        self.players = args.players
        self.seconds = args.seconds
        self.rounds = args.rounds
        self.connections = args.connections
        self.cores = Cores()
        self.work = tempfile.mkdtemp(prefix="ringguard-bench-server-")
        os.chmod(self.work, 0o755)  # the cluster's account reaches its directory inside
        self.results = {}  # scenario -> phase -> list of results
        self.memory = {}
        self.starts = {}

    def load(self, servers):
        threads = len(self.cores.load) if self.cores.load else 4
        argv = Cores.taskset(self.cores.load, [
            self.load_bin, "--target", ",".join(s.address for s in servers), "--threads", str(threads),
            "--connections", str(self.connections * len(servers)), "--seconds", str(self.seconds), "--board", BOARD])
        out = subprocess.run(argv, capture_output=True, text=True)
        lines = [json.loads(l) for l in out.stdout.splitlines() if l.startswith("{")]
        if len(lines) != len(PHASES):
            raise RuntimeError("the load generator failed: " + out.stderr[-500:] + out.stdout[-500:])
        return {l["phase"]: l for l in lines}

    def record(self, scenario, results):
        for phase, r in results.items():
            self.results.setdefault(scenario, {}).setdefault(phase, []).append(r)
            fails = {k: v for k, v in r["failures"].items()}
            print(f"    {scenario:>14} {phase:>10}: {r['per_second']:>9,.0f}/s  p50 {r['p50_ms']:.2f} ms  "
                  f"p99 {r['p99_ms']:.2f} ms" + (f"  failures {fails}" if fails else ""), flush=True)

    # --- SQLite ---
    def sqlite(self):
        d = os.path.join(self.work, "sqlite")
        os.makedirs(d)
        db = os.path.join(d, "games.sqlite")
        key = os.path.join(d, "server.key")
        print(f"SQLite: seeding {self.players:,} players", flush=True)
        Server(self.server_bin, f"sqlite:{db}", d, key, self.cores.server[0]).stop()  # makes the schema
        t = time.perf_counter()
        seed_sqlite(db, self.players)
        print(f"    seeded in {time.perf_counter() - t:.1f} s", flush=True)
        for _ in range(self.rounds):
            s = Server(self.server_bin, f"sqlite:{db}", d, key, self.cores.server[0])
            self.starts.setdefault("SQLite", []).append(s.start_seconds)
            try:
                self.record("SQLite", self.load([s]))
                self.memory.setdefault("SQLite", []).append((s.peak_rss(), s.entries()))
            finally:
                s.stop()

    # --- PostgreSQL ---
    def postgres(self):
        cluster = os.path.join(self.work, "pg")
        start = Cores.taskset(self.cores.database, ["scripts/pg-cluster", "start", cluster, "--bench",
                                                     "--watch", str(os.getpid())])
        url = subprocess.run(start, check=True, capture_output=True, text=True).stdout.strip()
        psql = "/usr/lib/postgresql/15/bin/psql" if os.path.exists("/usr/lib/postgresql/15/bin/psql") else "psql"
        d = os.path.join(self.work, "pg-server")
        os.makedirs(d)
        key = os.path.join(d, "server.key")
        try:
            print(f"PostgreSQL: seeding {self.players:,} players (COPY)", flush=True)
            Server(self.server_bin, url, d, key, self.cores.server[0]).stop()  # migrates
            t = time.perf_counter()
            seed_postgres(psql, url, self.players)
            print(f"    seeded in {time.perf_counter() - t:.1f} s", flush=True)
            for _ in range(self.rounds):
                for n in (1, 2):
                    servers = [Server(self.server_bin, url, d, key, self.cores.server[i]) for i in range(n)]
                    self.starts.setdefault(f"PostgreSQL ×{n}", []).extend(s.start_seconds for s in servers)
                    try:
                        self.record(f"PostgreSQL ×{n}", self.load(servers))
                        self.memory.setdefault(f"PostgreSQL ×{n}", []).extend((s.peak_rss(), s.entries())
                                                                               for s in servers)
                    finally:
                        for s in servers:
                            s.stop()
        finally:
            subprocess.run(["scripts/pg-cluster", "stop", cluster])

    # --- verification ---
    def record_game(self):
        """Seeded autoplay's kept best easy game, and its play time and score as the verifier reads them."""
        d = os.path.join(self.work, "game")
        subprocess.run([os.path.join(self.build, "ringguard"), "--headless", "--autoplay", "--seed", "11",
                        "--seconds", "300", "--data-dir", d], check=True, capture_output=True)
        with open(os.path.join(d, "replay-best-easy.rgr"), "rb") as f:
            game = f.read()
        out = subprocess.run([self.verify_bin], input=struct.pack("<I", len(game)) + game, check=True,
                             capture_output=True).stdout
        verdict = json.loads(out.decode().splitlines()[0])
        if not verdict["accepted"]:
            raise RuntimeError("the verifier refused the recorded game: " + verdict["text"])
        return game, verdict["playSeconds"], verdict["score"]

    def verify_cost(self, game, play_seconds, copies=200):
        """Milliseconds of CPU per minute of play: one verifier on one core plays `copies` games."""
        framed = (struct.pack("<I", len(game)) + game) * copies
        cpus = self.cores.server[0][:1] if self.cores.pinned else None
        before = os.times()
        subprocess.run(Cores.taskset(cpus, [self.verify_bin]), input=framed, check=True, capture_output=True)
        after = os.times()
        cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
        return cpu * 1000 / (copies * play_seconds / 60)

    def submit_rate(self, server, game, score, players=64, seconds=None):
        """Accepted submits a second of `game` through `server`, `players` clients at once."""
        seconds = seconds or self.seconds
        body = json.dumps({"score": score, "replay": base64.b64encode(game).decode()})
        tokens = []
        for _ in range(players):
            c = http.client.HTTPConnection(server.address, timeout=30)
            c.request("POST", "/v1/players")
            made = json.loads(c.getresponse().read())
            c.request("POST", "/v1/tokens", json.dumps({"id": made["id"], "secret": made["secret"]}))
            tokens.append(json.loads(c.getresponse().read())["token"])
            c.close()
        counts, failures = [0] * players, {}
        stop = time.perf_counter() + seconds

        def client(i):
            c = http.client.HTTPConnection(server.address, timeout=30)
            headers = {"Authorization": "Bearer " + tokens[i], "Content-Type": "application/json"}
            while time.perf_counter() < stop:
                c.request("POST", f"/v1/leaderboards/{BOARD}/scores", body, headers)
                r = c.getresponse()
                r.read()
                if r.status == 200:
                    counts[i] += 1
                else:
                    failures[r.status] = failures.get(r.status, 0) + 1
            c.close()

        start = time.perf_counter()
        threads = [threading.Thread(target=client, args=(i,)) for i in range(players)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        return sum(counts) / (time.perf_counter() - start), failures

    def verification(self):
        self.verify_bin = os.path.join(self.build, "ringguard-verify")
        game, play_seconds, score = self.record_game()
        print(f"Verification: a seeded autoplay game of {play_seconds:.1f} s of play, {len(game):,} bytes, "
              f"score {score}", flush=True)
        d = os.path.join(self.work, "verify")
        os.makedirs(d)
        # The verifiers on two cores of their own (the second server's), the server on its two.
        wrapper = os.path.join(d, "verifier")
        cpus = self.cores.server[1] if self.cores.pinned else None
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\nexec " + " ".join(Cores.taskset(cpus, [os.path.abspath(self.verify_bin)])) + "\n")
        os.chmod(wrapper, 0o755)
        costs, verified, unverified, ratios = [], [], [], []
        for _ in range(self.rounds):
            costs.append(self.verify_cost(game, play_seconds))
            rates = {}
            for name, flag in (("unverified", "off"), ("verified", wrapper)):
                s = Server(self.server_bin, "sqlite:" + os.path.join(d, name + ".sqlite"), d,
                           os.path.join(d, "server.key"), self.cores.server[0], verifier=flag)
                try:
                    rates[name], fails = self.submit_rate(s, game, score)
                finally:
                    s.stop()
                print(f"    {name:>14} submit: {rates[name]:>9,.0f}/s" + (f"  failures {fails}" if fails else ""),
                      flush=True)
            unverified.append(rates["unverified"])
            verified.append(rates["verified"])
            ratios.append(rates["verified"] / rates["unverified"])
            print(f"    verification cost: {costs[-1]:.2f} ms of one core per minute of play", flush=True)
        self.verify_figures = {"cost": statistics.median(costs), "verified": statistics.median(verified),
                               "unverified": statistics.median(unverified), "ratio": statistics.median(ratios),
                               "games2min": statistics.median(verified) * play_seconds / 120}

    def verify_table(self):
        v = self.verify_figures
        print()
        print("| figure | measured | goal |")
        print("|---|---|---|")
        print(f"| verification cost | {v['cost']:.2f} ms of one core per minute of play | {GOALS['verify-cost']} |")
        print(f"| verified submits (this game) | {v['verified']:,.0f}/s | |")
        print(f"| verified 2-minute games, by play time | {v['games2min']:,.0f}/s | {GOALS['verified-submit']} |")
        print(f"| unverified submits, the same client | {v['unverified']:,.0f}/s | |")
        print(f"| verified / unverified, median of pairs | {v['ratio']:.3f} | |")

    def table(self):
        scenarios = ["SQLite", "PostgreSQL ×1", "PostgreSQL ×2"]
        print()
        print("| figure | " + " | ".join(scenarios) + " | goal |")
        print("|---|" + "---|" * len(scenarios) + "---|")

        def median(scenario, phase, key):
            rs = self.results.get(scenario, {}).get(phase, [])
            return statistics.median(r[key] for r in rs) if rs else float("nan")

        for phase in PHASES:
            cells = []
            for sc in scenarios:
                rate = median(sc, phase, "per_second")
                cell = f"{rate:,.0f}/s, p50 {median(sc, phase, 'p50_ms'):.2f} ms, p99 {median(sc, phase, 'p99_ms'):.2f} ms"
                if phase in ANCHOR:
                    cell += f" ({rate / ANCHOR[phase]:.0f}× the anchor)"
                cells.append(cell)
            print(f"| {phase} | " + " | ".join(cells) + f" | {GOALS[phase]} |")
        ratios = []
        for phase in PHASES:
            one = self.results.get("PostgreSQL ×1", {}).get(phase, [])
            two = self.results.get("PostgreSQL ×2", {}).get(phase, [])
            pairs = [b["per_second"] / a["per_second"] for a, b in zip(one, two) if a["per_second"]]
            ratios.append(f"{phase} {statistics.median(pairs):.2f}×" if pairs else f"{phase} -")
        print("| two processes on PostgreSQL / one | | | " + ", ".join(ratios) + " | ≥ 1.7× |")
        # The first round's: every round adds the load generator's players (and their week and day),
        # so later ones hold more than the seeded million.
        mem = [f"{self.memory[sc][0][0] / MIB:.0f} MiB ({self.memory[sc][0][1]:,} entries)" if self.memory.get(sc)
               else "-" for sc in scenarios]
        print(f"| server memory, peak, {self.players:,} players seeded, first round | " + " | ".join(mem) +
              " | ≤ 200 MiB |")
        st = [f"{statistics.median(self.starts[sc]):.1f} s" if self.starts.get(sc) else "-" for sc in scenarios]
        print(f"| start to first answer, {self.players:,} players | " + " | ".join(st) + " | |")
        pin = (f"server cores {self.cores.server}, load generator {self.cores.load}, PostgreSQL "
               f"{self.cores.database}" if self.cores.pinned else "not pinned: too few cores")
        print(f"\nmachine: {machine()} ({pin}); {self.connections} connections a server process, "
              f"{self.seconds:g} s a phase, {self.rounds} rounds; "
              f"load average {os.getloadavg()[0]:.1f}")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default="build")
    p.add_argument("--players", type=int, default=1_000_000)
    p.add_argument("--seconds", type=float, default=5)
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--connections", type=int, default=128, help="simulated players in flight per server process")
    p.add_argument("--only", choices=["sqlite", "postgresql", "verify"], default=None)
    args = p.parse_args()
    b = ServerBench(args)
    try:
        if args.only in (None, "sqlite"):
            b.sqlite()
        if args.only in (None, "postgresql"):
            b.postgres()
        if args.only in (None, "sqlite", "postgresql"):
            b.table()
        if args.only in (None, "verify"):
            b.verification()
            b.verify_table()
    finally:
        shutil.rmtree(b.work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
