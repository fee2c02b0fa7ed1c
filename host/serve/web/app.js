// The radio stack page: draws the tiles the host pushes where its layout
// places them, turns the mouse map into buttons (pointer, wheel, keyboard,
// touch), holds presses as leases it renews, plays its own clicks, and keeps
// the simulator's controls as the simulator has them.
"use strict";

// Waits after a lost connection: doubling from a quarter second to eight.
const retryDelaysMs = [250, 500, 1000, 2000, 4000, 8000];
const maxZoom = 2; // CSS pixels per panel pixel at most
const narrowWidthPx = 760; // below this the side panel goes under the stack

// What the page knows, open to the browser tests.
const vindrel = (window.vindrel = {
  map: null, state: null, frames: 0, updates: 0, shownCycle: -1, played: [], ready: false,
  page: 0, token: null, instance: null, connected: false, attempts: 0, restarts: 0, scale: 0, zoom: 1,
  layouts: 0, panelFile: null, presses: 0,
});

const $ = (id) => document.getElementById(id);
let source = null;
let retryTimer = null;
let lastSoundSeq = null;
const bitmaps = new Map(); // tile id -> its last picture
let updates = Promise.resolve(); // pushed updates are drawn one after another
// Presses and releases go out one after another: a release that overtook its
// press would leave the server holding the button.
let mouseQueue = Promise.resolve();
const inOrder = (send) => (mouseQueue = mouseQueue.then(send, send));
let held = null; // {rect, button element, renew timer}
// Changes the user made to the power switch, and how many the host has
// answered: a state pushed while one is on its way may not undo it on screen.
let controlChanges = 0;
let controlsAnswered = 0;

function showError(text) {
  $("status").textContent = text;
}

// A POST; the parsed answer, or null with the reason shown (beside `field`
// when given) and no exception thrown.
async function post(path, params, field) {
  const query = new URLSearchParams(params || {}).toString();
  try {
    const response = await fetch(path + (query ? "?" + query : ""), { method: "POST" });
    const text = await response.text();
    if (!response.ok) {
      if (field) $(field + "-message").textContent = text.trim();
      else showError(path + ": " + text.trim());
      return null;
    }
    if (field) $(field + "-message").textContent = "";
    else showError("");
    return JSON.parse(text);
  } catch (error) {
    if (!vindrel.connected) return null; // the cover says it already
    showError(path + ": " + error.message);
    return null;
  }
}

// ---------------------------------------------------------------------------
// Layout: fit the window, pick the drawing scale.

function chosenScale() {
  const choice = $("scale").value;
  if (choice !== "auto") return Number(choice);
  return Math.min(3, Math.max(1, Math.ceil(vindrel.zoom * (window.devicePixelRatio || 1))));
}

function fit() {
  const map = vindrel.map;
  if (!map) return;
  const narrow = window.innerWidth < narrowWidthPx;
  const margin = 32;
  const side = narrow ? 0 : Math.min(30 * 14, Math.max(20 * 14, window.innerWidth * 0.3));
  const top = $("panel").getBoundingClientRect().top + window.scrollY;
  const widthRoom = window.innerWidth - margin - side;
  const heightRoom = narrow ? Infinity : window.innerHeight - top - 48;
  vindrel.zoom = Math.max(0.4, Math.min(maxZoom, widthRoom / map.width, heightRoom / map.height));
  const panel = $("panel");
  panel.style.width = map.width * vindrel.zoom + "px";
  panel.style.height = map.height * vindrel.zoom + "px";
  const canvas = $("frame");
  canvas.style.width = panel.style.width;
  canvas.style.height = panel.style.height;
  if (chosenScale() !== vindrel.scale && vindrel.connected) connect();
}

// ---------------------------------------------------------------------------
// The mouse map as buttons.

const rectOf = (button) => vindrel.map.rects[Number(button.dataset.n)];
const gaugeOf = (name) => vindrel.map.gauges.find((g) => g.name === name);
const rectButton = (rect) => $("mouse").querySelector(`[data-n="${vindrel.map.rects.indexOf(rect)}"]`);

