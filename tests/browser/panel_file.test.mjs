// A panel maker's own panel.cfg served live in Debian's chromium: the
// two-window fixture (copied to a scratch folder, so it can be edited), a
// press in the main panel lighting NavCom1's other instance in the radio
// stack window, then the file edited as a panel maker edits it: a gauge
// moved moves on the page, a broken file keeps the layout and lists the
// check's messages, the file fixed comes back.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test, before, after } from "node:test";
import { chromium } from "playwright-core";
import { startServer } from "./server.mjs";

const [host, outputDir] = process.argv.slice(2);
const here = path.dirname(new URL(import.meta.url).pathname);
const fixture = path.join(here, "..", "host", "panel_cfg", "fixtures", "two_windows");
const waitMs = 10000;
// The file is looked at four times a second; a moved gauge must show within a second.
const reloadWaitMs = 3000;
const onButton = 0; // NavCom1's mouse rectangle 0, its ON button
const onLight = 7; // the element whose picture is that button's light
const stackColor = "44,46,50"; // the radio stack window's background_color

let server, browser, page, scratch, cfg, original;

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), "vindrel-panel-file-"));
  for (const name of fs.readdirSync(fixture)) fs.copyFileSync(path.join(fixture, name), path.join(scratch, name));
  cfg = path.join(scratch, "panel.cfg");
  original = fs.readFileSync(cfg, "latin1");
  server = await startServer(host, 0, ["--panel", cfg]);
  const args = ["--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-first-run", "--disable-quic"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const executablePath = execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
  browser = await chromium.launch({ executablePath, headless: true, args });
  page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  page.on("pageerror", (error) => console.log("page error:", error.message));
  await page.goto(server.url + "?scale=2");
  await page.waitForFunction(() => window.vindrel && window.vindrel.ready && window.vindrel.frames > 0,
    null, { timeout: waitMs });
});

after(async () => {
  if (browser) await browser.close();
  if (server) assert.equal(await server.stop(), 0, "the server stops cleanly");
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

const serverState = () => server.state();
const tileOf = (gauge) => page.evaluate((g) => window.vindrel.map.tiles.find((t) => t.gauge === g) || null, gauge);

async function until(description, check, arg, timeout = waitMs) {
  try {
    await page.waitForFunction(check, arg, { timeout, polling: 50 });
  } catch (error) {
    const seen = await page.evaluate(() => JSON.stringify({ map: window.vindrel.map, file: window.vindrel.panelFile }));
    throw new Error(`${description}: not seen within ${timeout} ms; the page has ${seen.slice(0, 1500)}`);
  }
}

const untilServer = (description, check) => server.until(description, check, waitMs);

const lit = (s, gauge) => s.gauges[gauge].find((e) => e.element === onLight).picture >= 1;

// The page's own picture of a box in layout units: its canvas pixels, as "r,g,b" per pixel.
function canvasPixels(box) {
  return page.evaluate(({ x, y, w, h }) => {
    const canvas = document.getElementById("frame");
    const s = window.vindrel.scale;
    const data = canvas.getContext("2d").getImageData(x * s, y * s, w * s, h * s).data;
    const rgb = [];
    for (let i = 0; i < data.length; i += 4) rgb.push(data[i] + "," + data[i + 1] + "," + data[i + 2]);
    return rgb;
  }, box);
}

// A real click on the page over the middle of a mouse rectangle of an instance.
async function clickRect(gauge, index) {
  const { rect, width } = await page.evaluate(({ gauge, index }) => ({
    rect: window.vindrel.map.rects.find((r) => r.gauge === gauge && r.index === index),
    width: window.vindrel.map.width,
  }), { gauge, index });
  assert.ok(rect, `${gauge} has rectangle ${index}`);
  const box = await page.locator("#mouse").boundingBox();
  const zoom = box.width / width;
  await page.mouse.click(box.x + (rect.x + rect.w / 2) * zoom, box.y + (rect.y + rect.h / 2) * zoom);
}

function edit(from, to, text = original) {
  assert.ok(text.includes(from), `the fixture has ${from}`);
  const edited = text.replace(from, to);
  fs.writeFileSync(cfg, edited, "latin1");
  return edited;
}

test("every window of the file is shown side by side under its title, the check clean", async () => {
  const titles = await page.locator("#windows .window span").allTextContents();
  assert.deepEqual(titles, ["Window00: Main Panel", "Window01: Radio Stack"]);
  assert.equal(await page.locator("#panel-file").isVisible(), true);
  assert.match(await page.locator("#panel-file-status").textContent(), /^Showing reading 1, clean$/);
  const main = await tileOf("NavCom1@1"), stack = await tileOf("NavCom1@2");
  assert.deepEqual([main.x, main.y, main.w, main.h], [4, 4, 125, 48], "half its size in the main panel");
  assert.deepEqual([stack.x, stack.y, stack.w, stack.h], [221, 5, 250, 95], "its own size in the radio stack");
  // Each window on the page is the picture render --panel draws of it, in the same state.
  const scenario = path.join(outputDir, "panel-file-powered.scn");
  fs.writeFileSync(scenario, "set 773 1\nset 350 0.05859375\ncycle\n"); // avionics power on, 15 degrees C
  const windows = await page.evaluate(() => window.vindrel.map.windows);
  for (const [number, w] of windows.entries()) {
    const picture = path.join(outputDir, `panel-file-window-${number}.png`);
    execFileSync(host, ["render", "--panel", cfg, "--window", String(number), "--scenario", scenario, "--scale", "2",
      "--out", picture]);
    const rendered = await page.evaluate(async (png) => {
      const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(png), (c) => c.charCodeAt(0))]));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      canvas.getContext("2d").drawImage(bitmap, 0, 0);
      const data = canvas.getContext("2d").getImageData(0, 0, bitmap.width, bitmap.height).data;
      const rgb = [];
      for (let i = 0; i < data.length; i += 4) rgb.push(data[i] + "," + data[i + 1] + "," + data[i + 2]);
      return rgb;
    }, fs.readFileSync(picture).toString("base64"));
    const shown = await canvasPixels(w);
    assert.equal(shown.length, rendered.length, `${w.name} is ${w.w}x${w.h} at scale 2`);
    const differ = shown.filter((p, i) => p !== rendered[i]).length;
    assert.equal(differ, 0, `${w.name} on the page is pixel for pixel the render of it`);
  }
  await page.screenshot({ path: path.join(outputDir, "panel-file-1-windows.png") });
});

