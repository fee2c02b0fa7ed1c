// The served panel as its user sees it, measured in one run against one or
// two builds of vindrel-host (this one and, with --before, another): the
// displayed picture watched in Debian's chromium through Playwright on every
// animation frame, whatever the page draws it with (an <img> or a <canvas>);
// the server's CPU from /proc; an idle page's bytes through a counting
// proxy; raw clients for many pages. Figures are host cycles (1/18 s) and
// ratios, each with its target marked met or missed.
// Usage: node served_panel.mjs HOST [--before OLD_HOST]
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import { launchChromium } from "../browser/browser.mjs";
import { startServer } from "../browser/server.mjs";

const args = process.argv.slice(2);
const hosts = [["after", args[0]]];
const beforeAt = args.indexOf("--before");
if (beforeAt > 0) hosts.unshift(["before", args[beforeAt + 1]]);
const cycleMs = 1000 / 18;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const ticksPerSecond = 100; // USER_HZ of /proc/PID/stat
// What it measures now, on standard error, so a minute's run never looks stalled.
const note = (text) => console.error(`served panel: ${text}`);

function cpuTicks(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return Number(fields[11]) + Number(fields[12]); // utime + stime
}

// The server's share of one core over `ms`.
async function cpuShare(pid, ms) {
  const start = cpuTicks(pid), t0 = Date.now();
  await sleep(ms);
  return (cpuTicks(pid) - start) / ticksPerSecond / ((Date.now() - t0) / 1000);
}

// A TCP proxy that counts the bytes the server sends, so a page's traffic is
// counted the same way whatever it asks for.
function countingProxy(port) {
  const counter = { bytes: 0 };
  const proxy = net.createServer((client) => {
    const upstream = net.connect(port, "127.0.0.1");
    upstream.on("data", (chunk) => (counter.bytes += chunk.length));
    client.pipe(upstream).pipe(client);
    const end = () => { client.destroy(); upstream.destroy(); };
    client.on("error", end); upstream.on("error", end); client.on("close", end); upstream.on("close", end);
  });
  return new Promise((resolve) => proxy.listen(0, "127.0.0.1", () => resolve({ proxy, counter, port: proxy.address().port })));
}

const getJson = async (url) => (await fetch(url)).json();
const postTo = (url) => fetch(url, { method: "POST" }).then((r) => r.text()).catch(() => "");