// The up and down halves a rectangle belongs to: itself and its partner.
function upDown(rect) {
  const partner = rect.pair >= 0 ? vindrel.map.rects.find((r) => r.gauge === rect.gauge && r.index === rect.pair) : null;
  const pick = (cursor) => (rect.cursor === cursor ? rect : partner && partner.cursor === cursor ? partner : null);
  return { up: pick("up"), down: pick("down") };
}

// A gauge's rectangles in reading order, as Left and Right visit them:
// columns left to right (rectangles whose spans across overlap share one),
// each top to bottom, so a knob's upper half comes before its lower half.
function readingOrder(rects) {
  const byLeft = [...rects].sort((a, b) => a.x + a.w / 2 - (b.x + b.w / 2));
  const columns = [];
  for (const rect of byLeft) {
    const column = columns[columns.length - 1];
    if (column && rect.x < column.right) {
      column.rects.push(rect);
      column.right = Math.max(column.right, rect.x + rect.w);
    } else {
      columns.push({ rects: [rect], right: rect.x + rect.w });
    }
  }
  return columns.flatMap((column) => column.rects.sort((a, b) => a.y - b.y));
}

// Each gauge's buttons are a toolbar, one tab stop: Tab goes from gauge to
// gauge, the arrows within one (setupInput), and the toolbar's stop stays on
// the button last focused.
function buildButtons() {
  const mouse = $("mouse");
  mouse.replaceChildren();
  const map = vindrel.map;
  for (const gauge of map.gauges) {
    const bar = document.createElement("div");
    bar.setAttribute("role", "toolbar");
    bar.setAttribute("aria-label", gauge.name);
    bar.dataset.gauge = gauge.name;
    readingOrder(map.rects.filter((r) => r.gauge === gauge.name)).forEach((rect, place) => {
      const button = document.createElement("button");
      button.type = "button";
      button.className = "rect";
      button.dataset.n = map.rects.indexOf(rect);
      button.dataset.cursor = rect.cursor;
      button.title = rect.does;
      button.tabIndex = place === 0 ? 0 : -1;
      button.setAttribute("aria-label", rect.does);
      const { up, down } = upDown(rect);
      button.setAttribute("aria-keyshortcuts", "ArrowLeft ArrowRight Home End Enter Space" + (up || down ? " ArrowUp ArrowDown" : ""));
      Object.assign(button.style, {
        left: (rect.x / map.width) * 100 + "%", top: (rect.y / map.height) * 100 + "%",
        width: (rect.w / map.width) * 100 + "%", height: (rect.h / map.height) * 100 + "%",
      });
      bar.appendChild(button);
    });
    mouse.appendChild(bar);
  }
}

// Where a pointer is over the layout, in layout units, and the units in a CSS pixel.
function layoutPoint(event) {
  const box = $("mouse").getBoundingClientRect();
  const perPx = vindrel.map.width / box.width;
  return { x: (event.clientX - box.left) * perPx, y: (event.clientY - box.top) * perPx, perPx };
}

// A finger or a pen reaches this far past a rectangle, in CSS pixels.
const touchReachPx = 12;

// The rectangle a layout point acts on. Inside rectangles: the one the host
// would take (the first of its gauge's map), of the gauge drawn last where
// gauges overlap. Outside all of them, within `reach`: the nearest, so a
// finger's reach covers only space no rectangle owns, split at the midpoint
// between neighbours. Else none.
function rectAt(point, reach) {
  const map = vindrel.map;
  const drawn = (rect) => map.tiles.findIndex((t) => t.gauge === rect.gauge);
  // The right and bottom edges belong to the neighbour, as in the host's test.
  const holds = (r) => point.x >= r.x && point.x < r.x + r.w && point.y >= r.y && point.y < r.y + r.h;
  const under = map.rects.filter(holds);
  if (under.length > 0) return under.reduce((top, rect) => (drawn(rect) > drawn(top) ? rect : top));
  let nearest = null, nearestDistance = reach;
  for (const rect of map.rects) {
    const dx = Math.max(rect.x - point.x, 0, point.x - (rect.x + rect.w));
    const dy = Math.max(rect.y - point.y, 0, point.y - (rect.y + rect.h));
    const distance = Math.hypot(dx, dy);
    if (distance < nearestDistance) {
      nearest = rect;
      nearestDistance = distance;
    }
  }
  return nearest;
}

