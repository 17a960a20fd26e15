// Plays the page in headless Chromium at a phone's size through real touch events: the intro, the
// menu, closing the instructions, PLAY, a touch that arms and fires; every interruption (a hidden page,
// a turn, a lost focus) pauses, the back gesture is the back key, a lost drawing context comes back;
// then a reload that keeps the store, the install check and a start offline, an address with a shared
// link's parameters, blocked site data, a second tab that is refused, and a bad flag that is explained.
// Usage: node --experimental-websocket web/tests/browser.test.mjs SITE_DIR
import { createServer } from "node:http";
import { readFileSync, writeFileSync, existsSync, cpSync, mkdtempSync, rmSync } from "node:fs";
import { join, extname } from "node:path";
import { tmpdir } from "node:os";
import { brotliCompressSync, gzipSync } from "node:zlib";
import { launchBrowser, sleep } from "./cdp.mjs";
import { decodePng } from "./png.mjs";

let site = process.argv[2] || "build-web/site";
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".webmanifest": "application/manifest+json", ".png": "image/png", ".ico": "image/x-icon" };
let offline = false;  // the network is gone: every connection is dropped
const server = createServer((req, res) => {
  if (offline) { req.socket.destroy(); return; }
  // Downloads for the game's downloader: a small body, a declared and an undeclared oversized one.
  const route = new URL(req.url, "http://x").pathname;
  if (route === "/files/small") { res.writeHead(200, { "Content-Length": 10 }); res.end("0123456789"); return; }
  if (route === "/files/declared-huge") { res.writeHead(200, { "Content-Length": 17 << 20 }); res.end(); return; }
  if (route === "/files/streamed-huge") {
    res.writeHead(200, { "Content-Type": "application/octet-stream" });  // chunked: no length given
    const chunk = Buffer.alloc(1 << 20);
    let sent = 0;
    const more = () => { while (sent < 17 && res.write(chunk)) sent++; if (sent >= 17) res.end(); else res.once("drain", () => { sent++; more(); }); };
    res.on("error", () => {});
    more();
    return;
  }
  const path = join(site, route.replace(/\/$/, "/index.html"));
  if (!existsSync(path) || /\.(br|gz)$/.test(path)) { res.writeHead(404); res.end(); return; }
  // The precompressed copy the browser takes, as scripts/web serves them.
  const accepted = String(req.headers["accept-encoding"] || "");
  let file = path, encoding = null;
  for (const [name, suffix] of [["br", ".br"], ["gzip", ".gz"]])
    if (accepted.includes(name) && existsSync(path + suffix)) { file = path + suffix; encoding = name; break; }
  const body = readFileSync(file);
  const headers = { "Content-Type": types[extname(path)] || "application/octet-stream", "Content-Length": body.length, "Vary": "Accept-Encoding" };
  if (encoding) headers["Content-Encoding"] = encoding;
  res.writeHead(200, headers);
  res.end(body);
});
await new Promise(r => server.listen(0, "127.0.0.1", r));
const base = "http://127.0.0.1:" + server.address().port + "/";

// From the page's load to a running game, by touches: the first-launch instructions closed, PLAY, a
// touch on the play area. The state object then.
async function startGame(p, dpr) {
  let st = await p.state();
  const tap = async name => {
    const r = st.rects[name];
    const c = await p.eval("(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return [r.left, r.top, r.height]; })()");
    await p.touch([[c[0] + (r[0] + r[2] / 2) / dpr, c[1] + c[2] - (r[1] + r[3] / 2) / dpr]]);
  };
  for (let i = 0; i < 50 && st.active.panelInstrution !== true; i++) { await sleep(100); st = await p.state(); }
  if (st.active.panelInstrution) { await tap("btnCloseInstruction"); await sleep(500); st = await p.state(); }
  await tap("btnStart");
  await sleep(500);
  st = await p.state();
  await tap("playArea");
  for (let i = 0; i < 30 && !(st.state === "Running" && st.activeBullets > 0); i++) { await sleep(100); st = await p.state(); }
  return st;
}

let failures = 0;
function check(ok, what) {
  console.log((ok ? "ok   " : "FAIL ") + what);
  if (!ok) failures++;
}

