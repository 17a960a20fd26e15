// The same seeded game in the page and on the desktop: for each seed of a table of 50, the built-in
// player plays SECONDS of game time headless with a fixed frame time in both builds, and both runs must
// end in the same state (time, frames, score, counts, the hash of every position on the field).
// Usage: node --experimental-websocket web/tests/seeds.test.mjs SITE_DIR NATIVE_BINARY [SECONDS]
import { createServer } from "node:http";
import { execFile } from "node:child_process";
import { readFileSync, existsSync, mkdtempSync, rmSync } from "node:fs";
import { join, extname } from "node:path";
import { tmpdir } from "node:os";
import { promisify } from "node:util";
import { launchBrowser } from "./cdp.mjs";

const [site = "build-web/site", native = "build/ringguard", secondsArg = "120"] = process.argv.slice(2);
const seconds = Number(secondsArg);
const seeds = Array.from({ length: 50 }, (_, i) => i + 1);
// What the end state must agree on; the rest (rectangles, texts) follows from these.
const keys = ["time", "frame", "scene", "state", "score", "highScore", "levelType", "continueCount",
              "moveForwardSpeed", "bulletSpeed", "activeBullets", "activeEnemies", "activeExtraGuns", "pickups",
              "fieldHash"];

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
const server = createServer((req, res) => {
  const path = join(site, new URL(req.url, "http://x").pathname.replace(/\/$/, "/index.html"));
  if (!existsSync(path)) { res.writeHead(404); res.end(); return; }
  res.writeHead(200, { "Content-Type": types[extname(path)] || "application/octet-stream" });
  res.end(readFileSync(path));
});
await new Promise(r => server.listen(0, "127.0.0.1", r));
const origin = "http://127.0.0.1:" + server.address().port;

const run = promisify(execFile);
async function nativeEnd(seed) {
  const dir = mkdtempSync(join(tmpdir(), "rg-seed-"));
  try {
    const { stdout } = await run(native, ["--headless", "--autoplay", "--seed", String(seed), "--seconds", String(seconds),
                                          "--dump-state", "--data-dir", dir], { maxBuffer: 1 << 24 });
    return JSON.parse(stdout.trim().split("\n").pop());
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

async function pageEnd(page, seed) {
  // A fresh store each time, as the desktop's fresh data directory.
  await page.send("Storage.clearDataForOrigin", { origin, storageTypes: "all" });
  await page.navigate(`${origin}/?headless=1&autoplay=1&seed=${seed}&seconds=${seconds}`);
  const end = await page.eval("window.ringguard.ended", 120000);
  if (end.code !== 0 || !end.state) throw new Error(`seed ${seed}: the page ended with code ${end.code}`);
  return JSON.parse(end.state);
}

let failures = 0;
const browser = await launchBrowser();
const started = Date.now();
try {
  const page = await browser.newPage({ width: 412, height: 915, scale: 1 });
  let scored = 0;
  for (const seed of seeds) {
    const [desk, web] = await Promise.all([nativeEnd(seed), pageEnd(page, seed)]);
    const differ = keys.filter(k => JSON.stringify(desk[k]) !== JSON.stringify(web[k]));
    if (differ.length) {
      failures++;
      console.log(`FAIL seed ${seed}: ` + differ.map(k => `${k} desktop ${JSON.stringify(desk[k])} page ${JSON.stringify(web[k])}`).join("; "));
    } else {
      console.log(`ok   seed ${seed}: score ${desk.score}, ${desk.state} at frame ${desk.frame}, field ${desk.fieldHash}`);
    }
    if (desk.score > 0) scored++;
  }
  // A table of games that never got going would agree trivially.
  if (scored < seeds.length / 2) {
    failures++;
    console.log(`FAIL only ${scored} of ${seeds.length} seeded games scored at all`);
  }
} catch (e) {
  failures++;
  console.log("FAIL the seeded runs ran: " + (e.stack || e));
} finally {
  await browser.close();
  server.close();
}
console.log(`${seeds.length} seeds of ${seconds} s in ${Math.round((Date.now() - started) / 1000)} s: ` +
            (failures ? failures + " failed" : "the page and the desktop ended every game alike"));
process.exit(failures ? 1 : 0);