// A gauge-relative point: the layout point when it is inside the rectangle,
// else the rectangle's middle (a key, or a finger's reach).
function gaugePoint(rect, point) {
  const gauge = gaugeOf(rect.gauge);
  if (point) {
    const x = Math.floor(point.x), y = Math.floor(point.y);
    if (x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h) return { x: x - gauge.x, y: y - gauge.y };
  }
  return { x: Math.floor(rect.x + rect.w / 2) - gauge.x, y: Math.floor(rect.y + rect.h / 2) - gauge.y };
}

function press(rect, point) {
  release();
  const button = rectButton(rect);
  const p = gaugePoint(rect, point);
  const page = vindrel.token;
  vindrel.presses++;
  inOrder(() => post("/press", { gauge: rect.gauge, x: p.x, y: p.y, page }));
  button.classList.add("pressed");
  held = { rect, button, renew: null };
  if (rect.repeat) {
    // Renewed three times a lease, so one late renewal does not let go.
    const everyMs = (vindrel.map.repeat.lease_cycles * 1000) / vindrel.map.ticks_per_second / 3;
    held.renew = setInterval(() => post("/hold", { page }), everyMs);
  }
}

function release() {
  if (!held) return;
  clearInterval(held.renew);
  held.button.classList.remove("pressed");
  held = null;
  const page = vindrel.token;
  inOrder(() => post("/release", { page }));
}

function tap(rect) {
  press(rect);
  release();
}

// The wheel turns a knob by distance, not by event: a mouse's notch (about
// 100 pixels, or 3 lines; a page counts as one) is one step, and a
// touchpad's many small deltas add up to steps. What is left over stays with
// the knob under the pointer until it turns the other way or another knob is
// under the pointer.
const wheelNotch = [100, 3, 1]; // by WheelEvent.deltaMode: pixels, lines, pages
let wheelTurn = { rect: null, notches: 0 };

function turnWheel(rect, event) {
  const { up, down } = upDown(rect);
  const key = up || down;
  const notches = event.deltaY / wheelNotch[event.deltaMode];
  if (wheelTurn.rect !== key || Math.sign(notches) !== Math.sign(wheelTurn.notches)) wheelTurn = { rect: key, notches: 0 };
  wheelTurn.notches += notches;
  // A little under one, so three thirds of a notch make one.
  for (const whole = 1 - 1e-9; Math.abs(wheelTurn.notches) >= whole; wheelTurn.notches -= Math.sign(wheelTurn.notches)) {
    const target = wheelTurn.notches < 0 ? up : down;
    if (target) tap(target);
  }
}

// Left and Right (Home, End) move between a gauge's buttons, round at the ends.
const toolbarMoves = {
  ArrowRight: (at, count) => (at + 1) % count,
  ArrowLeft: (at, count) => (at - 1 + count) % count,
  Home: () => 0,
  End: (at, count) => count - 1,
};

function moveFocus(button, key) {
  const buttons = [...button.parentElement.querySelectorAll(".rect")];
  buttons[toolbarMoves[key](buttons.indexOf(button), buttons.length)].focus();
}

// What a key does on a focused button: the rectangle it presses, if any.
const keyPresses = {
  Enter: (rect) => rect,
  " ": (rect) => rect,
  ArrowUp: (rect) => upDown(rect).up,
  ArrowDown: (rect) => upDown(rect).down,
};

