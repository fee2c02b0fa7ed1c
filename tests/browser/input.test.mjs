// The stack's controls by finger, wheel and keyboard, in Debian's chromium:
// on the phone layout every point inside a mouse rectangle acts on that
// rectangle and a finger's reach covers only space no rectangle owns; the
// wheel steps once a notch whatever the device reports; Tab goes from gauge
// to gauge and the arrows move within one. A press is read twice: as the page
// sends it (the gauge point in /press) and as the host takes it (its state).
import assert from "node:assert/strict";
import { test, before, after } from "node:test";
import { launchChromium } from "./browser.mjs";
import { startServer } from "./server.mjs";

const [host] = process.argv.slice(2);
const waitMs = 10000;
const phone = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
const wide = { viewport: { width: 1400, height: 1250 } };

let server, browser;
const pageErrors = [];

before(async () => {
  server = await startServer(host);
  browser = await launchChromium();
});

after(async () => {
  if (browser) await browser.close();
  if (server) assert.equal(await server.stop(), 0, "the server stops cleanly");
  assert.deepEqual(pageErrors, [], "no page raised an uncaught error");
});

const untilServer = (description, check) => server.until(description, check, waitMs);

// Polls a check made here until it holds.
async function until(description, check) {
  for (const end = Date.now() + waitMs; !check(); await new Promise((resolve) => setTimeout(resolve, 5)))
    assert.ok(Date.now() < end, `${description}: not seen within ${waitMs} ms`);
}

// COM standby channels, 25 kHz apart, 40 to the MHz: ".72" is 29.
const channel = (frequency) => Math.round((Number(frequency.split(".")[1]) * 10) / 25 + 0.4) % 40;
const megahertz = (frequency) => Number(frequency.split(".")[0]);

// A live page whose presses are recorded as it sends them, then passed on to the host.
async function openPage(options) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  page.on("pageerror", (error) => pageErrors.push(error.message));
  const presses = [];
  await page.route("**/press?*", (route) => {
    const query = new URL(route.request().url()).searchParams;
    presses.push({ gauge: query.get("gauge"), x: Number(query.get("x")), y: Number(query.get("y")) });
    return route.continue();
  });
  await page.goto(server.url);
  await page.waitForFunction(() => window.vindrel && window.vindrel.ready && window.vindrel.frames > 0, null,
    { timeout: waitMs });
  const map = await page.evaluate(() => window.vindrel.map);
  const box = await page.locator("#mouse").boundingBox();
  const zoom = box.width / map.width; // CSS pixels per layout unit
  // The CSS point of a layout point.
  const at = (x, y) => ({ x: box.x + x * zoom, y: box.y + y * zoom });
  const rect = (gauge, index) => map.rects.find((r) => r.gauge === gauge && r.index === index);
  return { page, context, presses, map, zoom, at, rect };
}

// The rectangle the host hit-tests at a press's gauge point: the first of the
// gauge's mouse map that holds it.
function hostRect(map, press) {
  const gauge = map.gauges.find((g) => g.name === press.gauge);
  const x = gauge.x + press.x, y = gauge.y + press.y;
  return map.rects.find((r) => r.gauge === press.gauge && x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) || null;
}

const label = (rect) => (rect ? `${rect.gauge} ${rect.index} (${rect.does})` : "nothing");

// Acts at a CSS point and says which rectangle the host was sent, or null when
// the page sent no press. The page counts the presses it sends as it sends
// them, so "none" is known at once and the request is awaited only when sent.
async function pressAt(live, act) {
  const sent = await live.page.evaluate(() => window.vindrel.presses);
  const recorded = live.presses.length;
  await act();
  if ((await live.page.evaluate(() => window.vindrel.presses)) === sent) return null;
  await until("the press the page counted, sent", () => live.presses.length > recorded);
  return hostRect(live.map, live.presses[live.presses.length - 1]);
}

// ---------------------------------------------------------------------------
// Touch.

