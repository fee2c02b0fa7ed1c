// The live panel as a home-cockpit user meets it, in Debian's chromium:
// holds that end however the page goes, no step after a release, every step
// shown, two tabs that agree, rejected values put back, wheel and keyboard,
// the scale and a narrow window, the cover while the host is away (its
// countdown, Retry now, the controls disabled) and the recovery after it
// restarts, and the model's power loss. Time is counted in
// the host's cycles, read from its own state.
import assert from "node:assert/strict";
import path from "node:path";
import { test, before, after } from "node:test";
import { launchChromium, launchKillableChromium } from "./browser.mjs";
import { startServer } from "./server.mjs";

const [host, outputDir] = process.argv.slice(2);
const waitMs = 10000;
const wide = { width: 1400, height: 1250 };

let server, browser, context;
const pageErrors = [];

before(async () => {
  server = await startServer(host);
  browser = await launchChromium();
  context = await browser.newContext({ viewport: wide });
});

after(async () => {
  if (browser) await browser.close();
  if (server) assert.equal(await server.stop(), 0, "the server stops cleanly");
  assert.deepEqual(pageErrors, [], "no page raised an uncaught error");
});

const serverState = () => server.state();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const untilServer = (description, check) => server.until(description, check, waitMs);

async function until(page, description, check, arg) {
  try {
    await page.waitForFunction(check, arg, { timeout: waitMs, polling: 20 });
  } catch (error) {
    const seen = await page.evaluate(() => {
      const { map, state, ...rest } = window.vindrel;
      return JSON.stringify(rest).slice(0, 800);
    }).catch(() => "(page gone)");
    throw new Error(`${description}: not seen within ${waitMs} ms; page ${seen}`);
  }
}

// Waits until the host has run `count` more cycles.
async function cycles(count) {
  const start = (await serverState()).cycle;
  await untilServer(`${count} cycles`, (s) => s.cycle >= start + count);
}

async function openPage(owner = context, url = server.url) {
  const page = await owner.newPage();
  page.on("pageerror", (error) => pageErrors.push(error.message));
  await page.goto(url);
  await until(page, "the page live", () => window.vindrel && window.vindrel.ready && window.vindrel.frames > 0);
  return page;
}

async function spot(page, gauge, index) {
  const map = await page.evaluate(() => window.vindrel.map);
  const rect = map.rects.find((r) => r.gauge === gauge && r.index === index);
  const box = await page.locator("#mouse").boundingBox();
  const zoom = box.width / map.width;
  return { x: box.x + (rect.x + rect.w / 2) * zoom, y: box.y + (rect.y + rect.h / 2) * zoom, rect, map };
}

async function clickRect(page, gauge, index) {
  const p = await spot(page, gauge, index);
  await page.mouse.click(p.x, p.y);
}

// COM standby channels, 25 kHz apart, 40 to the MHz: ".72" is 29.
const channel = (frequency) => Math.round((Number(frequency.split(".")[1]) * 10) / 25 + 0.4) % 40;
const comFractionUp = ["NavCom1", 4];

async function holdKnob(page) {
  const p = await spot(page, ...comFractionUp);
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
  const start = (await serverState()).cycle;
  const held = await untilServer("the knob held and repeating", (s) =>
    s.holds.some((h) => h.gauge === "NavCom1" && h.rect === 4) && s.cycle >= start + p.map.repeat.delay_cycles + 2);
  return { p, held };
}

// ---------------------------------------------------------------------------

// Each way a page can go while its button is down; the host must stop
// repeating within the lease (counted in its cycles) and never step again.
const endings = [
  ["closing the tab", async (page) => page.close()],
  ["hiding the tab", async (page) =>
    page.evaluate(() => {
      Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    })],
  ["losing the connection (the browser killed)", async (page, own) => own.kill()],
];

