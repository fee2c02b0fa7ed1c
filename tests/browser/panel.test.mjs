// The radio stack page in Debian's chromium, driven as a pilot would: power
// on, NAV/COM 1 on, tune the COM standby, transfer it and read it in the
// picture and the page; VFR on the transponder and its five-count light;
// autopilot ON and HDG; a held knob repeating and letting go.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test, before, after } from "node:test";
import { launchChromium } from "./browser.mjs";
import { startServer } from "./server.mjs";

const [host, outputDir] = process.argv.slice(2);
const waitMs = 10000;

let server, browser, page;

before(async () => {
  server = await startServer(host);
  browser = await launchChromium();
  page = await browser.newPage({ viewport: { width: 1400, height: 1250 } });
  page.on("pageerror", (error) => console.log("page error:", error.message));
  await page.goto(server.url);
  await page.waitForFunction(() => window.vindrel && window.vindrel.ready && window.vindrel.state && window.vindrel.frames > 0,
    null, { timeout: waitMs });
});

after(async () => {
  if (browser) await browser.close();
  if (server) assert.equal(await server.stop(), 0, "the server stops cleanly");
});

const state = () => page.evaluate(() => window.vindrel.state);
const map = () => page.evaluate(() => window.vindrel.map);
// The host's whole state, with what every gauge drew, which the page is not sent.
const serverState = () => server.state();

// Waits until the page's state satisfies `check` (evaluated in the page).
async function until(description, check, arg) {
  try {
    await page.waitForFunction(check, arg, { timeout: waitMs, polling: 50 });
  } catch (error) {
    throw new Error(`${description}: not seen within ${waitMs} ms; state ${JSON.stringify(await state()).slice(0, 1500)}`);
  }
}

// Waits until the host's own state satisfies `check` (run here, on its answer).
const untilServer = (description, check) => server.until(description, check, waitMs);

// The page point over the middle of rectangle `index` of a gauge's mouse map,
// wherever the page has fitted the stack.
async function spot(gauge, index) {
  const m = await map();
  const rect = m.rects.find((r) => r.gauge === gauge && r.index === index);
  assert.ok(rect, `${gauge} has rectangle ${index}`);
  const box = await page.locator("#mouse").boundingBox();
  const zoom = box.width / m.width;
  return { x: box.x + (rect.x + rect.w / 2) * zoom, y: box.y + (rect.y + rect.h / 2) * zoom, rect };
}

async function clickRect(gauge, index) {
  const p = await spot(gauge, index);
  await page.mouse.click(p.x, p.y);
}

async function cursorAt(gauge, index) {
  const p = await spot(gauge, index);
  await page.mouse.move(p.x, p.y);
  return page.evaluate(({ x, y }) => getComputedStyle(document.elementFromPoint(x, y)).cursor, p);
}

// The RGB pixels of a rectangle of a PNG, read inside the page: the live
// frame at scale 1 when `png` is null, else the given PNG's bytes (base64).
async function pixels(x, y, w, h, png = null) {
  return page.evaluate(async ({ x, y, w, h, png }) => {
    const blob = png
      ? new Blob([Uint8Array.from(atob(png), (c) => c.charCodeAt(0))], { type: "image/png" })
      : await (await fetch("/frame.png?scale=1&n=" + Date.now())).blob();
    const bitmap = await createImageBitmap(blob);
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext("2d");
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(x, y, w, h).data;
    const rgb = [];
    for (let i = 0; i < data.length; i += 4) rgb.push(data[i], data[i + 1], data[i + 2]);
    return rgb.join(",");
  }, { x, y, w, h, png });
}

// NavCom1 alone as the host's renderer draws it with COM 123.75 active and
// the unit on: the picture the live frame must match in that window.
function referenceNavCom1(activeWord) {
  const scenario = path.join(outputDir, "reference-navcom1.scn");
  const picture = path.join(outputDir, "reference-navcom1.png");
  fs.writeFileSync(scenario, `set 773 1\nword 23 ${activeWord}\ncycle\nclick NavCom1 25 80\ncycle\n`);
  execFileSync(host, ["render", "--scenario", scenario, "--gauge", "NavCom1", "--scale", "1", "--out", picture]);
  return fs.readFileSync(picture).toString("base64");
}

// Pixels whose red stands well above green and blue (a lit red legend).
async function redPixels(x, y, w, h) {
  return page.evaluate(async ({ x, y, w, h }) => {
    const blob = await (await fetch("/frame.png?scale=1&n=" + Date.now())).blob();
    const bitmap = await createImageBitmap(blob);
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext("2d");
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(x, y, w, h).data;
    let count = 0;
    for (let i = 0; i < data.length; i += 4) count += data[i] > 150 && data[i + 1] < 90 && data[i + 2] < 90;
    return count;
  }, { x, y, w, h });
}