// Where inside each rectangle it is tapped: near each edge and the middle, a
// grid of 3 by 3 points (at 12% a point is over a layout unit inside the edge
// for the smallest rectangle, 10 units).
const inside = [0.12, 0.5, 0.88];

test("on the phone layout by touch, every point inside a rectangle acts on that rectangle", async () => {
  const live = await openPage(phone);
  const misses = [];
  let taps = 0;
  for (const rect of live.map.rects) {
    for (const fy of inside) {
      for (const fx of inside) {
        const p = live.at(rect.x + fx * rect.w, rect.y + fy * rect.h);
        const hit = await pressAt(live, () => live.page.touchscreen.tap(p.x, p.y));
        taps++;
        if (hit !== rect) misses.push(`${label(rect)} at ${fx},${fy}: ${label(hit)}`);
      }
    }
  }
  assert.deepEqual(misses, [], `${misses.length} of ${taps} taps acted on another rectangle or on none`);
  await live.context.close();
});

// Outside every rectangle: a finger reaches a few pixels into free space,
// split at the midpoint between neighbours; a mouse does not reach at all.
// Each row: name, pointer, the point (from a rectangle `r` and the layout units
// in a CSS pixel `px`), and the rectangle expected to act (null: none).
const reachRows = [
  ["a finger 5 px left of NavCom1's ON, no other rectangle near", "touch", ["NavCom1", 0],
    (r, px) => [r.x - 5 * px, r.y + r.h / 2], ["NavCom1", 0]],
  ["a finger 5 px below NavCom1's ON", "touch", ["NavCom1", 0],
    (r, px) => [r.x + r.w / 2, r.y + r.h + 5 * px], ["NavCom1", 0]],
  ["a mouse 5 px left of NavCom1's ON", "mouse", ["NavCom1", 0],
    (r, px) => [r.x - 5 * px, r.y + r.h / 2], null],
  // Audio's COM1 and COM2 buttons are 7 units apart: the gap is split in two.
  ["a finger in the gap after Audio COM1, nearer COM1", "touch", ["Audio", 0],
    (r) => [r.x + r.w + 1.5, r.y + r.h / 2], ["Audio", 0]],
  ["a finger in the same gap, nearer COM2", "touch", ["Audio", 0],
    (r) => [r.x + r.w + 5.5, r.y + r.h / 2], ["Audio", 1]],
  // The COM readout's middle is 17 units above the nearest rectangle.
  ["a finger on the COM readout, beyond every rectangle's reach", "touch", ["NavCom1", 2],
    (r) => [r.x + r.w / 2, r.y - 17], null],
];

test("a finger's reach covers only free space, split between neighbours; a mouse has none", async () => {
  const live = await openPage(phone);
  const px = 1 / live.zoom;
  for (const [name, pointer, [gauge, index], point, expected] of reachRows) {
    const [x, y] = point(live.rect(gauge, index), px);
    const p = live.at(x, y);
    const act = pointer === "touch" ? () => live.page.touchscreen.tap(p.x, p.y) : () => live.page.mouse.click(p.x, p.y);
    const hit = await pressAt(live, act);
    assert.equal(label(hit), label(expected ? live.rect(...expected) : null), name);
  }
  await live.context.close();
});

test("the taps that used to step a neighbour act as they look, on the host", async () => {
  const live = await openPage(phone);
  const tap = (rect, fx, fy) => {
    const p = live.at(rect.x + fx * rect.w, rect.y + fy * rect.h);
    return live.page.touchscreen.tap(p.x, p.y);
  };
  // At 80% of the height of "COM1 standby: whole MHz up": one MHz up.
  const before = (await server.state()).radios.com1;
  await tap(live.rect("NavCom1", 2), 0.5, 0.8);
  await untilServer("one MHz up", (s) =>
    megahertz(s.radios.com1.standby) === (megahertz(before.standby) - 118 + 1) % 19 + 118 && !s.held);
  // On the right of STBY: active and standby swap.
  const tuned = (await server.state()).radios.com1;
  await tap(live.rect("NavCom1", 1), 0.9, 0.5);
  await untilServer("swapped", (s) => s.radios.com1.active === tuned.standby && s.radios.com1.standby === tuned.active);
  await live.context.close();
});