for (const [how, end] of endings) {
  test(`a hold ends by ${how}`, async () => {
    const own = how.startsWith("losing") ? await launchKillableChromium() : null;
    const owner = own ? await own.browser.newContext({ viewport: wide }) : context;
    const page = await openPage(owner);
    const { p } = await holdKnob(page);
    const ended = (await serverState()).cycle;
    await end(page, own);
    const let_go = await untilServer("the hold ended", (s) => !s.holds.some((h) => h.gauge === "NavCom1"));
    const lease = p.map.repeat.lease_cycles;
    assert.ok(let_go.cycle - ended <= lease + 2,
      `let go ${let_go.cycle - ended} cycles after the page went (lease ${lease})`);
    await cycles(20);
    assert.equal((await serverState()).radios.com1.standby, let_go.radios.com1.standby, "no step after it ended");
    if (!page.isClosed() && !own) await page.close();
    if (own) await own.close();
  });
}

test("no step after release, and the page shows every step while held", async () => {
  const page = await openPage();
  if ((await serverState()).lights.navcom1_on !== 1) await clickRect(page, "NavCom1", 0);
  await page.evaluate(() => {
    window.shown = [];
    const cell = document.getElementById("com1-standby");
    new MutationObserver(() => window.shown.push(cell.textContent)).observe(cell, { childList: true, characterData: true, subtree: true });
  });
  const frames = await page.evaluate(() => window.vindrel.frames);
  const start = (await serverState()).radios.com1.standby;
  const { p } = await holdKnob(page);
  await untilServer("twelve steps", (s) => (channel(s.radios.com1.standby) - channel(start) + 40) % 40 >= 12);
  await page.mouse.up();
  const released = await untilServer("released", (s) => !s.held);
  await cycles(20);
  const after = await serverState();
  assert.equal(after.radios.com1.standby, released.radios.com1.standby, "no step after the release");
  await until(page, "the page shows the last step", (f) => document.getElementById("com1-standby").textContent === f,
    after.radios.com1.standby);
  const shown = await page.evaluate(() => window.shown);
  const steps = (channel(after.radios.com1.standby) - channel(start) + 40) % 40;
  const jumps = shown.slice(1).map((f, i) => (channel(f) - channel(shown[i]) + 40) % 40).filter((d) => d !== 0);
  assert.deepEqual(jumps, jumps.map(() => 1), `every step shown, one channel at a time: ${shown.join(" ")}`);
  assert.ok(shown.length >= steps, `${shown.length} shown of ${steps} steps`);
  const drawn = (await page.evaluate(() => window.vindrel.frames)) - frames;
  assert.ok(drawn >= steps, `the picture drawn ${drawn} times for ${steps} steps`);
  assert.ok(p.rect.repeat);
  await page.close();
});

test("two tabs agree on every control, and a click sounds in its own tab only", async () => {
  const a = await openPage();
  const b = await openPage();
  await a.locator("#oat").fill("22.5");
  await a.locator("#oat").dispatchEvent("change");
  await a.locator("#speed").fill("200");
  await a.locator("#speed").dispatchEvent("change");
  await a.locator("#power").uncheck();
  await a.locator("#clock").click();
  const s = await untilServer("the changes taken", (s) =>
    s.settings.outside_air_celsius === 22.5 && s.settings.ground_speed_kt === 200 && !s.settings.avionics_power && s.paused);
  for (const page of [b, await openPage()]) {
    await until(page, "the other tab follows", () =>
      document.getElementById("oat").value === "22.5" && document.getElementById("speed").value === "200" &&
      !document.getElementById("power").checked && document.getElementById("clock").textContent === "Run");
    const distance = Number(await page.locator("#distance").inputValue());
    assert.ok(Math.abs(distance - s.settings.distance_nm) < 0.11, `distance ${distance} against ${s.settings.distance_nm}`);
    assert.equal(await page.locator("#speed-shown").textContent(), "200");
  }
  await a.locator("#power").check();
  await a.locator("#clock").click();
  await untilServer("back on and running", (s) => s.settings.avionics_power && !s.paused);

  const heardA = await a.evaluate(() => window.vindrel.played.length);
  const heardB = await b.evaluate(() => window.vindrel.played.length);
  await clickRect(a, "Audio", 1); // COM2: click2.wav
  const { sound_seq } = await untilServer("the click heard", (s) => s.sounds.some((x) => x.file === "click2.wav" && x.seq > 0) && s.sound_seq > 0);
  await until(a, "played in the clicking tab", (n) => window.vindrel.played.length === n + 1, heardA);
  await until(b, "the other tab has the click's state", (q) => window.vindrel.state.sound_seq >= q, sound_seq);
  assert.equal(await b.evaluate(() => window.vindrel.played.length), heardB, "the other tab stays silent");
  await clickRect(a, "Audio", 0); // COM1 back
  for (const page of context.pages()) await page.close();
});