test("ON pressed on the main panel's half-size NavCom1 lights the radio stack's one too", async () => {
  const stack = await tileOf("NavCom1@2");
  const unlit = await canvasPixels(stack);
  assert.equal(lit(await serverState(), "NavCom1@2"), false);
  await clickRect("NavCom1@1", onButton);
  const s = await untilServer("both instances lit", (s) => lit(s, "NavCom1@1") && lit(s, "NavCom1@2"));
  assert.equal(s.lights.navcom1_on, 1);
  for (let i = 0; i < 100 && (await canvasPixels(stack)).join(" ") === unlit.join(" "); i++)
    await new Promise((r) => setTimeout(r, 50));
  assert.notEqual((await canvasPixels(stack)).join(" "), unlit.join(" "), "the page redrew the other instance lit");
  await page.screenshot({ path: path.join(outputDir, "panel-file-2-both-lit.png") });
});

test("a gauge moved in the file moves on the page, the simulator's state kept", async () => {
  const old = await tileOf("NavCom1@2");
  const vacated = { x: old.x, y: old.y, w: old.w, h: 55 }; // what NavCom1 leaves when it moves down to 60
  assert.ok((await canvasPixels(vacated)).some((p) => p !== stackColor), "NavCom1 covers it before the move");
  const onRect = () => page.evaluate(() => {
    const map = window.vindrel.map;
    const n = map.rects.findIndex((r) => r.gauge === "NavCom1@2" && r.index === 0);
    return { top: document.querySelector(`#mouse [data-n="${n}"]`).style.top, y: map.rects[n].y, h: map.height };
  });
  const buttonBefore = await onRect();
  const cycleBefore = (await serverState()).cycle;
  edit("NavCom1, 5, 5", "NavCom1, 5, 60");
  await until("NavCom1@2 at y 60", () => {
    const tile = window.vindrel.map.tiles.find((t) => t.gauge === "NavCom1@2");
    return tile && tile.y === 60;
  }, null, reloadWaitMs);
  const cycleSeen = (await serverState()).cycle;
  console.log(`the move was on the page ${cycleSeen - cycleBefore} simulator cycles after the file was written`);
  // The button moved with it, and the old place shows the window's background only.
  const button = await onRect();
  assert.equal(button.y, buttonBefore.y + 55, "the ON button's rectangle moved with it");
  assert.equal(button.top, `${(button.y / button.h) * 100}%`, "and so did its button on the page");
  for (let i = 0; i < 100 && (await canvasPixels(vacated)).some((p) => p !== stackColor); i++)
    await new Promise((r) => setTimeout(r, 50));
  assert.ok((await canvasPixels(vacated)).every((p) => p === stackColor), "nothing of NavCom1 is left where it was");
  const s = await serverState();
  assert.ok(lit(s, "NavCom1@1") && lit(s, "NavCom1@2"), "still on after the move");
  assert.equal(s.loads, 1, "the module was not loaded again");
  await page.screenshot({ path: path.join(outputDir, "panel-file-3-moved.png") });
});