function setupInput() {
  const mouse = $("mouse");
  const buttonAt = (event) => event.target.closest && event.target.closest(".rect");
  mouse.addEventListener("pointerdown", (event) => {
    if (event.button !== 0 || !vindrel.map) return;
    const point = layoutPoint(event);
    const rect = rectAt(point, event.pointerType === "mouse" ? 0 : touchReachPx * point.perPx);
    if (!rect) return;
    event.preventDefault();
    const button = rectButton(rect);
    button.setPointerCapture(event.pointerId);
    button.focus({ preventScroll: true });
    press(rect, point);
  });
  for (const end of ["pointerup", "pointercancel"]) mouse.addEventListener(end, release);
  // A finger that lands beside a button gives its capture to that button;
  // only the held button losing it lets go.
  mouse.addEventListener("lostpointercapture", (event) => {
    if (held && event.target === held.button) release();
  });
  mouse.addEventListener("wheel", (event) => {
    if (event.deltaY === 0 || !vindrel.map) return;
    const rect = rectAt(layoutPoint(event), 0);
    if (!rect) return;
    const { up, down } = upDown(rect);
    if (!up && !down) return;
    event.preventDefault(); // the wheel turns the knob instead of scrolling the page
    turnWheel(rect, event);
  }, { passive: false });
  mouse.addEventListener("focusin", (event) => {
    const button = buttonAt(event);
    if (!button) return;
    for (const other of button.parentElement.querySelectorAll(".rect")) other.tabIndex = other === button ? 0 : -1;
  });
  mouse.addEventListener("keydown", (event) => {
    const button = buttonAt(event);
    if (!button || event.altKey || event.ctrlKey || event.metaKey) return;
    if (toolbarMoves[event.key]) {
      event.preventDefault();
      moveFocus(button, event.key);
      return;
    }
    const pressOf = keyPresses[event.key];
    if (!pressOf) return;
    event.preventDefault(); // no scrolling by Space or the arrows
    const target = pressOf(rectOf(button));
    if (target && !event.repeat) press(target);
  });
  mouse.addEventListener("keyup", (event) => {
    if (keyPresses[event.key]) release();
  });
  mouse.addEventListener("focusout", release);
  window.addEventListener("blur", release);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") release();
  });
  // Closing or leaving the page: the release goes out even as the page goes.
  window.addEventListener("pagehide", () => {
    if (held) navigator.sendBeacon("/release?page=" + vindrel.token);
    held = null;
  });
}

// ---------------------------------------------------------------------------
// The push connection.

function setCover(text) {
  $("cover").hidden = text === null;
  if (text !== null) $("cover-text").textContent = text;
}

// Connected, the controls work; away, they are disabled and the stack's
// buttons out of reach under the cover, so nothing seems to act and does not.
function setConnected(connected) {
  vindrel.connected = connected;
  $("controls").disabled = !connected;
  $("mouse").inert = !connected;
}

// While the host is away the cover counts down to the next try; "Retry now"
// tries at once, and the waits go on doubling from where they were.
let countdown = null;
let coverWords = "";

function waitToRetry() {
  const delay = retryDelaysMs[Math.min(vindrel.attempts, retryDelaysMs.length - 1)];
  vindrel.attempts++;
  const retryAt = Date.now() + delay;
  const attempt = " (attempt " + vindrel.attempts + ")\u2026";
  // In whole seconds, rounded up; a wait under a second is not counted.
  const say = () => {
    const left = Math.max(1, Math.ceil((retryAt - Date.now()) / 1000));
    setCover(coverWords + (delay >= 1000 ? "Retrying in " + left + " s" : "Retrying") + attempt);
  };
  say();
  countdown = setInterval(say, 250);
  retryTimer = setTimeout(connect, delay);
}

function connect() {
  release();
  clearTimeout(retryTimer);
  clearInterval(countdown);
  if (!$("cover").hidden) setCover(coverWords + "Trying now\u2026");
  if (source) source.close();
  vindrel.scale = chosenScale();
  source = new EventSource("/events?scale=" + vindrel.scale);
  source.addEventListener("hello", (event) => {
    const hello = JSON.parse(event.data);
    if (vindrel.instance !== null && hello.instance !== vindrel.instance) {
      // Another run of the server: its clicks and holds count from scratch.
      vindrel.restarts++;
      lastSoundSeq = null;
      vindrel.state = null;
    }
    vindrel.instance = hello.instance;
    vindrel.page = hello.page;
    vindrel.token = hello.token; // what claims this page's holds; the number is public
    setConnected(true);
    vindrel.attempts = 0;
    bitmaps.clear();
    showError("");
    setCover(null);
  });
  source.addEventListener("update", (event) => {
    const update = JSON.parse(event.data);
    updates = updates.then(() => takeUpdate(update)).catch((error) => showError("update: " + error.message));
  });
  source.onerror = () => {
    source.close();
    source = null;
    const wasConnected = vindrel.connected;
    setConnected(false);
    if (held) {
      clearInterval(held.renew);
      held.button.classList.remove("pressed");
      held = null;
    }
    const seen = wasConnected || vindrel.instance !== null;
    coverWords = seen ? "Disconnected from vindrel-host. " : "Cannot reach vindrel-host. ";
    waitToRetry();
  };
}