test("a rejected value shows its message beside its field and the field returns to the simulator's", async () => {
  const page = await openPage();
  const rows = [
    // field, value, message, the setting's name in the state
    ["oat", "99999", "oat takes degrees Celsius from -60 to 60", "outside_air_celsius"],
    ["distance", "500", "distance takes nautical miles from 0 to 200", "distance_nm"],
  ];
  for (const [field, value, message, setting] of rows) {
    const before = (await serverState()).settings[setting];
    await page.locator("#" + field).fill(value);
    if (field === "distance") await page.locator("#distance-set").click();
    else await page.locator("#" + field).dispatchEvent("change");
    await until(page, `${field} message`, ([f, m]) => document.getElementById(f + "-message").textContent === m, [field, message]);
    const shown = Number(await page.locator("#" + field).inputValue());
    const now = (await serverState()).settings[setting];
    assert.ok(Math.abs(shown - now) < 0.11 && Math.abs(now - before) < 1, `${field} back to ${now}, shows ${shown}`);
  }
  // A value with a decimal is as good on the page as on the host.
  await page.locator("#oat").fill("12.7");
  assert.equal(await page.locator("#oat").evaluate((e) => e.checkValidity()), true, "12.7 is valid in the field");
  await page.locator("#oat").dispatchEvent("change");
  await untilServer("12.7 taken", (s) => s.settings.outside_air_celsius === 12.7);
  await until(page, "the message gone", () => document.getElementById("oat-message").textContent === "");
  await page.close();
});

test("the wheel and the keyboard turn a knob; every control has its words", async () => {
  const page = await openPage();
  const standby = async () => channel((await serverState()).radios.com1.standby);
  const p = await spot(page, ...comFractionUp);
  await page.mouse.move(p.x, p.y);
  const scroll = await page.evaluate(() => window.scrollY);
  const rows = [
    ["wheel up", () => page.mouse.wheel(0, -100), 1],
    ["wheel down", () => page.mouse.wheel(0, 100), -1],
    ["arrow up on the lower half", async () => {
      await page.locator('[aria-label="COM1 standby: channel down"]').focus();
      await page.keyboard.press("ArrowUp");
    }, 1],
    ["arrow down", () => page.keyboard.press("ArrowDown"), -1],
    ["enter on the upper half", async () => {
      await page.locator('[aria-label="COM1 standby: channel up"]').focus();
      await page.keyboard.press("Enter");
    }, 1],
  ];
  for (const [name, act, change] of rows) {
    const from = await standby();
    await act();
    await untilServer(name, (s) => channel(s.radios.com1.standby) === (from + change + 40) % 40 && !s.held);
  }
  assert.equal(await page.evaluate(() => window.scrollY), scroll, "the wheel did not scroll the page");
  // Held by the keyboard: the button looks pressed until the key comes up.
  const swap = page.locator('[aria-label="COM1: swap active and standby"]');
  const active = (await serverState()).radios.com1.active;
  await swap.focus();
  await page.keyboard.down("Space");
  assert.equal(await swap.evaluate((e) => e.classList.contains("pressed")), true, "pressed look while down");
  await page.keyboard.up("Space");
  assert.equal(await swap.evaluate((e) => e.classList.contains("pressed")), false);
  await untilServer("swapped", (s) => s.radios.com1.standby === active);
  const words = await page.evaluate(() =>
    [...document.querySelectorAll("#mouse .rect")].map((b) => [b.title, b.getAttribute("aria-label")]));
  assert.equal(words.length, p.map.rects.length, "a button for every rectangle");
  for (const [title, label] of words) {
    assert.ok(title.length > 5 && title === label, `${title} / ${label}`);
  }
  assert.ok(words.some(([t]) => t === "COM1 standby: whole MHz up"));
  await page.close();
});

