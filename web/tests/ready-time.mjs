// How long a first visit takes to be ready (the first frame drawn: window.ringguard.ready), as the page
// is served by scripts/web (web/serve.py, compressed), in a fresh headless Chromium each time:
//   loopback with the CPU 4× slower, and 10 Mbit/s with 40 ms round trips and the CPU 4× slower.
// Prints one JSON line: {"loopback4x": [ms...], "net10mbit4x": [ms...], "served": bytes of a first visit}.
// Usage: node --experimental-websocket web/tests/ready-time.mjs SITE_DIR [ROUNDS]
import { launchBrowser, serveSite, sleep } from "./cdp.mjs";

process.setMaxListeners(0);  // each fresh browser ends with this process
const site = process.argv[2] || "build-web/site";
const rounds = Number(process.argv[3] || 3);
const { base, server } = await serveSite(site);

async function firstVisit(network) {
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage({ width: 412, height: 915, scale: 2.625 });
    await page.send("Network.enable");
    let served = 0;
    browser.on(msg => { if (msg.sessionId === page.sessionId && msg.method === "Network.loadingFinished") served += msg.params.encodedDataLength; });
    await page.send("Emulation.setCPUThrottlingRate", { rate: 4 });
    if (network) await page.send("Network.emulateNetworkConditions", { offline: false, ...network });
    await page.navigate(base + "?seed=3");
    const ms = await page.eval("window.ringguard.ready.then(() => performance.now())", 120000);
    await sleep(200);
    return { ms, served };
  } finally {
    await browser.close();
  }
}

const out = { loopback4x: [], net10mbit4x: [], served: 0 };
for (let i = 0; i < rounds; i++) {
  const a = await firstVisit(null);
  out.loopback4x.push(Math.round(a.ms));
  out.served = a.served;
  const b = await firstVisit({ latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 });
  out.net10mbit4x.push(Math.round(b.ms));
}
console.log(JSON.stringify(out));
server.kill();
process.exit(0);