// ---------------------------------------------------------------------------
// The wheel.

// Each row: name, the wheel's deltas as [deltaY, deltaMode] (0 pixels, 1
// lines, 2 pages), and the channels the COM1 standby moves (up positive).
// A mouse notch is 100 pixels (chromium) or 3 lines (Firefox); a page is a notch.
const wheelRows = [
  ["a mouse notch down, 100 px", [[100, 0]], -1],
  ["a mouse notch up", [[-100, 0]], 1],
  ["a touchpad swipe, 25 deltas of 12 px", Array(25).fill([12, 0]), -3],
  ["a touchpad nudge of 60 px", Array(3).fill([20, 0]), 0],
  ["a fast spin, 400 px in one delta", [[400, 0]], -4],
  ["3 lines, a notch as line-mode wheels report it", [[3, 1]], -1],
  ["6 lines one at a time", Array(6).fill([1, 1]), -2],
  ["a page", [[-1, 2]], 1],
  ["60 px down then 60 px up: the turn back starts afresh", [[60, 0], [-60, 0]], 0],
  ["60 px down then 100 px up", [[60, 0], [-100, 0]], 1],
];

test("the wheel steps a knob once a notch, however the notch is reported", async () => {
  for (const [name, deltas, channels] of wheelRows) {
    const live = await openPage(wide);
    const knob = live.rect("NavCom1", 4); // COM1 standby: channel up; its partner steps down
    const p = live.at(knob.x + knob.w / 2, knob.y + knob.h * 0.75);
    await live.page.mouse.move(p.x, p.y);
    const start = channel((await server.state()).radios.com1.standby);
    const sent = live.presses.length;
    for (const [deltaY, deltaMode] of deltas) {
      if (deltaMode === 0) await live.page.mouse.wheel(0, deltaY);
      else {
        // Playwright sends pixels only: lines and pages come as the event itself.
        await live.page.evaluate(({ x, y, deltaY, deltaMode }) =>
          document.elementFromPoint(x, y).dispatchEvent(new WheelEvent("wheel",
            { deltaY, deltaMode, clientX: x, clientY: y, bubbles: true, cancelable: true })), { ...p, deltaY, deltaMode });
      }
    }
    const steps = await live.page.evaluate(() => window.vindrel.presses);
    await until(`${name}: every press sent`, () => live.presses.length - sent === steps);
    const pressed = live.presses.slice(sent).map((press) => hostRect(live.map, press));
    const expected = Array(Math.abs(channels)).fill(live.rect("NavCom1", channels > 0 ? 4 : 5));
    assert.deepEqual(pressed.map(label), expected.map(label), name);
    await untilServer(`${name}: the channel moved ${channels}`, (s) =>
      channel(s.radios.com1.standby) === (start + channels + 40) % 40 && !s.held);
    await live.context.close();
  }
});

// ---------------------------------------------------------------------------
// The keyboard.

const focused = (page) =>
  page.evaluate(() => {
    const e = document.activeElement;
    const bar = e && e.closest("[role=toolbar]");
    return { label: e && e.getAttribute("aria-label"), gauge: bar && bar.dataset.gauge, inStack: Boolean(bar) };
  });

// NavCom1's controls left to right as they sit on the gauge, the upper half
// of a knob before its lower half (read off the gauge's picture).
const navcom1Order = [
  "NAV/COM 1: switch on or off", "COM1: swap active and standby",
  "COM1 standby: whole MHz up", "COM1 standby: whole MHz down", "COM1 standby: channel up", "COM1 standby: channel down",
  "NAV1: swap active and standby",
  "NAV1 standby: whole MHz up", "NAV1 standby: whole MHz down", "NAV1 standby: channel up", "NAV1 standby: channel down",
];