test("the scale asked for, the picture the host draws, and a narrow window", async () => {
  const page = await openPage(context, server.url + "?scale=3");
  const map = await page.evaluate(() => window.vindrel.map);
  assert.equal(await page.evaluate(() => window.vindrel.scale), 3);
  assert.equal(await page.locator("#frame").evaluate((c) => c.width), map.width * 3);
  await page.locator("#scale").selectOption("1");
  await until(page, "drawn at scale 1", (w) => window.vindrel.scale === 1 && document.getElementById("frame").width === w &&
    window.vindrel.connected, map.width);
  // The tiles put together are the host's own picture of the stack, pixel
  // for pixel, with the clock held so both are of one cycle.
  await fetch(server.url + "control?clock=pause", { method: "POST" });
  const { cycle } = await untilServer("paused", (s) => s.paused);
  await until(page, "the page at that cycle", (c) => window.vindrel.shownCycle >= c, cycle);
  const same = await page.evaluate(async () => {
    const canvas = document.getElementById("frame");
    const shown = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const bitmap = await createImageBitmap(await (await fetch("/frame.png?scale=1")).blob());
    const offscreen = new OffscreenCanvas(bitmap.width, bitmap.height);
    offscreen.getContext("2d").drawImage(bitmap, 0, 0);
    const frame = offscreen.getContext("2d").getImageData(0, 0, bitmap.width, bitmap.height).data;
    let differ = 0, first = -1;
    for (let i = 0; i < frame.length; i++) {
      if (frame[i] !== shown[i] && first < 0) first = i / 4;
      differ += frame[i] !== shown[i];
    }
    const at = [first % bitmap.width, Math.floor(first / bitmap.width)];
    return { differ, size: [bitmap.width, bitmap.height, canvas.width, canvas.height], at };
  });
  assert.equal(same.differ, 0, `bytes differing from /frame.png: ${same.differ} (${same.size}), the first at ${same.at}`);
  await fetch(server.url + "control?clock=run", { method: "POST" });

  const inView = (box, view) => box.x >= 0 && box.y >= 0 && box.x + box.width <= view.width && box.y + box.height <= view.height;
  for (const view of [{ width: 800, height: 600 }, { width: 420, height: 800 }]) {
    await page.setViewportSize(view);
    await until(page, "refitted", (w) => document.getElementById("panel").getBoundingClientRect().width <= w, view.width);
    const panel = await page.locator("#panel").boundingBox();
    const power = await page.locator("#power").boundingBox();
    const aside = await page.locator("aside").boundingBox();
    assert.ok(panel.width <= view.width && panel.x + panel.width <= view.width, `the stack fits ${view.width} wide`);
    if (view.width >= 760) {
      assert.ok(inView(panel, view), `the whole stack in ${JSON.stringify(view)}: ${JSON.stringify(panel)}`);
      assert.ok(inView(power, view), `the power switch in ${JSON.stringify(view)}: ${JSON.stringify(power)}`);
    } else {
      assert.ok(aside.y >= panel.y + panel.height, "the side panel under the stack");
    }
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), "no sideways scroll");
    await page.screenshot({ path: path.join(outputDir, `live-${view.width}x${view.height}.png`) });
  }
  assert.equal(await page.locator('meta[name="viewport"]').count(), 1);
  await page.close();
});

test("an avionics power loss disengages the autopilot", async () => {
  const page = await openPage();
  let s = await serverState();
  if (s.lights.ap_on !== 1) await clickRect(page, "AP", 10); // ON
  await untilServer("autopilot on", (s) => s.lights.ap_on === 1);
  s = await serverState();
  if (s.autopilot.heading !== 1) await clickRect(page, "AP", 5); // HDG
  if (s.autopilot.master !== 1) await clickRect(page, "AP", 4); // AP
  await untilServer("engaged", (s) => s.autopilot.heading === 1 && s.autopilot.master === 1);
  await page.locator("#power").uncheck();
  await untilServer("disengaged", (s) => s.autopilot.heading === 0 && s.autopilot.master === 0 && s.lights.ap_on === 0);
  await until(page, "the page says so", () => document.getElementById("autopilot").textContent.startsWith("no modes"));
  await page.locator("#power").check();
  await cycles(3);
  s = await serverState();
  assert.equal(s.autopilot.heading, 0, "power back engages nothing");
  assert.equal(s.lights.ap_on, 0, "the unit waits for its ON button");
  await page.close();
});

