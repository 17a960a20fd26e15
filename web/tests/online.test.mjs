// The page online, in headless Chromium, against a real ringguard-server on 127.0.0.1 (another origin
// than the page's, allowed with --allow-origin): a rival on the board; the page started while the
// server is down plays, queues its best, keeps the queue across a reload, signs in and posts it when
// the server is back, and its sign-in sync loads the board with both players.
// Usage: node --experimental-websocket web/tests/online.test.mjs SITE_DIR RINGGUARD_SERVER
import { createServer } from "node:http";
import { spawn } from "node:child_process";
import { readFileSync, existsSync, mkdtempSync, rmSync } from "node:fs";
import { join, extname } from "node:path";
import { tmpdir } from "node:os";
import { launchBrowser, sleep } from "./cdp.mjs";

const site = process.argv[2] || "build-web/site";
const serverBinary = process.argv[3] || "build/ringguard-server";
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".webmanifest": "application/manifest+json", ".png": "image/png", ".ico": "image/x-icon" };
const pages = createServer((req, res) => {
  const path = join(site, new URL(req.url, "http://x").pathname.replace(/\/$/, "/index.html"));
  if (!existsSync(path) || /\.(br|gz)$/.test(path)) { res.writeHead(404); res.end(); return; }
  const body = readFileSync(path);
  res.writeHead(200, { "Content-Type": types[extname(path)] || "application/octet-stream", "Content-Length": body.length });
  res.end(body);
});
await new Promise(r => pages.listen(0, "127.0.0.1", r));
const origin = "http://127.0.0.1:" + pages.address().port;

const data = mkdtempSync(join(tmpdir(), "rg-online-web-"));
let games = null;  // the server process
let port = 0;
async function startServer() {
  games = spawn(serverBinary, ["--listen", "127.0.0.1:" + port, "--data-dir", data, "--allow-origin", origin],
                { stdio: ["ignore", "pipe", "inherit"] });
  const line = await new Promise((resolve, reject) => {
    let out = "";
    games.stdout.on("data", d => { out += d; if (out.includes("\n")) resolve(out.split("\n")[0]); });
    games.on("exit", code => reject(new Error("the server exited with " + code + ": " + out)));
  });
  port = Number(/127\.0\.0\.1:(\d+)/.exec(line)[1]);
}
async function stopServer() {
  const exited = new Promise(r => games.on("exit", r));
  games.kill("SIGTERM");
  await exited;
}
const api = async (method, path, body, token) => {
  const headers = token ? { Authorization: "Bearer " + token } : {};
  const r = await fetch("http://127.0.0.1:" + port + path, { method, headers, body: body && JSON.stringify(body) });
  return r.json();
};

let failures = 0;
function check(ok, what) {
  console.log((ok ? "ok   " : "FAIL ") + what);
  if (!ok) failures++;
}

const browser = await launchBrowser();
try {
  // A rival with a name and a low score, then the server goes away.
  await startServer();
  const rival = await api("POST", "/v1/players");
  const { token } = await api("POST", "/v1/tokens", { id: rival.id, secret: rival.secret });
  await api("PUT", "/v1/players/me", { name: "Rival" }, token);
  await api("POST", "/v1/leaderboards/rg.leaderboard.easy/scores", { score: 1 }, token);
  await stopServer();

  const page = await browser.newPage({ width: 412, height: 915, scale: 2 });
  const waitFor = (pred, what) =>
    page.waitFor(pred, what, 60000, st => ({ state: st.state, highScore: st.highScore, games: st.games }));
  const address = origin + "/?seed=3&autoplay=1&games-server=" + encodeURIComponent("http://127.0.0.1:" + port);
  await page.navigate(address);
  await page.eval("window.ringguard.ready", 30000);
  let s = await page.state();
  check(s.games && s.games.online === true, "the address's games-server makes the page play online");

  s = await waitFor(st => st.state === "Over" && st.highScore > 1, "a lost game with a best");
  const best = s.highScore;
  s = await waitFor(st => st.games.pending >= 1 && st.games.lastError !== "", "the best waiting while the server is down");
  check(!s.games.signedIn, "no sign-in without the server");
  check(page.console.filter(l => /Games server: /.test(l)).length === 1, "the server away is said once in the console");
  await sleep(1500);  // the store is written to IndexedDB after the frame that changed it

  await page.reload();
  await page.eval("window.ringguard.ready", 30000);
  s = await page.state();
  check(s.games.pending >= 1, "the queue is kept across a reload (" + s.games.pending + " waiting)");

  await startServer();
  s = await waitFor(st => st.games.signedIn && st.games.pending === 0 && st.games.lastError === "", "the queue sent");
  const board = await api("GET", "/v1/leaderboards/rg.leaderboard.easy");
  const mine = board.entries.find(e => e.id !== rival.id);
  check(board.players === 2 && mine && mine.score >= best && board.entries[0].score >= board.entries[1].score,
        "the page's best " + best + " is on the board beside the rival's, in order: " + JSON.stringify(board.entries));
  check(board.entries.some(e => e.name === "Rival"), "the rival's name is on the board");

  // A fresh start: the sign-in's sync loads the board, which holds both players.
  await page.reload();
  await page.eval("window.ringguard.ready", 30000);
  const end = Date.now() + 30000;
  while (Date.now() < end && !page.console.some(l => /loaded from the games server, \d+ entries of 2 players/.test(l))) await sleep(100);
  check(page.console.some(l => /loaded from the games server, \d+ entries of 2 players/.test(l)),
        "the page loads the board with both players");
  check(page.console.some(l => /PlayerScore Rank: 1, Value: /.test(l)), "the page sees its own rank");
  const text = JSON.stringify(await page.state());
  check(!text.includes(rival.secret) && !/"secret"|"token"/.test(text), "the state object holds no secret or token");
} catch (e) {
  console.log("FAIL " + e.message);
  failures++;
} finally {
  await browser.close();
  pages.close();
  if (games && games.exitCode === null) await stopServer();
  rmSync(data, { recursive: true, force: true });
}
console.log(failures ? failures + " checks failed" : "all checks passed");
process.exit(failures ? 1 : 0);