// In the page: watch a box of the displayed picture on every animation frame
// and note when it changes, and when the pointer went down or up.
function installWatcher(box) {
  const el = document.getElementById("frame");
  const log = (window.benchLog = { changes: [], downs: [], ups: [] });
  const canvas = new OffscreenCanvas(1, 1);
  const context = canvas.getContext("2d", { willReadFrequently: true });
  let last = null;
  const look = () => {
    const natural = el.naturalWidth || el.width;
    if (natural > 0) {
      const f = natural / box.mapWidth;
      const [sx, sy, sw, sh] = [box.x * f, box.y * f, box.w * f, box.h * f].map(Math.round);
      canvas.width = sw; canvas.height = sh;
      context.drawImage(el, sx, sy, sw, sh, 0, 0, sw, sh);
      const data = context.getImageData(0, 0, sw, sh).data;
      let hash = 0;
      for (let i = 0; i < data.length; i += 4) hash = (hash * 31 + data[i] + data[i + 1] * 7 + data[i + 2] * 13) | 0;
      if (last !== null && hash !== last) log.changes.push(performance.now());
      last = hash;
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
  window.addEventListener("pointerdown", () => log.downs.push(performance.now()), true);
  window.addEventListener("pointerup", () => log.ups.push(performance.now()), true);
}

async function measure(host) {
  const server = await startServer(host);
  const pid = server.child.pid;
  const base = server.url;
  const port = Number(new URL(base).port);
  const result = {};
  await sleep(1000);
  note("the server's CPU with no page (6 s)");
  result.cpuNoPage = await cpuShare(pid, 6000);

  const { proxy, counter, port: proxyPort } = await countingProxy(port);
  const browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1400, height: 1250 } });
  await page.goto(`http://127.0.0.1:${proxyPort}/`);
  await page.waitForFunction(() => {
    const el = document.getElementById("frame");
    return el && (el.naturalWidth || el.width) > 300;
  }, null, { timeout: 20000 });
  note("one idle page: its bytes and the server's CPU (8 s)");
  await sleep(2000);
  const bytes0 = counter.bytes, t0 = Date.now();
  result.cpuOnePage = await cpuShare(pid, 6000);
  result.idleBytesPerSecond = (counter.bytes - bytes0) / ((Date.now() - t0) / 1000);

  // NAV/COM 1 on, so its readouts show; then the COM standby channel knob.
  const map = await getJson(base + "map.json");
  const state = await getJson(base + "state");
  const gauge = map.gauges.find((g) => g.name === "NavCom1");
  const rect = (index) => map.rects.find((r) => r.gauge === "NavCom1" && r.index === index);
  const at = async (r) => {
    const box = await page.locator("#frame").boundingBox();
    const zoom = box.width / map.width;
    return { x: box.x + (r.x + r.w / 2) * zoom, y: box.y + (r.y + r.h / 2) * zoom };
  };
  if (state.lights.navcom1_on !== 1) {
    const on = await at(rect(0));
    await page.mouse.click(on.x, on.y);
    await sleep(500);
  }
  // The COM standby readout: the right half of the COM window.
  await page.evaluate(installWatcher, { x: gauge.x + 68, y: gauge.y + 16, w: 60, h: 23, mapWidth: map.width });
  const knob = await at(rect(4));
  await page.mouse.move(knob.x, knob.y);

  // Click to visible, in cycles from the press to the first frame showing it.
  note("ten clicks, press to picture (about 6 s)");
  const latencies = [];
  for (let i = 0; i < 10; i++) {
    const before = await page.evaluate(() => window.benchLog.changes.length);
    await page.mouse.down();
    await page.mouse.up();
    await page.waitForFunction((n) => window.benchLog.changes.length > n, before, { timeout: 5000 }).catch(() => {});
    const log = await page.evaluate(() => window.benchLog);
    const down = log.downs[log.downs.length - 1];
    const shown = log.changes.find((t) => t > down);
    if (shown !== undefined) latencies.push((shown - down) / cycleMs);
    await sleep(300 + 37 * i); // presses at every phase of the cycle
  }
  latencies.sort((a, b) => a - b);
  result.clickMedianCycles = latencies[Math.floor(latencies.length / 2)];
  result.clickWorstCycles = latencies[latencies.length - 1];
  result.clicksSeen = latencies.length;

  // Held: frames shown per cycle over the last two seconds of a four-second
  // hold; then the steps the host took after the release it answered (its
  // answer carries the frequency as the release left it), and the picture's
  // changes after the pointer came up (a step already on its way counts there).
  note("three holds of 4 s: frames while held, steps after the release (about 20 s)");
  const ratios = [], steps = [], after = [];
  const channel = (f) => Math.round((Number(f.split(".")[1]) * 10) / 25 + 0.4) % 40;
  for (let hold = 0; hold < 3; hold++) {
    await page.mouse.down();
    await sleep(2000);
    const c0 = (await getJson(base + "state")).cycle;
    const n0 = await page.evaluate(() => window.benchLog.changes.length);
    await sleep(2000);
    const n1 = await page.evaluate(() => window.benchLog.changes.length);
    const c1 = (await getJson(base + "state")).cycle;
    const releaseAnswer = page.waitForResponse((r) => r.url().includes("/release") && r.request().method() === "POST");
    await page.mouse.up();
    const released = (await (await releaseAnswer).json()).radios.com1.standby;
    await sleep(1500);
    const log = await page.evaluate(() => window.benchLog);
    const final = (await getJson(base + "state")).radios.com1.standby;
    ratios.push((n1 - n0) / (c1 - c0));
    steps.push((channel(final) - channel(released) + 40) % 40);
    after.push(log.changes.filter((t) => t > log.ups[log.ups.length - 1]).length);
    await sleep(500);
  }
  result.framesPerCycleHeld = Math.min(...ratios);
  result.stepsAfterRelease = Math.max(...steps);
  result.changesAfterUp = Math.max(...after);
  await browser.close();
  proxy.close();

  // Many pages: raw clients as the page's own transport has them (the
  // event stream, or frames fetched one after another), with a knob held
  // so every cycle changes the picture.
  const probe = new AbortController();
  const answer = await fetch(base + "events?scale=2", { signal: probe.signal }).catch(() => null);
  const pushes = answer !== null && answer.headers.get("content-type") === "text/event-stream";
  probe.abort();
  result.many = [];
  for (const pages of [1, 5, 10]) {
    note(`${pages} page(s) with a knob held (about 8 s)`);
    const clients = [];
    let running = true;
    for (let i = 0; i < pages; i++) clients.push(pushes ? eventClient(port) : frameClient(base, () => running));
    await sleep(1500);
    await postTo(base + "press?gauge=NavCom1&x=110&y=56");
    // A script's hold: renewed with no page on hosts whose pages claim holds
    // with tokens, as page 0 on the hosts before them (each refuses the other form).
    const renew = setInterval(() => Promise.all([postTo(base + "hold"), postTo(base + "hold?page=0")]), 150);
    await sleep(1500);
    const received0 = clients.map((c) => c.frames);
    const c0 = (await getJson(base + "state")).cycle;
    const cpu = await cpuShare(pid, 3000);
    const c1 = (await getJson(base + "state")).cycle;
    const received = clients.map((c, i) => (c.frames - received0[i]) / (c1 - c0));
    clearInterval(renew);
    await postTo(base + "release");
    running = false;
    for (const c of clients) c.stop();
    result.many.push({ pages, cpu, cpuPerPage: cpu / pages, framesPerCycleWorst: Math.min(...received) });
    await sleep(1000);
  }
  await server.stop();
  return result;
}