// The side controls, disabled while the host is away.
const sideControls = ["power", "oat", "speed", "distance", "distance-set", "clock", "step", "reset"];
const disabledControls = (page) =>
  page.evaluate((ids) => ids.filter((id) => document.getElementById(id).matches(":disabled")), sideControls);

// Last: it stops the server and starts another run on the same port.
test("the host gone: a cover counting down its retries, controls disabled, Retry now; back: the page recovers", async () => {
  const page = await openPage();
  const port = Number(new URL(server.url).port);
  const firstInstance = await page.evaluate(() => window.vindrel.instance);
  assert.deepEqual(await disabledControls(page), [], "every control works while connected");
  // Every text the cover shows, in order.
  await page.evaluate(() => {
    window.coverTexts = [];
    const text = document.getElementById("cover-text");
    new MutationObserver(() => window.coverTexts.push(text.textContent))
      .observe(text, { childList: true, characterData: true, subtree: true });
  });
  assert.equal(await server.stop(), 0);
  server = null;
  await until(page, "the cover up", () =>
    !document.getElementById("cover").hidden && document.getElementById("cover-text").textContent.includes("Disconnected"));
  assert.deepEqual(await disabledControls(page), sideControls, "every side control disabled while away");
  assert.equal(await page.locator("#mouse").evaluate((e) => e.inert), true, "the stack's buttons out of reach");
  // Clicks on a dead host raise nothing and say nothing new under the cover.
  await clickRect(page, "Audio", 3);

  // Waits of 0.25, 0.5, 1, 2 and 4 s, each counted down in whole seconds.
  await until(page, "attempt 6 counting down", () => /Retrying in [5-8] s \(attempt 6\)/.test(
    document.getElementById("cover-text").textContent));
  const counted = (texts, attempt) => texts.filter((t) => t.includes(`(attempt ${attempt})`))
    .map((t) => (t.match(/Retrying in (\d+) s/) || [])[1]).filter(Boolean).map(Number)
    .filter((n, i, all) => n !== all[i - 1]);
  let texts = await page.evaluate(() => window.coverTexts);
  assert.deepEqual([4, 5].map((a) => counted(texts, a)), [[2, 1], [4, 3, 2, 1]],
    `the countdowns of the 2 s and 4 s waits: ${texts.join(" | ")}`);
  assert.equal(await page.locator("#status").textContent(), "", "nothing said outside the cover");
  await page.screenshot({ path: path.join(outputDir, "live-disconnected.png") });

  // Retry now, the host still away: a try at once, and the waits go on at 8 s.
  await page.locator("#retry-now").click();
  await until(page, "attempt 7", () => window.vindrel.attempts === 7);
  texts = await page.evaluate(() => window.coverTexts);
  const sixth = counted(texts, 6);
  assert.ok(sixth[0] === 8 && sixth[sixth.length - 1] >= 4, `attempt 6 cut short by the button: ${sixth}`);
  await until(page, "attempt 7 waits 8 s", () => /Retrying in 8 s \(attempt 7\)/.test(
    document.getElementById("cover-text").textContent));

  // Back: Retry now reconnects at once, not when the 8 s are up.
  server = await startServer(host, port);
  const clicked = (await serverState()).cycle;
  const left = Number((await page.locator("#cover-text").textContent()).match(/Retrying in (\d+) s/)[1]);
  await page.locator("#retry-now").click();
  await until(page, "reconnected", (first) =>
    document.getElementById("cover").hidden && window.vindrel.connected && window.vindrel.instance !== first &&
    window.vindrel.restarts === 1 && window.vindrel.state && window.vindrel.state.loads === 1, firstInstance);
  const took = (await serverState()).cycle - clicked;
  const perSecond = await page.evaluate(() => window.vindrel.map.ticks_per_second);
  assert.ok(took < (left - 1) * perSecond, `back ${took} cycles after Retry now, with ${left} s still to wait`);
  assert.deepEqual(await disabledControls(page), [], "the controls work again");
  assert.equal(await page.locator("#status").textContent(), "", "no stale error left");
  const heard = await page.evaluate(() => window.vindrel.played.length);
  await clickRect(page, "Audio", 3); // NAV1
  await until(page, "the click sounds again", (n) => window.vindrel.played.length === n + 1, heard);
  await page.close();
});
