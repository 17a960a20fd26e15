// A small client of the DevTools protocol: starts headless Chromium, opens pages, evaluates script and
// sends real input events. Node's own WebSocket (node --experimental-websocket); no package needed.
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { connect, createServer } from "node:net";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

export async function launchBrowser({ binary = "chromium", extraArgs = [] } = {}) {
  const profile = mkdtempSync(join(tmpdir(), "rg-chromium-"));
  const args = ["--headless=new", "--remote-debugging-port=0", "--user-data-dir=" + profile, "--no-first-run",
                "--no-default-browser-check", "--disable-extensions", "--disable-background-networking",
                "--disable-sync", "--mute-audio", "--autoplay-policy=document-user-activation-required",
                "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
                "--disable-renderer-backgrounding", "--disable-background-timer-throttling",
                "--disable-backgrounding-occluded-windows", ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const child = spawn(binary, args, { stdio: ["ignore", "ignore", "pipe"] });
  // However this process ends, its browser ends with it.
  const killChild = () => { if (child.exitCode === null) child.kill("SIGKILL"); };
  process.once("exit", killChild);
  for (const signal of ["SIGINT", "SIGTERM"])
    process.once(signal, () => { killChild(); rmSync(profile, { recursive: true, force: true }); process.exit(1); });
  let log = "";
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("chromium did not start: " + log.slice(-500))), 30000);
    child.stderr.on("data", d => {
      log += d;
      const m = /DevTools listening on (ws:\/\/\S+)/.exec(log);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    child.on("exit", code => { clearTimeout(timer); reject(new Error("chromium exited (" + code + "): " + log.slice(-500))); });
  });
  const browser = new Connection(await openSocket(url));
  browser.close = async () => {
    // The browser may close its socket before it answers: wait a little, not for ever.
    await Promise.race([browser.send("Browser.close").catch(() => {}), sleep(3000)]);
    await new Promise(r => { if (child.exitCode !== null) r(); else { child.on("exit", r); setTimeout(() => { child.kill("SIGKILL"); r(); }, 5000); } });
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

function openSocket(url) {
  if (typeof WebSocket === "undefined") return openPlainSocket(url);
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(url);
    ws.onopen = () => resolve(ws);
    ws.onerror = e => reject(new Error("cannot connect to " + url + ": " + (e.message || e.type)));
  });
}

// A WebSocket client for a node without one (before node 20.10): the HTTP upgrade, then text frames
// (masked, as a client sends them) and the browser's unmasked replies; enough for the DevTools socket.
function openPlainSocket(url) {
  const { hostname, port, pathname } = new URL(url);
  return new Promise((resolve, reject) => {
    const socket = connect(Number(port), hostname);
    const ws = { onmessage: null, send: null };
    let buffer = Buffer.alloc(0), upgraded = false, parts = [];
    socket.on("error", reject);
    socket.on("connect", () => {
      socket.write(`GET ${pathname} HTTP/1.1\r\nHost: ${hostname}:${port}\r\nUpgrade: websocket\r\n` +
                   `Connection: Upgrade\r\nSec-WebSocket-Key: ${randomBytes(16).toString("base64")}\r\n` +
                   "Sec-WebSocket-Version: 13\r\n\r\n");
    });
    socket.on("data", data => {
      buffer = Buffer.concat([buffer, data]);
      if (!upgraded) {
        const end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        if (!/^HTTP\/1.1 101/.test(buffer.toString("latin1", 0, end))) return reject(new Error("no WebSocket upgrade"));
        buffer = buffer.subarray(end + 4);
        upgraded = true;
        resolve(ws);
      }
      for (;;) {
        if (buffer.length < 2) return;
        let length = buffer[1] & 127, at = 2;
        if (length === 126) { if (buffer.length < 4) return; length = buffer.readUInt16BE(2); at = 4; }
        else if (length === 127) { if (buffer.length < 10) return; length = Number(buffer.readBigUInt64BE(2)); at = 10; }
        if (buffer.length < at + length) return;
        const opcode = buffer[0] & 15, fin = (buffer[0] & 128) !== 0;
        const payload = buffer.subarray(at, at + length);
        buffer = buffer.subarray(at + length);
        if (opcode === 0 || opcode === 1) {
          parts.push(payload);
          if (fin) { const text = Buffer.concat(parts).toString("utf8"); parts = []; if (ws.onmessage) ws.onmessage({ data: text }); }
        }
      }
    });
    ws.send = text => {
      const payload = Buffer.from(text, "utf8");
      const mask = randomBytes(4);
      let header;
      if (payload.length < 126) header = Buffer.from([0x81, 0x80 | payload.length]);
      else if (payload.length < 65536) { header = Buffer.alloc(4); header[0] = 0x81; header[1] = 0x80 | 126; header.writeUInt16BE(payload.length, 2); }
      else { header = Buffer.alloc(10); header[0] = 0x81; header[1] = 0x80 | 127; header.writeBigUInt64BE(BigInt(payload.length), 2); }
      for (let i = 0; i < payload.length; i++) payload[i] ^= mask[i & 3];
      socket.write(Buffer.concat([header, mask, payload]));
    };
  });
}