// An event stream's reader counting the updates that carry a tile.
function eventClient(port) {
  const client = { frames: 0, stop: () => request.destroy() };
  const request = http.get({ host: "127.0.0.1", port, path: "/events?scale=2", agent: false }, (response) => {
    let text = "";
    response.on("data", (chunk) => {
      text += chunk.toString("latin1");
      let end;
      while ((end = text.indexOf("\n\n")) >= 0) {
        const message = text.slice(0, end);
        text = text.slice(end + 2);
        if (message.startsWith("event: update") && !message.includes('"tiles": []')) client.frames++;
      }
    });
    response.on("error", () => {});
  });
  request.on("error", () => {});
  return client;
}

// The first page's transport: one frame after another, 50 ms apart.
function frameClient(base, running) {
  const client = { frames: 0, stop: () => {} };
  (async () => {
    for (let n = 0; running(); n++) {
      try {
        const response = await fetch(base + "frame.png?scale=2&n=" + n);
        await response.arrayBuffer();
        client.frames++;
      } catch {}
      await sleep(50);
    }
  })();
  return client;
}

const rows = [
  ["click to visible, median (cycles)", (r) => r.clickMedianCycles, "<= 1", (v) => v <= 1],
  ["click to visible, worst of 10 (cycles)", (r) => r.clickWorstCycles, "", null],
  ["frames shown per cycle while held", (r) => r.framesPerCycleHeld, ">= 0.9", (v) => v >= 0.9],
  ["idle page: bytes a second", (r) => r.idleBytesPerSecond, "<= 1024", (v) => v <= 1024],
  ["server CPU, no page (share of a core)", (r) => r.cpuNoPage, "", null],
  ["server CPU, one idle page (share of a core)", (r) => r.cpuOnePage, "", null],
  ["one idle page's extra CPU (share of a core)", (r) => r.cpuOnePage - r.cpuNoPage, "<= 0.01", (v) => v <= 0.01],
  ["steps after the host took the release (worst of 3)", (r) => r.stepsAfterRelease, "0", (v) => v === 0],
  ["picture changes after the pointer came up (worst of 3)", (r) => r.changesAfterUp, "", null],
  ...[0, 1, 2].flatMap((i) => [
    [`pages held, clients: CPU per page (share of a core)`, (r) => r.many[i].cpuPerPage, i ? "falls" : "", i ? (v, r) => v < r.many[i - 1].cpuPerPage : null, i],
    [`pages held, clients: frames per cycle, worst client`, (r) => r.many[i].framesPerCycleWorst, ">= 0.9", (v) => v >= 0.9, i],
  ]),
];

const results = [];
for (const [name, host] of hosts) {
  console.error(`measuring ${name}: ${host}`);
  results.push([name, await measure(host)]);
}
const format = (v) => (Math.abs(v) >= 100 ? v.toFixed(0) : v.toFixed(3));
console.log(["| measure", ...results.map(([n]) => n), "target", `${results[results.length - 1][0]}: met?|`].join(" | "));
console.log("|" + " --- |".repeat(results.length + 3));
for (const [label, get, target, judge, i] of rows) {
  const name = i === undefined ? label : label.replace("pages held, clients", `${[1, 5, 10][i]} page(s), knob held`);
  const values = results.map(([, r]) => get(r));
  const last = values[values.length - 1];
  const verdict = judge ? (judge(last, results[results.length - 1][1]) ? "met" : "missed") : "";
  console.log(`| ${name} | ${values.map(format).join(" | ")} | ${target} | ${verdict} |`);
}
