// The page's frame times over a whole seeded game with the CPU slowed down (a low-end phone): the
// built-in player plays from the first frame (?seed=11&autoplay=1: the intro, the menu, a game to its
// end, the game-over screen and the continue) in a fresh headless Chromium at 1080×1920 device pixels.
// Each frame's time is what the page's frame function took (window.ringguard.frameTimes()); the screen
// it showed is the state read in the half second after it (intro, menu, play, over, or the state).
// Prints one JSON line: {"rate": N, "frames": [[ms, screen], ...]}.
// Usage: node --experimental-websocket web/tests/frame-probe.mjs SITE_DIR RATE SECONDS
import { launchBrowser, serveSite, sleep } from "./cdp.mjs";

const site = process.argv[2] || "build-web/site";
const rate = Number(process.argv[3] || 6);
const seconds = Number(process.argv[4] || 40);
const { base, server } = await serveSite(site);

function screenOf(s) {
  if (!s) return "loading";
  if (s.scene === "Intro") return "intro";
  const names = { Menu: "menu", Running: "play", Over: "over" };
  return names[s.state] || String(s.state).toLowerCase();
}

const browser = await launchBrowser();
const frames = [];
try {
  const page = await browser.newPage({ width: 412, height: 732, scale: 2.625 });
  await page.send("Emulation.setCPUThrottlingRate", { rate });
  await page.navigate(base + "?seed=11&autoplay=1");
  await page.eval("window.ringguard.ready", 120000);
  const end = Date.now() + seconds * 1000;
  let labelled = 0;
  while (Date.now() < end) {
    await sleep(500);
    const screen = screenOf(await page.state());
    const times = await page.eval("window.ringguard.frameTimes()");
    for (; labelled < times.length; labelled++) frames.push([Math.round(times[labelled] * 100) / 100, screen]);
  }
} finally {
  await browser.close();
  server.kill();
}
console.log(JSON.stringify({ rate, frames }));
process.exit(0);