class Connection {
  constructor(ws) {
    this.ws = ws;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    ws.onmessage = event => {
      const msg = JSON.parse(event.data);
      if (msg.id && this.pending.has(msg.id)) {
        const { resolve, reject } = this.pending.get(msg.id);
        this.pending.delete(msg.id);
        if (msg.error) reject(new Error(msg.error.message + (msg.error.data ? ": " + msg.error.data : "")));
        else resolve(msg.result);
      } else if (msg.method) {
        for (const l of this.listeners) l(msg);
      }
    };
  }
  send(method, params = {}, sessionId) {
    const id = this.nextId++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.ws.send(JSON.stringify(msg));
    });
  }
  on(fn) { this.listeners.push(fn); }

  // A new tab at the given viewport, with touch, attached.
  async newPage({ width = 412, height = 915, scale = 2, mobile = true } = {}) {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, targetId, sessionId);
    await page.send("Page.enable");
    await page.send("Runtime.enable");
    await page.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: scale, mobile });
    await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    return page;
  }
}

export class Page {
  constructor(connection, targetId, sessionId) {
    this.c = connection;
    this.targetId = targetId;
    this.sessionId = sessionId;
    this.console = [];
    connection.on(msg => {
      if (msg.sessionId !== sessionId) return;
      if (msg.method === "Runtime.consoleAPICalled")
        this.console.push(msg.params.args.map(a => a.value ?? a.description ?? "").join(" "));
      if (msg.method === "Runtime.exceptionThrown")
        this.console.push("exception: " + (msg.params.exceptionDetails.exception?.description || msg.params.exceptionDetails.text));
    });
  }
  send(method, params) { return this.c.send(method, params, this.sessionId); }
  async navigate(url) {
    const loaded = new Promise(resolve => {
      const l = msg => { if (msg.sessionId === this.sessionId && msg.method === "Page.loadEventFired") resolve(); };
      this.c.on(l);
    });
    await this.send("Page.navigate", { url });
    await loaded;
  }
  async reload() {
    const loaded = new Promise(resolve => {
      this.c.on(msg => { if (msg.sessionId === this.sessionId && msg.method === "Page.loadEventFired") resolve(); });
    });
    await this.send("Page.reload", {});
    await loaded;
  }
  // Evaluates an expression in the page; promises are awaited.
  async eval(expression, timeoutMs = 30000) {
    const result = await Promise.race([
      this.send("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true }),
      new Promise((_, reject) => setTimeout(() => reject(new Error("timed out evaluating " + expression)), timeoutMs)),
    ]);
    if (result.exceptionDetails)
      throw new Error(result.exceptionDetails.exception?.description || result.exceptionDetails.text);
    return result.result.value;
  }
  async state() {
    const text = await this.eval("window.ringguard && window.ringguard.state()");
    return text ? JSON.parse(text) : null;
  }
  // The state object once pred holds, polled every 100 ms; after ms, an error naming what was awaited
  // and the parts of the last state that `shown` picks.
  async waitFor(pred, what, ms = 15000, shown = s => ({ scene: s.scene, state: s.state })) {
    const end = Date.now() + ms;
    let s;
    while (Date.now() < end) {
      s = await this.state();
      if (s && pred(s)) return s;
      await sleep(100);
    }
    throw new Error("timed out waiting for " + what + "; last state " + JSON.stringify(s && shown(s)));
  }
  // A real touch: start, optional moves, end, at CSS pixel positions of the page.
  async touch(points, { stepMs = 30 } = {}) {
    const [first, ...rest] = points;
    await this.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: first[0], y: first[1], id: 1 }] });
    for (const p of rest) {
      await sleep(stepMs);
      await this.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x: p[0], y: p[1], id: 1 }] });
    }
    await sleep(stepMs);
    await this.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  }
  async screenshot() {
    const { data } = await this.send("Page.captureScreenshot", { format: "png" });
    return Buffer.from(data, "base64");
  }
  async close() { await this.c.send("Target.closeTarget", { targetId: this.targetId }); }
}

export const sleep = ms => new Promise(r => setTimeout(r, ms));

// Serves a built site as scripts/web does (web/serve.py, compressed) on a free loopback port until this
// process exits; resolves to its address once it answers.
export async function serveSite(site) {
  const port = await new Promise(resolve => { const s = createServer(); s.listen(0, "127.0.0.1", () => { const p = s.address().port; s.close(() => resolve(p)); }); });
  const server = spawn("python3", [fileURLToPath(new URL("../serve.py", import.meta.url)), site, String(port)], { stdio: "ignore" });
  process.once("exit", () => server.kill());
  const base = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 50; i++) { try { await fetch(base); break; } catch { await sleep(100); } }
  return { base, server };
}