test("Tab goes from gauge to gauge, Left and Right move within one, Up and Down still step", async () => {
  const live = await openPage(wide);
  const { page, map } = live;
  // Tab stops over the stack, from the control just before it to the first after it.
  await page.locator("#scale").focus();
  const stops = [];
  for (let i = 0; i <= map.rects.length; i++) {
    await page.keyboard.press("Tab");
    const now = await focused(page);
    if (!now.inStack) break;
    stops.push(now.gauge);
  }
  assert.deepEqual(stops, map.gauges.map((g) => g.name), "one tab stop a gauge, in the map's order");
  console.log(`tab stops over the stack: ${stops.length} for ${map.rects.length} controls`);

  // Left and Right: every control of a gauge once, then round again; Home and End.
  for (const gauge of map.gauges) {
    const labels = map.rects.filter((r) => r.gauge === gauge.name).map((r) => r.does);
    await page.locator(`[role=toolbar][data-gauge="${gauge.name}"] [tabindex="0"]`).focus();
    await page.keyboard.press("Home");
    const first = (await focused(page)).label;
    const seen = [first];
    for (let i = 1; i < labels.length; i++) {
      await page.keyboard.press("ArrowRight");
      seen.push((await focused(page)).label);
    }
    assert.deepEqual([...seen].sort(), [...labels].sort(), `${gauge.name}: Right visits every control once`);
    if (gauge.name === "NavCom1") assert.deepEqual(seen, navcom1Order, "NavCom1's controls left to right");
    await page.keyboard.press("ArrowRight");
    assert.equal((await focused(page)).label, first, `${gauge.name}: Right after the last wraps to the first`);
    await page.keyboard.press("ArrowLeft");
    assert.equal((await focused(page)).label, seen[seen.length - 1], `${gauge.name}: Left from the first wraps to the last`);
    await page.keyboard.press("Home");
    assert.equal((await focused(page)).label, first, `${gauge.name}: Home`);
    await page.keyboard.press("End");
    assert.equal((await focused(page)).label, seen[seen.length - 1], `${gauge.name}: End`);
  }
  assert.equal(await page.evaluate(() => window.vindrel.presses), 0, "moving the focus pressed nothing");

  // From the top of the page to COM1's channel knob, and the knob turned by keys.
  await page.evaluate(() => document.activeElement.blur());
  await page.locator("h1").click();
  const keys = [];
  for (let i = 0; i < 40 && (await focused(page)).gauge !== "NavCom1"; i++) {
    await page.keyboard.press("Tab");
    keys.push("Tab");
  }
  await page.keyboard.press("Home");
  keys.push("Home");
  while ((await focused(page)).label !== "COM1 standby: channel up" && keys.length < 40) {
    await page.keyboard.press("ArrowRight");
    keys.push("Right");
  }
  console.log(`keys from the top of the page to COM1's channel knob: ${keys.join(" ")}`);
  assert.equal((await focused(page)).label, "COM1 standby: channel up");
  const start = channel((await server.state()).radios.com1.standby);
  await page.keyboard.press("ArrowUp");
  await untilServer("Up steps the channel up", (s) => channel(s.radios.com1.standby) === (start + 1) % 40 && !s.held);
  await page.keyboard.press("ArrowDown");
  await untilServer("Down steps it back", (s) => channel(s.radios.com1.standby) === start && !s.held);

  // The focus is remembered: Tab away and back lands on the same control.
  await page.keyboard.press("Tab");
  assert.equal((await focused(page)).gauge, "NavCom2");
  await page.keyboard.press("Shift+Tab");
  assert.equal((await focused(page)).label, "COM1 standby: channel up", "back on the control last focused");

  // The page says which keys do what, beside the stack.
  const help = await page.locator("#keys").textContent();
  for (const key of ["Tab", "\u2190", "\u2192", "\u2191", "\u2193", "Enter", "Space"])
    assert.ok(help.includes(key), `the keys' help names ${key}: ${help}`);
  assert.ok(await page.locator("#keys").isVisible());
  await live.context.close();
});