async function decode(png) {
  const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
  return createImageBitmap(new Blob([bytes], { type: "image/png" }));
}

// A panel file's windows: their titles over the picture.
function showWindows() {
  const windows = vindrel.map.windows || [];
  const map = vindrel.map;
  $("panel").classList.toggle("windows", windows.length > 0);
  $("windows").replaceChildren(...windows.map((w) => {
    const box = document.createElement("div");
    box.className = "window";
    box.dataset.name = w.name;
    Object.assign(box.style, {
      left: (w.x / map.width) * 100 + "%", top: (w.y / map.height) * 100 + "%",
      width: (w.w / map.width) * 100 + "%", height: (w.h / map.height) * 100 + "%",
    });
    const title = document.createElement("span");
    title.textContent = w.title ? w.name + ": " + w.title : w.name;
    box.appendChild(title);
    return box;
  }));
}

// The panel file and what the check said on its last reading.
function showPanelFile(file) {
  vindrel.panelFile = file;
  if (file !== null) document.title = "Vindrel: " + file.path;
  $("panel-file").hidden = file === null;
  if (file === null) return;
  $("panel-file-path").textContent = file.path;
  const status = $("panel-file-status");
  status.textContent = (file.shows_last_reading ? "Showing reading " : "Not shown: reading ") + file.readings +
    (file.messages.length === 0 ? ", clean" : "");
  status.classList.toggle("stale", !file.shows_last_reading);
  $("panel-file-messages").replaceChildren(...file.messages.map((text) => {
    const item = document.createElement("li");
    item.textContent = text;
    return item;
  }));
}

async function takeUpdate(update) {
  if (update.layout) {
    vindrel.map = update.layout;
    vindrel.layouts = update.layout.layouts;
    bitmaps.clear();
    $("frame").width = 0; // no pixel of the old layout stays where the new one draws nothing
    buildButtons();
    showWindows();
    fit();
  }
  if (update.panel_file !== undefined) showPanelFile(update.panel_file);
  const decoded = await Promise.all(update.tiles.map((t) => decode(t.png)));
  update.tiles.forEach((t, i) => bitmaps.set(t.id, decoded[i]));
  if (update.tiles.length > 0) {
    const canvas = $("frame");
    const s = vindrel.scale;
    if (canvas.width !== vindrel.map.width * s || canvas.height !== vindrel.map.height * s) {
      canvas.width = vindrel.map.width * s;
      canvas.height = vindrel.map.height * s;
    }
    const context = canvas.getContext("2d");
    // In the layout's order, so a tile over another stays over it.
    for (const tile of vindrel.map.tiles) {
      const bitmap = bitmaps.get(tile.id);
      if (bitmap) context.drawImage(bitmap, tile.x * s, tile.y * s);
    }
    vindrel.frames++;
  }
  if (update.state) vindrel.state = update.state;
  if (vindrel.state) {
    const m = update.moving;
    const s = vindrel.state;
    s.cycle = update.cycle;
    s.tick = m.tick;
    s.settings.distance_nm = m.distance_nm;
    s.settings.inbound = m.inbound;
    Object.assign(s.radios.dme, m.dme);
    showState(s, Boolean(update.state));
  }
  vindrel.shownCycle = update.cycle;
  vindrel.updates++;
  vindrel.ready = vindrel.map !== null && vindrel.state !== null;
}

// ---------------------------------------------------------------------------
// The state as the page shows it.

function playSounds(state) {
  if (lastSoundSeq === null) {
    lastSoundSeq = state.sound_seq; // clicks from before the page opened stay unheard
    return;
  }
  for (const sound of state.sounds) {
    if (sound.seq <= lastSoundSeq) continue;
    lastSoundSeq = sound.seq;
    if (sound.page !== vindrel.page) continue; // another tab's click sounds there
    vindrel.played.push(sound.file);
    $("last-sound").textContent = sound.file;
    new Audio("/sound/" + sound.file).play().catch(() => {});
  }
}

function fixed(value, digits) {
  return typeof value === "number" ? value.toFixed(digits) : String(value);
}

// A field shows the simulator's value unless the user is typing in it.
function follow(id, value) {
  const field = $(id);
  if (document.activeElement !== field) field.value = value;
}

