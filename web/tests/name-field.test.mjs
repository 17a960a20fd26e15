// The display name in the page, in headless Chromium at a phone's size: the settings' Player Name
// button lays the page's own text input over the game's field and gives it the focus (so a phone
// shows its keyboard); what is typed there goes into the game's field once, a name the service
// refuses shows its rule, Return saves, and the back key closes the screen and the input with it.
// Usage: node --experimental-websocket web/tests/name-field.test.mjs SITE_DIR
import { createServer } from "node:http";
import { readFileSync, existsSync } from "node:fs";
import { join, extname } from "node:path";
import { launchBrowser, sleep } from "./cdp.mjs";

const site = process.argv[2] || "build-web/site";
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".webmanifest": "application/manifest+json", ".png": "image/png", ".ico": "image/x-icon" };
const server = createServer((req, res) => {
  const path = join(site, new URL(req.url, "http://x").pathname.replace(/\/$/, "/index.html"));
  if (!existsSync(path) || /\.(br|gz)$/.test(path)) { res.writeHead(404); res.end(); return; }
  const body = readFileSync(path);
  res.writeHead(200, { "Content-Type": types[extname(path)] || "application/octet-stream", "Content-Length": body.length });
  res.end(body);
});
await new Promise(r => server.listen(0, "127.0.0.1", r));
const base = "http://127.0.0.1:" + server.address().port + "/";

let failures = 0;
function check(ok, what) {
  console.log((ok ? "ok   " : "FAIL ") + what);
  if (!ok) failures++;
}

const W = 412, H = 915, DPR = 2;
const browser = await launchBrowser();
try {
  const page = await browser.newPage({ width: W, height: H, scale: DPR });
  const centreOf = async (state, name) => {
    const r = state.rects[name];
    const c = await page.eval("(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return [r.left, r.top, r.height]; })()");
    return [c[0] + (r[0] + r[2] / 2) / DPR, c[1] + c[2] - (r[1] + r[3] / 2) / DPR];
  };
  const tap = async (state, name) => page.touch([await centreOf(state, name)]);
  const key = async (k, code, vk) => {
    await page.send("Input.dispatchKeyEvent", { type: "keyDown", key: k, code, windowsVirtualKeyCode: vk });
    await page.send("Input.dispatchKeyEvent", { type: "keyUp", key: k, code, windowsVirtualKeyCode: vk });
  };
  const input = () => page.eval("(() => { const i = document.getElementById('textInput'); const r = i.getBoundingClientRect();" +
                                " return { shown: i.classList.contains('shown'), focused: document.activeElement === i," +
                                " value: i.value, rect: [r.left, r.top, r.width, r.height] }; })()");

  await page.navigate(base + "?seed=3&scene=game");
  await page.eval("window.ringguard.ready", 30000);
  let s = await page.waitFor(s => s.active.panelInstrution === true, "the first-launch instructions");
  await tap(s, "btnCloseInstruction");
  s = await page.waitFor(s => s.active.panelInstrution === false && s.signedIn, "the menu, signed in");
  await tap(s, "btnSetting");
  s = await page.waitFor(s => s.active.panelSetting === true, "the settings");
  await sleep(300);
  await tap(s, "btnDisplayName");
  s = await page.waitFor(s => s.displayName && s.displayName.editing, "the name screen editing");

  let i = await input();
  check(i.shown && i.focused, "the page's input shows with the focus, so a phone's keyboard comes up");
  check(i.value === s.displayName.text, "the input holds the name the boards show (" + JSON.stringify(i.value) + ")");
  const [fx, fy] = await centreOf(s, "fieldName");
  check(Math.abs(i.rect[0] + i.rect[2] / 2 - fx) < 4 && Math.abs(i.rect[1] + i.rect[3] / 2 - fy) < 4,
        "the input lies over the game's field (" + i.rect.map(Math.round) + " at " + [fx, fy].map(Math.round) + ")");

  // Typed in the input: the field takes the whole text once, not a second time through the game's keys.
  await page.eval("document.getElementById('textInput').select()");
  await page.send("Input.insertText", { text: "Zo\u00eb" });
  s = await page.waitFor(s => s.displayName.text === "Zo\u00eb", "the typed name in the game's field", 5000,
                         s => s.displayName);
  check(true, "what is typed in the input goes into the game's field once");
  await key("Enter", "Enter", 13);
  s = await page.waitFor(s => s.displayName.status === "refused", "the local rule's refusal", 5000, s => s.displayName);
  check(s.displayName.message.includes("only letters, digits"), "a refused name shows its rule: " + s.displayName.message);

  await page.eval("document.getElementById('textInput').select()");
  await page.send("Input.insertText", { text: "Zoe K" });
  await key("Enter", "Enter", 13);
  s = await page.waitFor(s => s.displayName.status === "saved", "the name saved", 5000, s => s.displayName);
  check(s.displayName.text === "Zoe K" && s.texts.txtNameCurrent === "On the boards: Zoe K",
        "Return in the input saves the name (" + s.texts.txtNameCurrent + ")");

  await key("Escape", "Escape", 27);
  s = await page.waitFor(s => !s.displayName.open, "the back key to close the name screen", 5000, s => s.displayName);
  i = await input();
  check(!i.shown && !s.displayName.editing, "the input goes with the screen");
} catch (e) {
  check(false, String(e && e.stack || e));
} finally {
  await browser.close();
  server.close();
}
if (failures) {
  console.log(failures + " check(s) failed");
  process.exit(1);
}
console.log("name field: all checks passed");
process.exit(0);
