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


def run(argv, env=None, cwd=None, timeout=600):
    """Runs argv; returns (seconds of wall time, peak resident KiB, stdout)."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, cwd=cwd)
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{' '.join(argv)} failed with status {os.waitstatus_to_exitcode(status)}")
    return wall, usage.ru_maxrss, out.decode(errors="replace")


def median(values):
    return statistics.median(values) if values else float("nan")


class Bench:
    def __init__(self, args):
        self.rounds = args.rounds
        self.build = args.build
        self.game = os.path.join(args.build, "ringguard")
        self.bench = os.path.join(args.build, "bench", "ringguard_bench")
        self.peer = args.peer if args.peer and os.path.isfile(args.peer) else None
        self.godot = shutil.which("godot3-server")
        self.rows = []

    def data_dir(self):
        return tempfile.mkdtemp(prefix="ringguard-bench-")

    # --- single measurements ---
    def startup(self):
        d = self.data_dir()
        try:
            wall, rss, _ = run([self.game, "--headless", "--seconds", "0.05", "--data-dir", d])
        finally:
            shutil.rmtree(d, ignore_errors=True)
        return wall, rss

    def peer_run(self, seconds):
        wall, rss, out = run([self.godot, "--fixed-fps", "60", "-s", os.path.basename(self.peer), "--", str(seconds)],
                             cwd=os.path.dirname(os.path.abspath(self.peer)))
        m = re.search(r"([0-9.]+) us/frame.*?([0-9.]+)x real time", out)
        if not m:
            raise RuntimeError("the peer printed no figure: " + out[-300:])
        return wall, rss, float(m.group(1)), float(m.group(2))

    def autoplay(self):
        d = self.data_dir()
        try:
            wall, rss, _ = run([self.game, "--headless", "--autoplay", "--seed", "11", "--seconds", "120",
                                "--data-dir", d])
        finally:
            shutil.rmtree(d, ignore_errors=True)
        return 120.0 / wall, rss

    def frame_bench(self, name):
        _, _, out = run([self.bench, f"--benchmark_filter=^{name}$", "--benchmark_format=json",
                         "--benchmark_min_time=1"])
        b = json.loads(out[out.index("{"):])["benchmarks"][0]
        unit = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        return b["real_time"] * unit, b.get("allocs_per_frame", float("nan"))

    def play_memory(self, mode, size, renderer=None):
        """Peak resident memory of 8 s of autoplay: offscreen, or in a window under Xvfb."""
        d = self.data_dir()
        env = dict(os.environ)
        argv = [self.game, "--autoplay", "--seed", "11", "--seconds", "8", "--size", size, "--data-dir", d]
        try:
            if mode == "offscreen":
                argv.insert(1, "--offscreen")
            else:
                xvfb = shutil.which("xvfb-run")
                if not xvfb:
                    return float("nan"), float("nan")
                env["SDL_AUDIODRIVER"] = "dummy"  # an audio device: the music is made and played
                if renderer:
                    env["SDL_RENDER_DRIVER"] = renderer
                argv = [xvfb, "-a", "-s", "-screen 0 1200x2000x24"] + argv
            wall, rss, _ = run(argv, env=env)
        finally:
            shutil.rmtree(d, ignore_errors=True)
        return rss, wall

    def first_window_frame(self):
        """Wall time of a window run that stops after its first frame (start, first frame, quit)."""
        xvfb = shutil.which("xvfb-run")
        if not xvfb:
            return float("nan")
        d = self.data_dir()
        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        # Xvfb's own start is timed apart and taken off.
        try:
            base, _, _ = run([xvfb, "-a", "-s", "-screen 0 1200x2000x24", "true"], env=env)
            wall, _, _ = run([xvfb, "-a", "-s", "-screen 0 1200x2000x24", self.game, "--seconds", "0.001",
                              "--data-dir", d], env=env)
        finally:
            shutil.rmtree(d, ignore_errors=True)
        return max(0.0, wall - base)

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
        self.row("one running frame at full load, headless", f"{median(ours):.1f} µs", "≤ 50 µs, ≥ 20× the peer",
                 f"{median(peers):.0f} µs" if peers else "", f"{median(ratios):.1f}× faster" if ratios else "")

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

        print("first frame in a window (Xvfb)")
        firsts = [self.first_window_frame() for _ in range(n)]
        print("    " + ", ".join(f"{f * 1000:.0f} ms" for f in firsts))
        self.row("first frame in a window (start, first frame, quit)", f"{median(firsts) * 1000:.0f} ms", "≤ 150 ms")

        stripped = tempfile.mktemp(prefix="ringguard-stripped-")
        subprocess.run(["strip", "-o", stripped, self.game], check=True)
        size = os.path.getsize(stripped) / MIB
        os.unlink(stripped)
        self.row("stripped binary", f"{size:.2f} MiB", "≤ 3 MiB")

        print("memory in play (8 s of --autoplay at 1080×1920)")
        gl, _ = self.play_memory("window", "1080x1920")
        sw, _ = self.play_memory("window", "1080x1920", "software")
        off, _ = self.play_memory("offscreen", "1080x1920")
        self.row("memory in play", f"{gl / 1024:.1f} MiB in a window (renderer as chosen on a software GL driver); "
                 f"{sw / 1024:.1f} MiB with SDL's software renderer; {off / 1024:.1f} MiB offscreen",
                 "≤ 38 MiB in each", f"{median(peer_rss) / 1024:.1f} MiB" if peer_rss else "")

    def table(self):
        print()
        print("| figure | RingGuard | goal | peer | ratio |")
        print("|---|---|---|---|---|")
        for r in self.rows:
            print("| " + " | ".join(r) + " |")
        uname = os.uname()
        cpu = ""
        try:
            with open("/proc/cpuinfo") as f:
                cpu = next(l.split(":", 1)[1].strip() for l in f if l.startswith("model name"))
        except (OSError, StopIteration):
            pass
        print(f"\nmachine: {cpu}, {os.cpu_count()} cores, {uname.sysname} {uname.release}; load average "
              f"{os.getloadavg()[0]:.1f}")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--build", default="build")
    p.add_argument("--peer", default="")
    b = Bench(p.parse_args())
    b.measure()
    b.table()


if __name__ == "__main__":
    sys.exit(main())