function showState(state, steady) {
  const r = state.radios;
  for (const unit of ["com1", "nav1", "com2", "nav2"]) {
    $(unit + "-active").textContent = r[unit].active;
    $(unit + "-standby").textContent = r[unit].standby;
  }
  $("adf").textContent = r.adf + " kHz";
  $("xpndr").textContent = r.xpndr.code + " " + r.xpndr.mode;
  $("dme").textContent =
    "receiver " + r.dme.receiver + ", " + fixed(r.dme.distance_nm, 1) + " nm, " +
    fixed(r.dme.speed_kt, 0) + " kt, " + fixed(r.dme.time_min, 0) + " min";
  const ap = state.autopilot;
  const modes = ["master", "heading", "nav", "approach", "back_course", "altitude_hold"]
    .filter((m) => ap[m] === 1).join(" ");
  $("autopilot").textContent =
    (modes || "no modes") + "; ALT " + ap.altitude_ft + " ft, VS " + ap.vertical_speed_fpm + " fpm";
  const s = state.settings;
  $("flight").textContent =
    fixed(s.distance_nm, 1) + " nm " + (s.inbound ? "inbound" : "outbound") + " at " +
    s.ground_speed_kt + " kt; NAV signal " + (r.nav1_signal === 1 ? "yes" : "no");
  $("tick").textContent = state.tick + (state.paused ? " (paused)" : "");
  follow("distance", fixed(s.distance_nm, 1));
  if (!steady) return;
  if (controlsAnswered === controlChanges) $("power").checked = s.avionics_power;
  follow("oat", String(s.outside_air_celsius));
  follow("speed", String(s.ground_speed_kt));
  $("speed-shown").value = $("speed").value;
  $("clock").textContent = state.paused ? "Run" : "Pause";
  const holds = state.holds.map((h) => h.does + (h.page === vindrel.page ? " (this page)" : " (another page)"));
  $("held").textContent = holds.length ? "Held: " + holds.join("; ") : "Nothing held";
  const list = $("lights");
  if (list.children.length === 0) {
    for (const name of Object.keys(state.lights)) {
      const item = document.createElement("li");
      item.id = "light-" + name;
      item.textContent = name.replace(/_/g, " ");
      list.appendChild(item);
    }
  }
  for (const [name, lit] of Object.entries(state.lights)) {
    const item = $("light-" + name);
    if (item) item.classList.toggle("lit", lit === 1);
  }
  playSounds(state);
}

// A rejected value shows its message beside its field, and the field goes
// back to what the simulator has.
async function setControl(field, params, shown) {
  const answer = await post("/control", params, field);
  if (answer === null && vindrel.state) $(field).value = shown(vindrel.state.settings);
}

function setupControls() {
  $("power").addEventListener("change", async (e) => {
    const change = ++controlChanges;
    await post("/control", { power: e.target.checked ? "on" : "off" });
    controlsAnswered = Math.max(controlsAnswered, change);
    if (vindrel.state && controlsAnswered === controlChanges) $("power").checked = vindrel.state.settings.avionics_power;
  });
  $("oat").addEventListener("change", (e) =>
    setControl("oat", { oat: e.target.value }, (s) => String(s.outside_air_celsius)));
  $("speed").addEventListener("input", (e) => ($("speed-shown").value = e.target.value));
  $("speed").addEventListener("change", (e) =>
    setControl("speed", { speed: e.target.value }, (s) => String(s.ground_speed_kt)));
  const setDistance = () =>
    setControl("distance", { distance: $("distance").value }, (s) => fixed(s.distance_nm, 1));
  $("distance-set").addEventListener("click", setDistance);
  $("distance").addEventListener("keydown", (e) => e.key === "Enter" && setDistance());
  $("clock").addEventListener("click", () =>
    post("/control", { clock: vindrel.state && vindrel.state.paused ? "run" : "pause" }));
  $("step").addEventListener("click", () => post("/step", { count: 1 }));
  $("reset").addEventListener("click", () => post("/reset"));
  const asked = new URLSearchParams(location.search).get("scale");
  if (["1", "2", "3"].includes(asked)) $("scale").value = asked;
  $("scale").addEventListener("change", () => connect());
  $("retry-now").addEventListener("click", () => connect());
  window.addEventListener("resize", fit);
}

setupControls();
setupInput();
connect();
