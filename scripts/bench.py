"""The measurements of scripts/bench (run that, not this): RingGuard's figures beside the peer's."""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1024 * 1024
# A whole game from the menu to its game-over screen under --autoplay --seed 11 (it ends about 28 s in).
PLAY_SECONDS = 35
POWER_UP_SECONDS = 120  # offscreen, a game in which the autoplayer takes two power-ups
POWER_UP_SEED = 12
FIELD_SCALES = (4, 16)  # the full-load field scaled: bullets a volley, enemies a release, pools (bench/FullLoad.h)
# The peer's scaled field runs this long: at 16× a frame of it takes a fifth of a second. Its figure is the
# mean over every frame from the start, the filling of the field included, as for its unscaled field.
PEER_SCALED_SECONDS = 3
# Frame figures: whole seeded games through --frame-times (each frame's main-thread CPU time and its
# screen). Seed 11 takes the triple shot, loses, continues after the advert and plays on; seed 16 takes
# the frost. Both start at the intro of a returning player's data directory.
WHOLE_GAMES = ((11, 60), (16, 60))
FRAME_GOAL_MS, FRAME_P99_GOAL_MS, PAGE_FRAME_GOAL_MS, SCREEN_GOAL_MS = 16.7, 8.0, 50.0, 4.0
HISTOGRAM_EDGES = (2, 4, 8, 16.7, 33.3, 50)
SCREENS = ("intro", "menu", "settings", "play", "over")
# The settings screen has no autoplayer: the intro plays out, the menu shows, settings open and close.
SETTINGS_SCRIPT = "5 button btnSetting\n7.5 button btnSettingClose\n"
SETTINGS_SECONDS = 9
PAGE_RATES = (4, 6)
PAGE_SECONDS = 45
SCALED_PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench", "scaled_load.gd")