const browser = await launchBrowser();
const W = 412, H = 915, DPR = 2;
try {
  const page = await browser.newPage({ width: W, height: H, scale: DPR });
  await browser.send("Browser.grantPermissions", { origin: base.slice(0, -1), permissions: ["wakeLockScreen"] })
    .catch(e => console.log("note: cannot grant the wake lock: " + e.message));
  // Whether the page asks for its store to be kept (the browser may say no to a page never installed).
  await page.send("Page.addScriptToEvaluateOnNewDocument", { source:
    "if (navigator.storage && navigator.storage.persist) { const ask = navigator.storage.persist.bind(navigator.storage);" +
    " navigator.storage.persist = () => { window.rgPersistAsked = (window.rgPersistAsked || 0) + 1; return ask(); }; }" });
  // Screen pixels of the state object (origin lower-left) to the page's CSS pixels.
  const toPage = async (x, y) => {
    const c = await page.eval("(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return [r.left, r.top, r.height]; })()");
    return [c[0] + x / DPR, c[1] + c[2] - y / DPR];
  };
  const centreOf = async (state, name) => {
    const r = state.rects[name];
    if (!r) throw new Error("no rectangle for " + name);
    return toPage(r[0] + r[2] / 2, r[1] + r[3] / 2);
  };
  const waitFor = (pred, what, ms) => page.waitFor(pred, what, ms);

  const times = [];
  let fresh = null;  // the store of a player who never played
  for (let i = 0; i < 3; i++) {
    await page.navigate(base + "?seed=3");
    await page.eval("window.ringguard.ready", 30000);
    times.push(await page.eval("performance.now()"));
    if (!fresh) fresh = (await page.state()).prefs;
  }
  times.sort((a, b) => a - b);
  console.log("navigation to ready: median " + Math.round(times[1]) + " ms of " + times.map(Math.round).join(", "));

  let s = await page.state();
  check(s && s.scene === "Intro", "the page opens on the intro");
  const size = await page.eval("[document.getElementById('canvas').width, document.getElementById('canvas').height]");
  check(size[0] === W * DPR && size[1] === H * DPR, "the canvas fills the viewport at the device pixel ratio (" + size + ")");

  const audioState = () => page.eval("Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'");
  check((await audioState()) === "suspended", "no sound before the first touch (the browser's rule)");
  await page.touch([[W / 2, H / 2]]);
  await sleep(200);
  check((await audioState()) === "running", "the first touch starts the sound");
  s = await waitFor(s => s.state === "Menu", "the menu after a touch on the intro");
  s = await waitFor(s => s.active.panelInstrution === true && s.interactable.btnCloseInstruction !== false,
                    "the instructions on the menu", 5000).catch(e => { check(false, e.message); return s; });
  check(s.active.panelInstrution === true, "the menu shows the instructions");
  await page.touch([await centreOf(s, "btnCloseInstruction")]);
  s = await waitFor(s => s.active.panelInstrution === false, "the instructions to close");
  check(true, "a touch on the close button closes the instructions");
  await page.touch([await centreOf(s, "btnStart")]);
  s = await waitFor(s => s.state === "Armed" || s.state === "Running", "PLAY to arm the game");
  check(true, "PLAY arms the game (" + s.state + ")");
  const [px, py] = await centreOf(s, "playArea");
  const drag = [[px, py]];
  for (let k = 1; k <= 10; k++) drag.push([px + k * 6, py - k * 4]);
  await page.touch(drag);
  s = await waitFor(s => s.state === "Running" && s.activeBullets > 0, "a touch to start play and fire");
  check(true, "a touch and drag starts play and fires (" + s.activeBullets + " bullets)");

  const shot = await page.screenshot();
  if (process.env.RG_WEB_SHOT) (await import("node:fs")).writeFileSync(process.env.RG_WEB_SHOT, shot);
  const pngW = shot.readUInt32BE(16), pngH = shot.readUInt32BE(20);
  check(shot.subarray(1, 4).toString() === "PNG" && pngW === W * DPR && pngH === H * DPR, "a screenshot of play, " + pngW + "x" + pngH);
  // What must be visible in play: the pause and home buttons drawn where the state says they are
  // (bright pixels in their rectangles), and the bright ring of the field around the centre.
  const image = decodePng(shot);
  const brightIn = (x0, y0, w, h) => {  // screen pixels, origin lower-left
    let bright = 0, all = 0;
    for (let y = Math.max(0, Math.floor(y0)); y < Math.min(image.height, y0 + h); y += 2)
      for (let x = Math.max(0, Math.floor(x0)); x < Math.min(image.width, x0 + w); x += 2) {
        const i = ((image.height - 1 - y) * image.width + x) * 4;
        all++;
        if (Math.max(image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]) > 180) bright++;
      }
    return all ? bright / all : 0;
  };
  for (const name of ["btnPause", "btnHome"]) {
    const r = s.rects[name];
    const share = r ? brightIn(r[0], r[1], r[2], r[3]) : 0;
    check(share > 0.02, `${name} is visible where the state puts it (${(100 * share).toFixed(1)}% bright)`);
  }
  const ringShare = brightIn(0, image.height * 0.3, image.width, image.height * 0.4);
  check(ringShare > 0.01, `the field's ring is visible around the centre (${(100 * ringShare).toFixed(1)}% bright)`);
  const background = brightIn(0, 0, image.width, image.height * 0.15);
  check(background < 0.05, `the lower screen is the dark background (${(100 * background).toFixed(1)}% bright)`);
  const pause = s.rects.btnPause;
  check(s.active.btnPause && pause && pause[0] >= 0 && pause[1] >= 0 && pause[0] + pause[2] <= W * DPR && pause[1] + pause[3] <= H * DPR,
        "the pause button is on the screen during play");
  check(s.active.panelMenu === false, "the menu is gone during play");

  // Downloads go through the browser's fetch with the game's limits and messages.
  const download = url => page.eval(`window.ringguard.download(${JSON.stringify(url)})`, 60000);
  let d = await download(base + "files/small");
  check(d.error === null && d.status === 200 && d.bytes === 10, "a download arrives whole: " + JSON.stringify(d));
  d = await download(base + "files/missing");
  check(/the server answered HTTP 404/.test(d.error || ""), "a missing file is an HTTP error: " + d.error);
  d = await download(base + "files/declared-huge");
  check(/the body is larger than 16777216 bytes/.test(d.error || ""), "a declared oversized body is refused: " + d.error);
  d = await download(base + "files/streamed-huge");
  check(/the body is larger than 16777216 bytes/.test(d.error || "") && d.bytes === 0,
        "an oversized body without a length is cut off: " + d.error);
  d = await download("ftp://127.0.0.1/file");
  check(/only http and https addresses are downloaded/.test(d.error || ""), "only http and https: " + d.error);

  // Hidden (another tab in front, as a phone app sent to the background): no frames and no sound;
  // shown again, the game waits in its pause panel, and the sound plays.
  const other = await browser.newPage({ width: W, height: H, scale: DPR });
  await browser.send("Target.activateTarget", { targetId: other.targetId });
  await sleep(300);
  const hiddenAt = await page.state();
  await sleep(1000);
  const stillHidden = await page.state();
  check((await page.eval("document.visibilityState")) === "hidden" && stillHidden.frame === hiddenAt.frame &&
        stillHidden.time === hiddenAt.time, "a hidden page runs no frames (the game time stands still)");
  check((await audioState()) !== "running", "a hidden page is silent (" + (await audioState()) + ")");
  await browser.send("Target.activateTarget", { targetId: page.targetId });
  await other.close();
  await sleep(1000);
  let shown = await page.state();
  check(shown.frame > stillHidden.frame && shown.state === "Paused" && shown.texts.txtControls === "Drag to resume" &&
        shown.active.btnPause === false,
        "shown again, the game waits in its pause panel (" + shown.state + ", " + JSON.stringify(shown.texts.txtControls) + ")");
  check((await audioState()) === "running", "shown again, the sound plays");
  check((await page.eval("window.ringguard.screenAwake()")) === false, "no wake lock while paused");

  // The player resumes, through the countdown.
  const resume = async what => {
    const p = await page.state();
    await page.touch([await centreOf(p, "playArea")]);
    await waitFor(s => s.state === "Countdown", what + ": the countdown");
    return waitFor(s => s.state === "Running", what + ": play again", 6000);
  };
  s = await resume("after the hidden page");
  check(true, "a touch resumes the game after its countdown");
  let awake = false;
  for (let i = 0; i < 20 && !awake; i++) { awake = await page.eval("window.ringguard.screenAwake()"); if (!awake) await sleep(100); }
  check(awake === true, "the screen wake lock holds during play");

  // Turned: pauses. Turned back, the game waits for the player.
  await page.send("Emulation.setDeviceMetricsOverride", { width: H, height: W, deviceScaleFactor: DPR, mobile: true,
                                                          screenOrientation: { type: "landscapePrimary", angle: 90 } });
  s = await waitFor(s => s.state === "Paused", "a turn to pause the game", 3000).catch(e => { check(false, e.message); return s; });
  check(s.state === "Paused", "a turn pauses the running game");
  await page.send("Emulation.setDeviceMetricsOverride", { width: W, height: H, deviceScaleFactor: DPR, mobile: true,
                                                          screenOrientation: { type: "portraitPrimary", angle: 0 } });
  await sleep(500);
  check((await page.state()).state === "Paused", "turned back, the game still waits in its pause");

  // The drawing context lost and given back: everything is drawn again.
  const ringNow = async () => {
    const img = decodePng(await page.screenshot());
    let bright = 0, all = 0;
    for (let y = Math.floor(img.height * 0.3); y < img.height * 0.7; y += 3)
      for (let x = 0; x < img.width; x += 3) {
        const i = (y * img.width + x) * 4;
        all++;
        if (Math.max(img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]) > 180) bright++;
      }
    return bright / all;
  };
  // The extension is taken before the loss: a lost context gives none.
  const loseContext = what => page.eval(`(() => { const c = document.getElementById("canvas");
    const gl = c.getContext("webgl2") || c.getContext("webgl");
    const ext = window.rgLoseContext || (window.rgLoseContext = gl && gl.getExtension("WEBGL_lose_context"));
    if (!ext) return false;
    ext.${what}();
    return true; })()`);
  const drawn = await ringNow();
  if (await loseContext("loseContext")) {
    await sleep(500);
    const lost = await ringNow();
    await loseContext("restoreContext");
    await sleep(1500);
    const back = await ringNow();
    check(drawn > 0.01 && lost < drawn / 4 && back > drawn / 2,
          `a lost drawing context comes back and the field is drawn again (bright ${(100 * drawn).toFixed(1)}% → ` +
          `${(100 * lost).toFixed(1)}% lost → ${(100 * back).toFixed(1)}%)`);
    check(page.console.some(l => /drawing everything again/.test(l)), "the page says the drawing came back");
  } else {
    check(false, "this Chromium cannot lose a WebGL context on request (WEBGL_lose_context)");
  }
  s = await resume("after the lost context");
  check(true, "the game plays on after its drawing came back");

  // A lost window focus pauses (a desktop window behind another one).
  await page.eval("window.dispatchEvent(new FocusEvent('blur'))");
  s = await waitFor(s => s.state === "Paused", "a lost focus to pause the game", 3000).catch(e => { check(false, e.message); return s; });
  check(s.state === "Paused", "a lost focus pauses the running game");

  // The back gesture is the back key: from a game, back to the menu; the page stays.
  await page.eval("history.back()");
  s = await waitFor(s => s.state === "Menu", "the back gesture to lead to the menu", 3000).catch(e => { check(false, e.message); return s; });
  check(s.state === "Menu" && (await page.eval("location.pathname")) === "/", "the back gesture goes back to the menu, on the page");
  check((await page.eval("!!(history.state && history.state.ringguard)")) === true, "the page keeps its back entry for the next gesture");

  // The store outlives the page: what was written before the reload is read after it.
  // The store as it stands once no write has come for a second (and so has been written out).
  let before = (await page.state()).prefs;
  for (let i = 0; i < 10; i++) {
    await sleep(1000);
    const now = (await page.state()).prefs;
    if (JSON.stringify(now) === JSON.stringify(before)) break;
    before = now;
  }
  await page.reload();
  await page.eval("window.ringguard.ready", 30000);
  s = await page.state();
  check(JSON.stringify(before) !== JSON.stringify(fresh), "playing changed the store: " + JSON.stringify(before));
  check(JSON.stringify(s.prefs) === JSON.stringify(before), "a reload keeps the store: " + JSON.stringify(s.prefs));

  check((await page.eval("window.rgPersistAsked || 0")) > 0, "the page asks for its store to be kept (navigator.storage.persist)");
  // Installable: the manifest, its icons and the service worker, as Chromium's own check sees them.
  await page.eval("navigator.serviceWorker.ready.then(() => true)", 30000);
  const { installabilityErrors } = await page.send("Page.getInstallabilityErrors");
  check(installabilityErrors.length === 0, "Chromium finds the page installable: " + JSON.stringify(installabilityErrors));
  const manifest = await page.send("Page.getAppManifest", {});
  check(manifest.errors.length === 0 && /"display": "fullscreen"/.test(manifest.data) && /maskable/.test(manifest.data),
        "the manifest reads without errors: " + JSON.stringify(manifest.errors));
  for (const icon of ["favicon.ico", "apple-touch-icon.png", "icon-192.png", "icon-512.png", "icon-maskable-512.png"]) {
    const got = await page.eval(`fetch(${JSON.stringify(icon)}).then(async r => [r.status, r.headers.get("Content-Type"), (await r.arrayBuffer()).byteLength])`);
    check(got[0] === 200 && got[2] > 100, `${icon} is there (${got.join(", ")})`);
  }
  // Offline after one visit: the service worker starts the page with no network at all.
  offline = true;
  await page.reload();
  await page.eval("window.ringguard.ready", 30000).then(() => check(true, "the page starts offline after one visit"),
                                                         e => check(false, "the page starts offline: " + e.message));
  offline = false;

  // An update: a new build's worker caches it whole while the old build plays on, and the next start
  // (no page of the old build left open) is the new build, with the old build's cache gone.
  const builtSite = site;
  const nextSite = mkdtempSync(join(tmpdir(), "rg-next-build-"));
  cpSync(builtSite, nextSite, { recursive: true });
  const rewrite = (name, change) => {
    const text = change(readFileSync(join(nextSite, name), "utf8"));
    writeFileSync(join(nextSite, name), text);
    writeFileSync(join(nextSite, name + ".br"), brotliCompressSync(text));
    writeFileSync(join(nextSite, name + ".gz"), gzipSync(text));
  };
  rewrite("index.html", t => t.replace("<title>RingGuard</title>", "<title>RingGuard</title><meta name=\"rg-build\" content=\"next\">"));
  rewrite("sw.js", t => t.replace(/const VERSION = "([^"]*)"/, 'const VERSION = "next-$1"'));
  const buildOf = () => page.eval("document.querySelector('meta[name=rg-build]') ? 'next' : 'first'");
  site = nextSite;
  await page.reload();
  await page.eval("window.ringguard.ready", 30000);
  check((await buildOf()) === "first", "after an update the open page still plays the build it started with");
  let waiting = false;
  for (let i = 0; i < 100 && !waiting; i++) {
    waiting = await page.eval("navigator.serviceWorker.getRegistration().then(r => !!(r && r.waiting))");
    if (!waiting) await sleep(100);
  }
  check(waiting, "the new build's worker has cached it and waits for the next start");
  await page.navigate("about:blank");  // the last page of the first build goes
  await sleep(1000);
  await page.navigate(base);
  await page.eval("window.ringguard.ready", 30000);
  const caches = await page.eval("caches.keys()");
  check((await buildOf()) === "next" && caches.length === 1 && caches[0].startsWith("ringguard-next-"),
        "the next start is the new build, and only its cache is kept: " + JSON.stringify(caches));
  site = builtSite;
  rmSync(nextSite, { recursive: true, force: true });

  // A link opens in a new tab: the settings' About button.
  await page.touch([[W / 2, H / 2]]);
  s = await waitFor(s => s.state === "Menu", "the menu after the reload");
  await sleep(700);
  s = await page.state();
  if (s.active.panelInstrution) {
    await page.touch([await centreOf(s, "btnCloseInstruction")]);
    s = await waitFor(s => !s.active.panelInstrution, "the instructions to close after the reload");
  }
  await page.touch([await centreOf(s, "btnSetting")]);
  s = await waitFor(s => s.active.panelSetting, "the settings to open");
  await sleep(500);
  s = await page.state();
  await page.touch([await centreOf(s, "btnAbout")]);
  let opened = null;
  for (let i = 0; i < 30 && !opened; i++) {
    await sleep(100);
    const { targetInfos } = await browser.send("Target.getTargets");
    opened = targetInfos.find(t => t.type === "page" && t.url.startsWith("https://ringguard.example"));
  }
  check(!!opened, "the About button opens its address in a new tab" + (opened ? ": " + opened.url : ""));
  if (opened) {
    check(opened.canAccessOpener === false, "the new tab has no access back to the game (noopener)");
    await browser.send("Target.closeTarget", { targetId: opened.targetId });
  }

  // A shared link's parameters are no flags: the game starts, and the console says what it left out.
  // Scene names match in any case.
  await page.navigate(base + "?utm_source=news&fbclid=IwAR0abc&scene=game&seed=3");
  await page.eval("window.ringguard.ready", 30000).then(() => check(true, "an address with utm_source and fbclid starts the game"),
                                                         e => check(false, "tracking parameters: " + e.message));
  s = await page.state();
  check(s && s.scene === "Game", "scene=game opens the Game scene (" + (s && s.scene) + ")");
  check(page.console.some(l => /ignoring the address's parameter 'utm_source'/.test(l)) &&
        page.console.some(l => /ignoring the address's parameter 'fbclid'/.test(l)), "the console names each parameter left out");
  await page.navigate("about:blank");  // lets go of the store for the pages below

  // Site data blocked (the lock's SecurityError) or no IndexedDB: the whole game plays without saving
  // and says so once; without Web Locks the console says it in one line.
  for (const [what, script, expected] of [
    ["blocked site data", "navigator.locks.request = () => Promise.reject(new DOMException('The request was denied.', 'SecurityError'));",
     /not saved: this browser blocks site data/],
    ["no IndexedDB and no Web Locks", "Object.defineProperty(window, 'indexedDB', { value: undefined });" +
     "Object.defineProperty(Navigator.prototype, 'locks', { get() { return undefined; } });", /not saved: .*no IndexedDB/]]) {
    const p = await browser.newPage({ width: W, height: H, scale: DPR });
    await p.send("Page.addScriptToEvaluateOnNewDocument", { source: script });
    await p.navigate(base + "?scene=Game");
    const started = await p.eval("window.ringguard.ready.then(() => true)", 30000).catch(e => e.message);
    check(started === true, `with ${what} the game starts: ${started}`);
    const notice = await p.eval("window.ringguard.notice");
    check(expected.test(notice || ""), `with ${what} the page says so: ${JSON.stringify(notice)}`);
    const st = await startGame(p, DPR);
    check(st.state === "Running" && st.activeBullets > 0, `with ${what} the game plays (${st.state}, ${st.activeBullets} bullets)`);
    const lines = p.console.filter(l => /not saved|no Web Locks/.test(l));
    check(lines.length === (/Web Locks/.test(what) ? 2 : 1), `with ${what} it is said once: ${JSON.stringify(lines)}`);
    await p.close();
  }

  // A tablet turned and a desktop window left for another: each pauses its running game.
  for (const [what, size, interrupt] of [
    ["a tablet turned", { width: 800, height: 1280, scale: 2, mobile: true },
     p => p.send("Emulation.setDeviceMetricsOverride", { width: 1280, height: 800, deviceScaleFactor: 2, mobile: true,
                                                          screenOrientation: { type: "landscapePrimary", angle: 90 } })],
    ["a desktop window that lost the focus", { width: 1280, height: 720, scale: 1, mobile: false },
     p => p.eval("window.dispatchEvent(new FocusEvent('blur'))")]]) {
    const p = await browser.newPage(size);
    await p.navigate(base + "?scene=Game");
    await p.eval("window.ringguard.ready", 30000);
    let st = await startGame(p, size.scale);
    check(st.state === "Running", `${what}: the game runs (${st.state})`);
    await interrupt(p);
    for (let i = 0; i < 30 && st.state !== "Paused"; i++) { await sleep(100); st = await p.state(); }
    check(st.state === "Paused" && st.texts.txtControls === "Drag to resume", `${what}: the game pauses (${st.state})`);
    await p.close();
  }
  await page.navigate(base);  // holds the store again
  await page.eval("window.ringguard.ready", 30000);

  // A second tab on the same store is refused and says why.
  // It is a wide screen on a slow network: the loading bar counts up, and the canvas fills the page
  // (the game lays itself out for a wide screen, and a touch anywhere reaches it).
  const second = await browser.newPage({ width: 1280, height: 720, scale: 1, mobile: false });
  await second.send("Network.enable");
  await second.send("Network.setBypassServiceWorker", { bypass: true });  // the slow network, not the offline copy
  await second.send("Network.emulateNetworkConditions",
                    { offline: false, latency: 20, downloadThroughput: 2 << 20, uploadThroughput: 1 << 20 });
  await second.send("Page.navigate", { url: base });
  const seen = new Set();
  for (let i = 0; i < 100; i++) {
    const text = await second.eval("(document.getElementById('percent') || {}).textContent || ''").catch(() => "");
    const m = /Loading (\d+)%/.exec(text);
    if (m) seen.add(Number(m[1]));
    if (await second.eval("!!(window.ringguard && window.ringguard.message)").catch(() => false)) break;
    await sleep(50);
  }
  const between = [...seen].filter(p => p > 0 && p < 100);
  check(between.length > 0, "the loading bar shows its percentage while the page loads: " + [...seen].sort((a, b) => a - b).join(" "));
  const column = await second.eval("(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return [r.left, r.width, r.height]; })()");
  check(column[0] === 0 && column[1] === 1280 && column[2] === 720,
        "on a wide screen the canvas fills the page: " + column.map(Math.round));
  const refused = await second.eval("window.ringguard.message");
  check(refused && /open in another tab/.test(refused), "a second tab says the game is open in another tab");
  check((await second.eval("window.ringguard.state()")) === null, "the second tab plays nothing");
  await second.close();

  // A bad flag in the address: the command line's own message, and no game.
  await page.navigate(base + "?seed=abc");
  await sleep(1500);
  const bad = await page.eval("window.ringguard.message");
  check(bad && /--seed/.test(bad) && /abc/.test(bad), "a bad flag is explained in the page: " + JSON.stringify(bad));
  check((await page.eval("window.ringguard.state()")) === null, "with a bad flag the game does not start");
  // The page's text is plain (no terminal colour codes) and a long value wraps inside the screen.
  check(page.console.some(l => /^warning: /.test(l)) && !page.console.some(l => l.includes("\u001b")),
        "the console's log lines are plain text, without colour codes");
  await page.navigate(base + "?scene=" + "x".repeat(60) + "&seed=" + "9".repeat(300));
  await sleep(1500);
  const fits = await page.eval(`(() => { const pre = document.querySelector("#message pre");
    return pre ? [pre.scrollWidth, pre.clientWidth, pre.textContent.includes("\u001b")] : null; })()`);
  check(fits && fits[0] <= fits[1] && !fits[2], "a long bad value wraps in the page, in plain text: " + JSON.stringify(fits));

  // A notch and a home bar: the browser's safe-area insets become the game's safe area.
  let insets = true;
  await page.send("Emulation.setSafeAreaInsetsOverride", { insets: { top: 40, bottom: 30, left: 0, right: 0 } })
    .catch(() => { insets = false; });
  if (insets) {
    await page.navigate(base + "?scene=Game");
    await page.eval("window.ringguard.ready", 30000);
    await sleep(300);
    s = await page.state();
    const m = s.rects.panelMenu;
    check(Math.abs(m[1] - 30 * DPR) < 1 && Math.abs(m[3] - (H - 70) * DPR) < 1 && Math.abs(m[2] - W * DPR) < 1,
          "the menu fits the safe area of the browser's insets: " + JSON.stringify(m.map(Math.round)));
    // Turned to landscape: the notch goes to a side, the canvas fills the wider page, and the menu fits
    // the new safe area with every button in it.
    // (The insets first, as a phone has them in place when it tells the page of its new size.)
    await page.send("Emulation.setSafeAreaInsetsOverride", { insets: { top: 0, bottom: 20, left: 40, right: 0 } });
    await page.send("Emulation.setDeviceMetricsOverride", { width: H, height: W, deviceScaleFactor: DPR, mobile: true });
    await sleep(800);
    s = await page.state();
    const turned = s.rects.panelMenu;
    check(Math.abs(turned[0] - 40 * DPR) < 1 && Math.abs(turned[1] - 20 * DPR) < 1 && Math.abs(turned[2] - (H - 40) * DPR) < 1 &&
          Math.abs(turned[3] - (W - 20) * DPR) < 1,
          "turned, the menu fits the new safe area: " + JSON.stringify(turned.map(Math.round)));
    const outside = ["btnStart", "btnPrev", "btnNext", "btnTheme0", "btnTheme1", "btnSetting"].filter(n => {
      const r = s.rects[n];
      return !(r[0] >= turned[0] - 1 && r[1] >= turned[1] - 1 && r[0] + r[2] <= turned[0] + turned[2] + 1 &&
               r[1] + r[3] <= turned[1] + turned[3] + 1);
    });
    check(outside.length === 0, "turned, every menu button is inside the safe area" + (outside.length ? ": not " + outside : ""));
    // A touch at the screen's left edge, in the notch's strip beside the portrait column, starts a game.
    await page.touch([await centreOf(s, "btnStart")]);
    await waitFor(st => st.state === "Armed", "a game armed by PLAY");
    await page.touch([[8, W / 2], [20, W / 2 - 40]]);
    s = await waitFor(st => st.state === "Running" || st.state === "Countdown", "a game started beside the column", 5000)
      .catch(() => null);
    check(!!s, "turned, a touch at the screen's left edge, beside the column, starts the game");
    // Turned the other way round: the notch moves to the right without a resize, and the play panel
    // follows it.
    await page.send("Emulation.setSafeAreaInsetsOverride", { insets: { top: 0, bottom: 20, left: 0, right: 40 } });
    s = await waitFor(st => Math.abs(st.rects.panelGamePlay[0]) < 1, "the play panel at the left edge", 5000)
      .catch(() => null);
    const swapped = s ? s.rects.panelGamePlay : null;
    check(!!swapped && Math.abs(swapped[2] - (H - 40) * DPR) < 1 && Math.abs(swapped[1] - 20 * DPR) < 1,
          "insets changed without a resize are read again: " + JSON.stringify(swapped && swapped.map(Math.round)));
  } else {
    console.log("note: this Chromium cannot emulate safe-area insets; not checked");
  }
  await page.close();
  // A browser without WebGL or without WebAssembly gets a message, not a blank canvas.
  for (const [flags, script, expected] of [[["--disable-webgl", "--disable-3d-apis"], "", /cannot draw/],
                                           [[], "delete window.WebAssembly;", /no WebAssembly/]]) {
    const lacking = await launchBrowser({ extraArgs: flags });
    try {
      const p = await lacking.newPage({ width: W, height: H, scale: DPR });
      if (script) await p.send("Page.addScriptToEvaluateOnNewDocument", { source: script });
      await p.navigate(base);
      let message = null;
      for (let i = 0; i < 50 && !message; i++) {
        message = await p.eval("window.ringguard && window.ringguard.message");
        if (!message) await sleep(100);
      }
      const lack = flags.length ? flags.join(" ") : "no WebAssembly";
      check(expected.test(message || ""), `with ${lack} the page says so: ${JSON.stringify(message)}`);
    } finally {
      await lacking.close();
    }
  }
} catch (e) {
  check(false, "the browser test ran: " + (e.stack || e));
} finally {
  await browser.close();
  server.close();
}
console.log(failures ? failures + " browser check(s) failed" : "all browser checks passed");
process.exit(failures ? 1 : 0);