async function gaugeAt(name) {
  return (await map()).gauges.find((g) => g.name === name);
}

// A screenshot once the page has shown the host's cycle of now (the host
// pushes what changed at once, and a heartbeat at least once a second).
async function shot(name) {
  const { cycle } = await serverState();
  await until("the page at the host's cycle", (c) => window.vindrel.shownCycle >= c, cycle);
  await page.screenshot({ path: path.join(outputDir, name + ".png") });
}

test("a first visit finds the avionics power on and the temperature lit", async () => {
  assert.equal(await page.locator("#power").isChecked(), true, "the power checkbox is ticked");
  const s = await state();
  assert.equal(s.settings.avionics_power, true);
  assert.equal(s.lights.oat_lit, 1, "the OAT display is lit without any click");
});

test("the mouse map's cursors show over their rectangles", async () => {
  // NavCom1: 0 ON (hand), 2 COM knob upper left (up arrow), 3 lower left (down arrow).
  assert.equal(await cursorAt("NavCom1", 0), "pointer");
  assert.match(await cursorAt("NavCom1", 2), /n-resize/);
  assert.match(await cursorAt("NavCom1", 3), /s-resize/);
});

test("avionics power on, NAV/COM 1 on, tune the COM standby and transfer it", async () => {
  await page.locator("#power").check();
  await until("avionics power", () => window.vindrel.state.settings.avionics_power === true);
  await clickRect("NavCom1", 0); // ON
  await until("NavCom1 lit", () => window.vindrel.state.lights.navcom1_on === 1);
  const before = await state();
  assert.equal(before.radios.com1.active, "118.50");
  assert.equal(before.radios.com1.standby, "122.72");

  await clickRect("NavCom1", 2); // COM whole MHz up: 123.72
  await clickRect("NavCom1", 4); // COM fraction up: 123.75
  await until("standby tuned to 123.75", () => window.vindrel.state.radios.com1.standby === "123.75");
  await untilServer("standby drawn as 123.75", (s) =>
    s.gauges.NavCom1.find((e) => e.element === 3).text === "123.75");

  await shot("1-standby-tuned");

  await clickRect("NavCom1", 1); // STBY
  await until("active 123.75", () => window.vindrel.state.radios.com1.active === "123.75");
  const s = await serverState();
  assert.equal(s.radios.com1.standby, "118.50");
  assert.equal(s.gauges.NavCom1.find((e) => e.element === 2).text, "123.75");
  // The page shows it too.
  await until("page shows the active frequency", () => document.getElementById("com1-active").textContent === "123.75");
  assert.equal(await page.locator("#com1-standby").textContent(), "118.50");
  // And the picture: the COM active readout (box from x 10, y 16, 23 high,
  // up to the standby's start at x 71) is drawn as the renderer draws 123.75.
  const navcom1 = await gaugeAt("NavCom1");
  const window = { x: 10, y: 16, w: 58, h: 23 };
  const reference = await pixels(window.x, window.y, window.w, window.h, referenceNavCom1("0x2375"));
  const other = await pixels(window.x, window.y, window.w, window.h, referenceNavCom1("0x1850"));
  assert.notEqual(reference, other, "the crop tells 123.75 from 118.50");
  let live = "";
  for (let i = 0; i < 40 && live !== reference; i++)
    live = await pixels(navcom1.x + window.x, navcom1.y + window.y, window.w, window.h);
  assert.equal(live, reference, "123.75 drawn in the active window");
  await shot("2-transferred");
});

test("a held knob repeats while held and stops when let go", async () => {
  const p = await spot("NavCom1", 4); // COM fraction up repeats
  assert.equal(p.rect.repeat, true);
  const start = (await state()).radios.com1.standby; // 118.50
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
  // Three channels past 118.50: .52 .55 .57
  await until("repeats to 118.57 or beyond", () => {
    const f = window.vindrel.state.radios.com1.standby;
    return f !== "118.50" && f !== "118.52" && f !== "118.55";
  });
  await page.mouse.up();
  await until("released", () => window.vindrel.state.held === false);
  const released = await state();
  const stopped = released.radios.com1.standby;
  await until("ten more cycles", (c) => window.vindrel.state.cycle >= c + 10, released.cycle);
  assert.equal((await state()).radios.com1.standby, stopped, "no repeat after release");
  assert.notEqual(stopped, start);
});