test("a broken file keeps the layout and lists the check's messages; fixed, it comes back", async () => {
  const moved = edit("NavCom1, 5, 5", "NavCom1, 5, 60");
  edit("Vindrel!ADF", "Vindrel!ADG", moved);
  await until("the unknown gauge's message", () =>
    [...document.querySelectorAll("#panel-file-messages li")].some((li) => /ADG.*the nearest is ADF/.test(li.textContent)),
  null, reloadWaitMs);
  assert.match(await page.locator("#panel-file-status").textContent(), /^Not shown: reading \d+$/);
  const adf = await tileOf("ADF");
  assert.deepEqual([adf.x, adf.y], [221, 105], "the last good layout stays");
  await page.screenshot({ path: path.join(outputDir, "panel-file-4-broken.png") });

  edit("ADF, 5, 105", "ADF, 60, 150", moved);
  await until("ADF moved", () => {
    const tile = window.vindrel.map.tiles.find((t) => t.gauge === "ADF");
    return tile && tile.x === 276 && tile.y === 150;
  }, null, reloadWaitMs);
  await until("no messages", () => document.querySelectorAll("#panel-file-messages li").length === 0);
  assert.match(await page.locator("#panel-file-status").textContent(), /^Showing reading \d+, clean$/);
  assert.ok(lit(await serverState(), "NavCom1@2"), "still on");
  await page.screenshot({ path: path.join(outputDir, "panel-file-5-fixed.png") });
});

test("a narrow window's long title is cut to its width, never over the next window or its title", async () => {
  // Window00 is 200 units wide, 400 pixels at scale 2: this title is far longer.
  const long = "Default Radio Stack with the autopilot, the transponder and the outside air temperature";
  edit("Window00=Main Panel", "Window00=" + long);
  await until("the long title", (t) => [...document.querySelectorAll("#windows .window span")]
    .some((s) => s.textContent.endsWith(t)), long, reloadWaitMs);
  const boxes = await page.evaluate(() => [...document.querySelectorAll("#windows .window")].map((w) => {
    const r = (e) => { const b = e.getBoundingClientRect(); return { left: b.left, right: b.right, top: b.top, bottom: b.bottom }; };
    const caption = w.querySelector("span");
    return { name: w.dataset.name, window: r(w), caption: r(caption), full: caption.scrollWidth };
  }));
  assert.equal(boxes.length, 2);
  const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  const [first, second] = boxes;
  assert.ok(first.full > first.window.right - first.window.left, "the title is longer than its window is wide");
  assert.ok(first.caption.right <= first.window.right + 0.5, `${first.name}'s caption ends within its window`);
  for (const [a, b] of [[first, second], [second, first]]) {
    assert.ok(!overlap(a.caption, b.caption), `${a.name}'s caption is clear of ${b.name}'s`);
    assert.ok(!overlap(a.caption, b.window), `${a.name}'s caption is clear of ${b.name}`);
  }
  await page.screenshot({ path: path.join(outputDir, "panel-file-6-long-title.png") });
  edit("Window00=Main Panel", "Window00=Main Panel");
});
