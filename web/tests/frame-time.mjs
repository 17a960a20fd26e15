// Measures the page under full load: the built-in player plays (?autoplay=1) for a while, then the time
// each frame took to run is read from window.ringguard.frameTimes(). Prints the median, the 95th
// percentile and the worst of the last 120 frames of play, and the game's state at that moment.
// Usage: node --experimental-websocket web/tests/frame-time.mjs SITE_DIR [SECONDS]
import { createServer } from "node:http";
import { readFileSync, existsSync } from "node:fs";
import { join } from "node:path";
import { launchBrowser, sleep } from "./cdp.mjs";

const site = process.argv[2] || "build-web/site";
const seconds = Number(process.argv[3] || 60);
const server = createServer((req, res) => {
  const path = join(site, new URL(req.url, "http://x").pathname.replace(/\/$/, "/index.html"));
  if (!existsSync(path)) { res.writeHead(404); res.end(); return; }
  const body = readFileSync(path);
  res.writeHead(200, { "Content-Length": body.length });
  res.end(body);
});
await new Promise(r => server.listen(0, "127.0.0.1", r));
const browser = await launchBrowser();
try {
  const page = await browser.newPage({ width: 412, height: 915, scale: 2 });
  await page.navigate("http://127.0.0.1:" + server.address().port + "/?seed=11&autoplay=1");
  await page.eval("window.ringguard.ready", 30000);
  await sleep(seconds * 1000);
  // Full load: a game in play with enemies on the field; the frames of the last two seconds.
  let s = await page.state();
  for (let i = 0; i < 300 && !(s.state === "Running" && s.activeEnemies > 0); i++) {
    await sleep(100);
    s = await page.state();
  }
  const frameBefore = s.frame, clockBefore = Date.now();
  await sleep(2000);
  s = await page.state();
  const fps = (s.frame - frameBefore) / ((Date.now() - clockBefore) / 1000);
  const times = (await page.eval("window.ringguard.frameTimes()")).slice(-120).sort((a, b) => a - b);
  const at = q => times[Math.min(times.length - 1, Math.floor(q * times.length))];
  console.log(`frame time over the last ${times.length} frames after ${seconds} s of autoplay: ` +
              `median ${at(0.5).toFixed(2)} ms, 95th percentile ${at(0.95).toFixed(2)} ms, worst ${times[times.length - 1].toFixed(2)} ms`);
  console.log(`frames drawn per second during those two seconds: ${fps.toFixed(1)}`);
  console.log(`state: ${s.state}, score ${s.score}, ${s.activeBullets} bullets, ${s.activeEnemies} enemies, ${s.activeExtraGuns} extra guns`);
} finally {
  await browser.close();
  server.close();
}