test("VFR sets 1200 and its light goes out after five counts", async () => {
  await clickRect("XPNR", 5); // ON
  await until("transponder on", () => window.vindrel.state.lights.xpndr_on === 1);
  await page.locator("#clock").click(); // pause the clock: counts only by Step
  await until("paused", () => window.vindrel.state.paused === true);
  const tick = (await state()).tick;
  await clickRect("XPNR", 4); // VFR
  await until("1200 lit", () =>
    window.vindrel.state.radios.xpndr.code === "1200" && window.vindrel.state.lights.xpndr_vfr === 1);
  await untilServer("1200 drawn", (s) => s.gauges.XPNR.find((e) => e.element === 3).text === "1200");
  await until("the page lists the VFR light lit", () => document.getElementById("light-xpndr_vfr").classList.contains("lit"));
  await shot("3-vfr-lit");
  for (let count = 1; count <= 5; count++) {
    await page.locator("#step").click();
    await until(`count ${count}`, (t) => window.vindrel.state.tick === t, tick + count);
    const lit = (await state()).lights.xpndr_vfr;
    assert.equal(lit, count < 5 ? 1 : 0, `VFR light at count ${count}`);
  }
  await until("the page lists the VFR light out", () => !document.getElementById("light-xpndr_vfr").classList.contains("lit"));
  await shot("4-vfr-out");
  await page.locator("#clock").click();
  await until("running", () => window.vindrel.state.paused === false);
});

test("autopilot ON then HDG lights the annunciator and the button", async () => {
  const ap = await gaugeAt("AP");
  const hdgButton = { x: ap.x + 40, y: ap.y + 53, w: 35, h: 20 };
  const darkRed = await redPixels(hdgButton.x, hdgButton.y, hdgButton.w, hdgButton.h);
  await clickRect("AP", 10); // ON
  await until("autopilot on", () => window.vindrel.state.lights.ap_on === 1);
  const heard = (await page.evaluate(() => window.vindrel.played.length));
  await clickRect("AP", 5); // HDG
  await until("HDG engaged and lit", () =>
    window.vindrel.state.autopilot.heading === 1 &&
    window.vindrel.state.lights.ap_annunciator_hdg === 1 &&
    window.vindrel.state.lights.ap_button_hdg === 1);
  let litRed = darkRed;
  for (let i = 0; i < 40 && litRed <= darkRed + 10; i++)
    litRed = await redPixels(hdgButton.x, hdgButton.y, hdgButton.w, hdgButton.h);
  assert.ok(litRed > darkRed + 10, `the HDG legend lit red in the picture (${darkRed} -> ${litRed} red pixels)`);
  // The page played the HDG button's click.
  await until("click2.wav played", (n) => window.vindrel.played.slice(n).includes("click2.wav"), heard);
  await shot("5-autopilot-hdg");
});

test("bad requests get a 4xx and the page keeps running", async () => {
  for (const target of ["/nope", "/%2e%2e/%2e%2e/etc/passwd", "/frame.png?scale=99", "/sound/click9.wav"]) {
    const status = await page.evaluate((t) => fetch(t).then((r) => r.status), target);
    assert.ok(status >= 400 && status < 500, `${target}: ${status}`);
  }
  const updates = await page.evaluate(() => window.vindrel.updates);
  await until("updates still arrive", (n) => window.vindrel.updates > n + 2, updates);
});

test("reset reloads the module: every unit starts off again", async () => {
  await page.locator("#reset").click();
  await until("reloaded", () => window.vindrel.state.loads === 2);
  const s = await state();
  assert.equal(s.lights.navcom1_on, 0);
  assert.equal(s.lights.ap_on, 0);
  assert.equal(s.radios.com1.active, "118.50");
  await shot("6-reset");
});

// A state the host pushed before it had the user's click on a control, and
// that reaches the page after the click, may not undo the click on screen.
// The control request is held, as a busy host may hold it, while another
// client's change makes the host push its state with the power as it was.
test("a state pushed before a control's click does not undo it", async () => {
  const power = page.locator("#power");
  const wasOn = await power.isChecked();
  let releaseControl;
  const controlGate = new Promise((resolve) => (releaseControl = resolve));
  const controlHeld = new Promise((held) =>
    page.route("**/control?power*", async (route) => {
      held();
      await controlGate;
      await route.continue();
    }));

  await power.click();
  await controlHeld;
  const before = await page.evaluate(() => window.vindrel.updates);
  const speed = (await serverState()).settings.ground_speed_kt === 130 ? 140 : 130;
  await fetch(server.url + "control?speed=" + speed, { method: "POST" });
  await until("the other client's change pushed", (s) => window.vindrel.state.settings.ground_speed_kt === s, speed);
  assert.ok((await page.evaluate(() => window.vindrel.updates)) > before);
  assert.equal((await serverState()).settings.avionics_power, wasOn, "the host has not had the click yet");
  assert.equal(await power.isChecked(), !wasOn, "the checkbox stays as the user set it");
  releaseControl();
  await until("the host has the change", (on) => window.vindrel.state.settings.avionics_power === on, !wasOn);
  await page.unrouteAll({ behavior: "wait" });
  assert.equal(await power.isChecked(), !wasOn);
});