def run(argv, env=None, cwd=None, usage_out=None):
    """Runs argv; returns (seconds of wall time, peak resident KiB, stdout). usage_out gets the rusage."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, cwd=cwd)
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{' '.join(argv)} failed with status {os.waitstatus_to_exitcode(status)}")
    if usage_out is not None:
        usage_out.append(usage)
    return wall, usage.ru_maxrss, out.decode(errors="replace")


class Display:
    """An Xvfb server of its own (a software GL driver only: Mesa's llvmpipe), so that the game's
    figures are its own and not the X server's."""

    def __init__(self):
        self.proc = None
        self.name = None
        xvfb = shutil.which("Xvfb")
        if not xvfb:
            return
        for n in range(140, 160):
            if os.path.exists(f"/tmp/.X{n}-lock"):
                continue
            self.proc = subprocess.Popen([xvfb, f":{n}", "-screen", "0", "1200x2000x24", "-nolisten", "tcp"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                    self.name = f":{n}"
                    return
                time.sleep(0.05)
            self.proc.kill()
        self.proc = None

    def env(self, **extra):
        e = dict(os.environ, DISPLAY=self.name, SDL_AUDIODRIVER="dummy")  # an audio device: music made
        e.pop("WAYLAND_DISPLAY", None)
        e.update(extra)
        return e

    def close(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()


def machine():
    """"AMD EPYC …, 15 cores, Linux 6.1": the processor, its cores and the kernel, for the tables."""
    uname = os.uname()
    cpu = ""
    try:
        with open("/proc/cpuinfo") as f:
            cpu = next(l.split(":", 1)[1].strip() for l in f if l.startswith("model name"))
    except (OSError, StopIteration):
        pass
    return f"{cpu}, {os.cpu_count()} cores, {uname.sysname} {uname.release}"


def median(values):
    return statistics.median(values) if values else float("nan")


class Bench:
    def __init__(self, args):
        self.rounds = args.rounds
        self.build = args.build
        self.game = os.path.join(args.build, "ringguard")
        self.bench = os.path.join(args.build, "bench", "ringguard_bench")
        self.soak = os.path.join(args.build, "bench", "ringguard_soak")
        self.soak_seconds = args.soak_seconds
        self.peer = args.peer if args.peer and os.path.isfile(args.peer) else None
        self.godot = shutil.which("godot3-server")
        self.rows = []
        # One data directory for the runs, made by a first run: a start is timed as a player's start is,
        # with the settings and stores already there.
        self.warm = tempfile.mkdtemp(prefix="ringguard-bench-")
        run([self.game, "--headless", "--seconds", "0.05", "--data-dir", self.warm])
        self.display = Display()

    def data_dir(self):
        return tempfile.mkdtemp(prefix="ringguard-bench-")

    # --- single measurements ---
    def startup(self):
        argv = [self.game, "--headless", "--seconds", "0.05", "--data-dir", self.warm]
        wall, _, _ = run(argv)
        return wall, self.own_peak_rss(argv)

    def own_peak_rss(self, argv):
        """The peak resident KiB of the program itself. A child's ru_maxrss also counts the memory of the
        process it was forked from (the kernel keeps the larger of the two across exec), and this Python
        process is larger than a headless start: the run is forked from GNU time instead, whose own few
        hundred KiB are below anything measured."""
        with tempfile.NamedTemporaryFile(prefix="ringguard-bench-rss-") as out:
            run(["/usr/bin/time", "-f", "%M", "-o", out.name] + argv)
            return int(open(out.name).read().split()[-1])

    def peer_run(self, seconds, scale=1):
        """The peer's field for `seconds` of game time; scaled (bench/scaled_load.gd, which extends the peer's
        load.gd from the peer's directory) when `scale` > 1."""
        script = os.path.basename(self.peer) if scale == 1 else os.path.abspath(SCALED_PEER)
        argv = [self.godot, "--fixed-fps", "60", "-s", script, "--", str(seconds)]
        if scale != 1:
            argv.append(f"scale={scale}")
        wall, rss, out = run(argv, cwd=os.path.dirname(os.path.abspath(self.peer)))
        m = re.search(r"([0-9.]+) us/frame.*?([0-9.]+)x real time", out)
        if not m:
            raise RuntimeError("the peer printed no figure: " + out[-300:])
        return wall, rss, float(m.group(1)), float(m.group(2))

    def autoplay(self):
        d = self.data_dir()  # a fresh directory each time: the same games, the same stores written
        try:
            wall, rss, _ = run([self.game, "--headless", "--autoplay", "--seed", "11", "--seconds", "120",
                                "--data-dir", d])
        finally:
            shutil.rmtree(d, ignore_errors=True)
        return 120.0 / wall, rss

    def scaled_peer_problem(self):
        """Why the peer's field cannot be scaled here, or None."""
        if self.peer is None or self.godot is None:
            return "the peer is not available"
        if os.path.basename(self.peer) != "load.gd":
            return f"bench/scaled_load.gd extends load.gd, and the peer script is {os.path.basename(self.peer)}"
        return None

    def frame_bench(self, name):
        _, _, out = run([self.bench, f"--benchmark_filter=^{name}$", "--benchmark_format=json",
                         "--benchmark_min_time=1"])
        b = json.loads(out[out.index("{"):])["benchmarks"][0]
        unit = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        return b["real_time"] * unit, b.get("allocs_per_frame", float("nan"))

    def returning_player(self):
        """A data directory of a player who has started the game before: the first start shows the
        instructions over the menu once, and every later one goes straight to the menu. A start with
        sound has made the music and kept it there (music.pcm), as a player's first start in a window does."""
        if not hasattr(self, "_returning"):
            self._returning = tempfile.mkdtemp(prefix="ringguard-bench-")
            run([self.game, "--headless", "--seconds", "4", "--data-dir", self._returning])
            if self.display.name:
                run([self.game, "--seconds", "1", "--data-dir", self._returning], env=self.display.env())
        return self._returning

    def run_drawn(self, argv, mode, renderer=None, usage_out=None):
        """Runs the game's argv offscreen, or in a window on the bench's X server (with that SDL renderer);
        False, and nothing run, for a window without an X server."""
        env = dict(os.environ)
        if mode == "offscreen":
            argv.insert(1, "--offscreen")
        else:
            if not self.display.name:
                return False
            env = self.display.env(**({"SDL_RENDER_DRIVER": renderer} if renderer else {}))
        run(argv, env=env, usage_out=usage_out)
        return True

    def play(self, mode, renderer=None, first_launch=False, seconds=PLAY_SECONDS, seed=11):
        """A whole game at 1080×1920 (the menu, a game played by --autoplay to its end, the game-over
        screen): (peak resident KiB, CPU ms per frame) offscreen or in a window. Each run starts from a
        copy of the same data directory, a returning player's unless `first_launch`."""
        d = self.data_dir()
        shutil.copytree(self.warm if first_launch else self.returning_player(), d, dirs_exist_ok=True)
        argv = [self.game, "--autoplay", "--seed", str(seed), "--seconds", str(seconds), "--size", "1080x1920",
                "--data-dir", d]
        try:
            usage = []
            if not self.run_drawn(argv, mode, renderer, usage_out=usage):
                return float("nan"), float("nan")
        finally:
            shutil.rmtree(d, ignore_errors=True)
        cpu = usage[0].ru_utime + usage[0].ru_stime
        return usage[0].ru_maxrss, cpu * 1000 / (seconds * 60)

    def frame_probe(self, mode, seed=11, seconds=60, script=None):
        """[(CPU ms, screen)] of every frame of one run at 1080×1920 from a returning player's intro,
        offscreen or in a paced window (60 frames a second on the bench's X server)."""
        d = self.data_dir()
        shutil.copytree(self.returning_player(), d, dirs_exist_ok=True)
        times = os.path.join(d, "frame-times.txt")
        argv = [self.game, "--seed", str(seed), "--seconds", str(seconds), "--size", "1080x1920", "--data-dir", d,
                "--frame-times", times]
        argv += ["--script", os.path.join(d, "script.txt")] if script else ["--autoplay"]
        if script:
            with open(os.path.join(d, "script.txt"), "w") as f:
                f.write(script)
        try:
            if not self.run_drawn(argv, mode):
                return []
            with open(times) as f:
                return [(float(ms), screen) for _, ms, screen in (line.split() for line in f)]
        finally:
            shutil.rmtree(d, ignore_errors=True)

    @staticmethod
    def histogram(ms):
        """"≤2 ms: 1203, 2–4: 310, …, >50: 0": how many frames fall in each band."""
        bands, low = [], None
        for edge in HISTOGRAM_EDGES:
            n = sum(1 for m in ms if (low is None or m > low) and m <= edge)
            bands.append(f"≤{edge:g} ms: {n}" if low is None else f"{low:g}–{edge:g}: {n}")
            low = edge
        bands.append(f">{low:g}: {sum(1 for m in ms if m > low)}")
        return ", ".join(bands)

    @staticmethod
    def percentile(ms, q):
        ordered = sorted(ms)
        return ordered[min(len(ordered) - 1, int(q * len(ordered)))] if ordered else float("nan")

    def frames(self):
        """Per-screen frame figures and the whole-game histogram, offscreen and in a window."""
        print("frames at 1080×1920 (--frame-times: the main thread's CPU time of each whole frame: input, the "
              "game's logic, drawing with the software renderer and, in a window, handing the frame to the X "
              "server; no wait for the next frame counts)")
        whole = {}
        for mode in ("offscreen", "window"):
            per_screen = {}
            all_ms = []
            for seed, seconds in WHOLE_GAMES:
                frames = self.frame_probe(mode, seed, seconds)
                if not frames:
                    break
                all_ms += [ms for ms, _ in frames]
                for ms, screen in frames:
                    per_screen.setdefault(screen, []).append(ms)
                print(f"    {mode}, seed {seed}, {seconds} s: {len(frames)} frames, median "
                      f"{median([m for m, _ in frames]):.2f} ms, worst {max(m for m, _ in frames):.1f} ms", flush=True)
            if not all_ms:
                print(f"    {mode}: no X server (Xvfb); not measured")
                continue
            for ms, screen in self.frame_probe(mode, script=SETTINGS_SCRIPT, seconds=SETTINGS_SECONDS):
                if screen == "settings":
                    per_screen.setdefault(screen, []).append(ms)
            whole[mode] = all_ms
            figures = []
            for screen in SCREENS:
                ms = per_screen.get(screen, [])
                if ms:
                    figures.append(f"{screen} {median(ms):.2f} / {max(ms):.1f} ms ({len(ms)} frames)")
            self.row(f"frames of each screen, {mode} (median / worst)", "; ".join(figures),
                     f"≤ {SCREEN_GOAL_MS:g} ms a frame each")
        for mode, ms in whole.items():
            seeds = " and ".join(f"seed {seed} ({seconds} s)" for seed, seconds in WHOLE_GAMES)
            print(f"    whole games, {mode}: {self.histogram(ms)}")
            self.row(f"whole games, {mode} ({seeds} of --autoplay: intro, menu, play with power-ups, game over, "
                     f"continue; {len(ms)} frames)",
                     f"median {median(ms):.2f} ms, p99 {self.percentile(ms, 0.99):.2f} ms, worst {max(ms):.1f} ms; "
                     f"{sum(1 for m in ms if m > FRAME_GOAL_MS)} frames over {FRAME_GOAL_MS:g} ms",
                     f"none over {FRAME_GOAL_MS:g} ms, p99 ≤ {FRAME_P99_GOAL_MS:g} ms")

    def page_frames(self, site):
        """The page's frame histogram over a whole game at each CPU slow-down (web/tests/frame-probe.mjs)."""
        websocket = ["--experimental-websocket"] if subprocess.run(
            ["node", "--experimental-websocket", "-e", "0"], capture_output=True).returncode == 0 else []
        for rate in PAGE_RATES:
            out = subprocess.run(["node", *websocket, "web/tests/frame-probe.mjs", site, str(rate), str(PAGE_SECONDS)],
                                 capture_output=True, text=True, check=True).stdout
            frames = json.loads(out.strip().splitlines()[-1])["frames"]
            ms = [m for m, _ in frames]
            worst = {}
            for m, screen in frames:
                worst[screen] = max(worst.get(screen, 0), m)
            print(f"    the page, CPU {rate}× slower: {self.histogram(ms)}; worst by screen: "
                  + ", ".join(f"{k} {v:.0f} ms" for k, v in worst.items()), flush=True)
            self.row(f"the page's frames over a whole game (seed 11, {PAGE_SECONDS} s of autoplay from the first "
                     f"frame), CPU {rate}× slower, {len(ms)} frames",
                     f"median {median(ms):.1f} ms, p99 {self.percentile(ms, 0.99):.1f} ms, worst {max(ms):.0f} ms "
                     f"({', '.join(f'{k} {v:.0f}' for k, v in worst.items())})",
                     f"none over {PAGE_FRAME_GOAL_MS:g} ms" if rate == 6 else "")

    def week_of_play(self):
        """The heap at the start and the end of a long headless --autoplay run (a week of game time by
        default), played in-process by bench/soak/Soak.cpp: (start MiB, end MiB, scene loads, wall s)."""
        _, _, out = run([self.soak, "--seconds", str(self.soak_seconds)])
        m = re.search(r"([0-9]+) scene loads\) in ([0-9.]+) s: heap at start ([0-9.]+) MiB, at end ([0-9.]+) MiB", out)
        if not m:
            raise RuntimeError("the soak printed no heap: " + out[-300:])
        return float(m.group(3)), float(m.group(4)), int(m.group(1)), float(m.group(2))

    def first_window_frame(self):
        """Wall time of a window run that stops after its first frame (start, first frame, quit). Without
        an audio device: with one, the music is made on a worker while the first frames are shown, and a
        run that quits at once would wait for it at its exit, which is not the first frame's time."""
        if not self.display.name:
            return float("nan")
        wall, _, _ = run([self.game, "--seconds", "0.001", "--data-dir", self.warm],
                         env=self.display.env(SDL_AUDIODRIVER="none"))
        return wall

    def scaled_field(self, n):
        """The full-load field at 1× and scaled, RingGuard's frames beside the peer's scaled the same way: each
        round runs RingGuard at every scale and then the peer at each scale; the figures are medians of the
        per-round ratios (RingGuard's scaled frame over its unscaled one, the peer's frame over RingGuard's)."""
        problem = self.scaled_peer_problem()
        scales = (1,) + FIELD_SCALES
        print(f"full-load field scaled {', '.join(f'{s}×' for s in scales)}, {n} rounds (A = bench/ "
              f"BM_FullLoadFrameScaled, B = peer bench/scaled_load.gd, {PEER_SCALED_SECONDS} s)")
        if problem:
            print(f"    the peer's scaled field is not measured: {problem}")
        ours = {s: [] for s in scales}
        growth = {s: [] for s in FIELD_SCALES}
        peers = {s: [] for s in FIELD_SCALES}
        ratios = {s: [] for s in FIELD_SCALES}
        for i in range(n):
            now = {s: self.frame_bench(f"BM_FullLoadFrameScaled/{s}")[0] for s in scales}
            line = f"    round {i + 1}: RingGuard " + ", ".join(f"{now[s]:.1f} µs at {s}×" for s in scales)
            for s in scales:
                ours[s].append(now[s])
            for s in FIELD_SCALES:
                growth[s].append(now[s] / now[1])
                if not problem:
                    _, _, pus, _ = self.peer_run(PEER_SCALED_SECONDS, s)
                    peers[s].append(pus)
                    ratios[s].append(pus / now[s])
                    line += f"; peer {pus:.0f} µs at {s}× (ratio {pus / now[s]:.0f})"
            print(line, flush=True)
        self.row("full-load frame, field at 1× (as the row above, this run)", f"{median(ours[1]):.1f} µs", "")
        goals = {16: "≤ 20× the 1× frame, ≥ 500× the peer"}
        for s in FIELD_SCALES:
            self.row(f"full-load frame, field scaled {s}× (bullets a volley, enemies a release, pools)",
                     f"{median(ours[s]):.1f} µs, {median(growth[s]):.1f}× the 1× frame", goals.get(s, ""),
                     f"{median(peers[s]):.0f} µs over its first {PEER_SCALED_SECONDS} s" if peers[s] else
                     ("not measured" if problem else ""),
                     f"{median(ratios[s]):.0f}× faster" if ratios[s] else "")

    def busy_disk(self):
        """Start to quit of a returning player (the menu shown, then `quit`) with the data directory on a
        disk that a background writer keeps busy with synced writes (dd oflag=dsync, on the same file
        system), against the same start on a tmpfs: A B A B, the median of the ratios. None when no tmpfs
        is mounted (/dev/shm)."""
        tmpfs = next((m for m in ("/dev/shm", "/run/shm") if os.path.isdir(m) and os.access(m, os.W_OK) and
                      subprocess.run(["stat", "-f", "-c", "%T", m], capture_output=True,
                                     text=True).stdout.strip() == "tmpfs"), None)
        if tmpfs is None:
            return None
        disk_root = tempfile.mkdtemp(prefix="ringguard-bench-disk-", dir=os.path.abspath(self.build))
        mem_root = tempfile.mkdtemp(prefix="ringguard-bench-disk-", dir=tmpfs)
        dirs = {}
        for name, root in (("disk", disk_root), ("tmpfs", mem_root)):
            dirs[name] = os.path.join(root, "data")
            shutil.copytree(self.returning_player(), dirs[name])
        with tempfile.NamedTemporaryFile("w", prefix="ringguard-bench-quit-", suffix=".txt", delete=False) as f:
            f.write("0.5 quit\n")
            script = f.name
        busy = os.path.join(disk_root, "busy")
        writer = subprocess.Popen(
            ["sh", "-c", f"while :; do dd if=/dev/zero of='{busy}' bs=16k count=64 oflag=dsync status=none; done"],
            start_new_session=True)
        times = {"disk": [], "tmpfs": []}
        try:
            time.sleep(0.5)  # the writer's syncs under way
            for _ in range(self.rounds * 2):
                for name in ("disk", "tmpfs"):
                    wall, _, _ = run([self.game, "--headless", "--script", script, "--seconds", "5",
                                      "--data-dir", dirs[name]])
                    times[name].append(wall)
        finally:
            os.killpg(writer.pid, 15)
            writer.wait()
            os.unlink(script)
            shutil.rmtree(disk_root, ignore_errors=True)
            shutil.rmtree(mem_root, ignore_errors=True)
        ratios = [d / m for d, m in zip(times["disk"], times["tmpfs"])]
        return median(times["disk"]), median(times["tmpfs"]), median(ratios), min(ratios), max(ratios)

    def busy_disk_row(self):
        print(f"start to quit on a busy disk, {self.rounds * 2} rounds (A = data on the disk under synced "
              "writes, B = on tmpfs)")
        figures = self.busy_disk()
        if figures is None:
            print("    no tmpfs to compare with: skipped")
            return
        disk, mem, ratio, low, high = figures
        self.row("returning start to quit, disk busy with synced writes / on tmpfs",
                 f"{disk * 1000:.1f} ms / {mem * 1000:.1f} ms: {ratio:.2f}× ({low:.2f}–{high:.2f})", "≤ 1.5×")

    # --- the table ---
    def row(self, figure, now, goal, peer="", ratio=""):
        self.rows.append((figure, now, goal, peer, ratio))
        print(f"  {figure}: {now}" + (f"  (peer {peer}, ratio {ratio})" if peer else "") + f"  goal {goal}",
              flush=True)

    def measure(self):
        n = self.rounds
        have_peer = self.peer is not None and self.godot is not None
        if not have_peer:
            print("bench: the peer is not available (godot3-server or load.gd missing); peer columns stay empty")

        print(f"start-up, {n} rounds (A = RingGuard --headless --seconds 0.05, B = peer, two frames)")
        ours, peers, ratios, ours_rss = [], [], [], []
        for i in range(n):
            w, rss = self.startup()
            ours.append(w)
            ours_rss.append(rss)
            line = f"    round {i + 1}: RingGuard {w * 1000:.1f} ms"
            if have_peer:
                pw, _, _, _ = self.peer_run(0.03)
                peers.append(pw)
                ratios.append(pw / w)
                line += f", peer {pw * 1000:.1f} ms"
            print(line, flush=True)
        self.row("headless start to quit", f"{median(ours) * 1000:.1f} ms", "≤ 20 ms",
                 f"{median(peers) * 1000:.0f} ms" if peers else "", f"{median(ratios):.1f}× faster" if ratios else "")
        self.row("memory at start", f"{median(ours_rss) / 1024:.1f} MiB", "≤ 20 MiB")
        self.busy_disk_row()

        print(f"autoplay speed, {n} rounds (120 s of --autoplay --seed 11)")
        speeds = []
        for i in range(n):
            s, _ = self.autoplay()
            speeds.append(s)
            print(f"    round {i + 1}: {s:.0f}× real time", flush=True)
        self.row("headless speed of --autoplay", f"{median(speeds):.0f}× real time", "≥ 2,000×")

        print(f"full-load frame, {n} rounds (A = bench/ BM_FullLoadFrame, B = peer load.gd, 20 s)")
        ours, peers, ratios, allocs, peer_rss = [], [], [], [], []
        for i in range(n):
            us, a = self.frame_bench("BM_FullLoadFrame")
            ours.append(us)
            allocs.append(a)
            line = f"    round {i + 1}: RingGuard {us:.1f} µs"
            if have_peer:
                _, rss, pus, _ = self.peer_run(20)
                peers.append(pus)
                peer_rss.append(rss)
                ratios.append(pus / us)
                line += f", peer {pus:.0f} µs, ratio {pus / us:.1f}"
            print(line, flush=True)
        self.row("one running frame at full load, headless", f"{median(ours):.1f} µs", "≤ 50 µs, ≥ 40× the peer",
                 f"{median(peers):.0f} µs" if peers else "", f"{median(ratios):.1f}× faster" if ratios else "")
        self.scaled_field(n)

        print("drawn full-load frames (software renderer, offscreen)")
        big, big_allocs, small = [], [], []
        for i in range(max(1, n // 2)):
            ms, a = self.frame_bench("BM_FullLoadFrameOffscreen")
            big.append(ms / 1000)
            big_allocs.append(a)
            ms2, _ = self.frame_bench("BM_FullLoadFrameOffscreenHalf")
            small.append(ms2 / 1000)
            print(f"    round {i + 1}: {ms / 1000:.2f} ms at 1080×1920, {ms2 / 1000:.2f} ms at 540×960", flush=True)
        self.row("heap allocations per running frame", f"{median(allocs):.2f} headless; {median(big_allocs):.2f} drawing "
                 "at 1080×1920 (pickups' copies included)", "0, a pickup's copy aside")
        self.row("software drawing of the busiest frame", f"{median(big):.2f} ms at 1080×1920 ({median(small):.2f} ms at "
                 "540×960)", "≤ 4 ms")

        print("first frame in a window (Xvfb; the run stops after it)")
        firsts = [self.first_window_frame() for _ in range(n)]
        print("    " + ", ".join(f"{f * 1000:.0f} ms" for f in firsts))
        self.row("first frame in a window (start, first frame, quit)", f"{median(firsts) * 1000:.0f} ms", "≤ 150 ms")

        days = self.soak_seconds / 86400
        print(f"heap over {days:g} days of game time (headless --autoplay, seed 11, one run)")
        start, end, loads, wall = self.week_of_play()
        print(f"    {loads} scene loads in {wall:.0f} s: heap {start:.2f} MiB at the start, {end:.2f} MiB at the end")
        self.row(f"heap over {days:g} days of game time, headless --autoplay",
                 f"{start:.2f} MiB at the start, {end:.2f} MiB at the end ({end - start:+.2f} MiB, {loads} scene loads)",
                 "within 1 MiB of the start")

        stripped = tempfile.mktemp(prefix="ringguard-stripped-")
        subprocess.run(["strip", "-o", stripped, self.game], check=True)
        size = os.path.getsize(stripped) / MIB
        os.unlink(stripped)
        self.row("stripped binary", f"{size:.2f} MiB", "≤ 3 MiB")

        print(f"play at 1080×1920 ({PLAY_SECONDS} s of --autoplay: the menu, a whole game, the game-over screen): "
              "peak memory and CPU per frame")
        chosen, chosen_cpu = self.play("window")
        gl, gl_cpu = self.play("window", "opengl")
        sw, sw_cpu = self.play("window", "software")
        off, off_cpu = self.play("offscreen")
        first, _ = self.play("window", first_launch=True)
        # Offscreen play is paced by its own clock, so the same seed plays the same game: in this one the
        # autoplayer takes the frost and the triple shot, whose glows cover the screen.
        glows, _ = self.play("offscreen", seconds=POWER_UP_SECONDS, seed=POWER_UP_SEED)
        print(f"    window, as chosen: {chosen / 1024:.1f} MiB, {chosen_cpu:.2f} ms CPU a frame")
        print(f"    window, GL on the software driver: {gl / 1024:.1f} MiB, {gl_cpu:.2f} ms CPU a frame")
        print(f"    window, SDL's software renderer: {sw / 1024:.1f} MiB, {sw_cpu:.2f} ms CPU a frame")
        print(f"    offscreen: {off / 1024:.1f} MiB, {off_cpu:.2f} ms CPU a frame")
        print(f"    window, as chosen, the first launch (the instructions over the menu): {first / 1024:.1f} MiB")
        print(f"    offscreen, {POWER_UP_SECONDS} s of seed {POWER_UP_SEED} (the frost's and the triple shot's glows): "
              f"{glows / 1024:.1f} MiB")
        self.row("memory in play", f"{chosen / 1024:.1f} MiB in a window on a software GL driver "
                 f"(GL forced: {gl / 1024:.1f}); {sw / 1024:.1f} MiB with SDL's software renderer; "
                 f"{off / 1024:.1f} MiB offscreen ({glows / 1024:.1f} with power-ups' glows); "
                 f"{first / 1024:.1f} MiB at the first launch (a window)",
                 "≤ 38 MiB in each",
                 f"{median(peer_rss) / 1024:.1f} MiB" if peer_rss else "")

    def web(self):
        """The page as scripts/web serves it: its size and how soon a first visit is ready."""
        site = "build-web/site"
        if not os.path.isfile(os.path.join(site, "ringguard.wasm")):
            print("bench: no built page (scripts/web --build-only); the page's figures stay empty")
            return
        self.page_frames(site)
        page = ["index.html", "ringguard.js", "ringguard.wasm"]
        size = lambda suffix: sum(os.path.getsize(os.path.join(site, f + suffix)) for f in page)
        print(f"the page (web/tests/ready-time.mjs, {self.rounds} rounds of first visits in a fresh headless Chromium)")
        websocket = ["--experimental-websocket"] if subprocess.run(
            ["node", "--experimental-websocket", "-e", "0"], capture_output=True).returncode == 0 else []
        out = subprocess.run(["node", *websocket, "web/tests/ready-time.mjs", site, str(self.rounds)],
                             capture_output=True, text=True, check=True).stdout
        figures = json.loads(out.strip().splitlines()[-1])
        print(f"    loopback, CPU 4× slower: {figures['loopback4x']} ms; 10 Mbit/s, 40 ms, CPU 4× slower: "
              f"{figures['net10mbit4x']} ms; {figures['served']} bytes over the wire")
        self.row("the page's size (index.html, ringguard.js, ringguard.wasm)",
                 f"{size('.br') / 1e6:.2f} MB brotli, {size('.gz') / 1e6:.2f} MB gzip, {size('') / 1e6:.2f} MB "
                 f"uncompressed; {figures['served'] / 1e6:.2f} MB over the wire", "≤ 1 MB compressed")
        self.row("a first visit ready, loopback, CPU 4× slower", f"{median(figures['loopback4x']):.0f} ms", "≤ 1 s")
        self.row("a first visit ready, 10 Mbit/s, 40 ms round trips, CPU 4× slower",
                 f"{median(figures['net10mbit4x']):.0f} ms", "≤ 3 s")

    def table(self):
        print()
        print("| figure | RingGuard | goal | peer | ratio |")
        print("|---|---|---|---|---|")
        for r in self.rows:
            print("| " + " | ".join(r) + " |")
        print(f"\nmachine: {machine()}; load average {os.getloadavg()[0]:.1f}")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--build", default="build")
    p.add_argument("--peer", default="")
    p.add_argument("--soak-seconds", type=float, default=7 * 86400)
    p.add_argument("--only", choices=["disk", "frames"],
                   help="only the start on a busy disk, or only the frame figures: each screen, whole games, the page")
    args = p.parse_args()
    b = Bench(args)
    try:
        if args.only == "disk":
            b.busy_disk_row()
        elif args.only == "frames":
            b.frames()
            if os.path.isfile("build-web/site/ringguard.wasm"):
                b.page_frames("build-web/site")
        else:
            b.measure()
            b.frames()
            b.web()
        b.table()
    finally:
        b.display.close()
        shutil.rmtree(b.warm, ignore_errors=True)
        if hasattr(b, "_returning"):
            shutil.rmtree(b._returning, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
