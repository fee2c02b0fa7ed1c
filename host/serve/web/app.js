// The radio stack page: shows the frames the host draws, sets the mouse map's
// cursors, sends presses and releases, plays the clicks the module asks for,
// and drives the simulator's own controls.
"use strict";

const frameScale = 2;
const frameGapMs = 50;
const statePeriodMs = 100;

// What the page knows, open to the browser tests.
const vindrel = (window.vindrel = { map: null, state: null, frames: 0, played: [], ready: false });

const $ = (id) => document.getElementById(id);
let lastSoundSeq = null;
let held = false;
// Presses and releases go out one after another: a release that overtook its
// press would leave the server holding the button.
let mouseQueue = Promise.resolve();
const inOrder = (send) => (mouseQueue = mouseQueue.then(send, send));
// Changes the user made to the simulator's controls, and how many of them the
// host has answered. Only an answer asked with every change answered, and no
// change made since, may set a control on screen: any other could show it as
// it was before the user's click, undoing the click until the next answer.
let controlChanges = 0;
let controlsAnswered = 0;
const controlsKnown = () => (controlsAnswered === controlChanges ? controlChanges : -1);

function showError(text) {
  $("status").textContent = text;
}

// `change`: the number of the control change this request makes, if any.
async function post(path, params, change) {
  const known = change ?? controlsKnown();
  const query = new URLSearchParams(params || {}).toString();
  let response;
  try {
    response = await fetch(path + (query ? "?" + query : ""), { method: "POST" });
  } finally {
    if (change !== undefined) controlsAnswered = Math.max(controlsAnswered, change);
  }
  if (!response.ok) {
    showError(path + ": " + (await response.text()));
    return null;
  }
  showError("");
  const state = await response.json();
  showState(state, known);
  return state;
}

// The rectangle of the mouse map under a point of the stack, in panel pixels.
function rectAt(x, y) {
  if (!vindrel.map) return null;
  return vindrel.map.rects.find((r) => x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) || null;
}

function panelPoint(event) {
  const box = $("mouse").getBoundingClientRect();
  return {
    x: Math.floor((event.clientX - box.left) / frameScale),
    y: Math.floor((event.clientY - box.top) / frameScale),
  };
}

function gaugeOf(name) {
  return vindrel.map.gauges.find((g) => g.name === name);
}

function setupMouse() {
  const mouse = $("mouse");
  mouse.addEventListener("pointermove", (event) => {
    const p = panelPoint(event);
    const rect = rectAt(p.x, p.y);
    mouse.dataset.cursor = rect ? rect.cursor : "none";
  });
  mouse.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    const p = panelPoint(event);
    const rect = rectAt(p.x, p.y);
    if (!rect) return;
    const gauge = gaugeOf(rect.gauge);
    mouse.setPointerCapture(event.pointerId);
    held = true;
    inOrder(() => post("/press", { gauge: rect.gauge, x: p.x - gauge.x, y: p.y - gauge.y }));
  });
  const release = () => {
    if (!held) return;
    held = false;
    inOrder(() => post("/release"));
  };
  mouse.addEventListener("pointerup", release);
  mouse.addEventListener("pointercancel", release);
  mouse.addEventListener("lostpointercapture", release);
  window.addEventListener("blur", release);
}

// One frame at a time: the next is asked for once the last has arrived.
async function frameLoop() {
  const img = $("frame");
  let n = 0;
  for (;;) {
    try {
      const response = await fetch("/frame.png?scale=" + frameScale + "&n=" + n++);
      if (response.ok) {
        const url = URL.createObjectURL(await response.blob());
        await new Promise((resolve) => {
          img.onload = img.onerror = resolve;
          img.src = url;
        });
        if (img.dataset.url) URL.revokeObjectURL(img.dataset.url);
        img.dataset.url = url;
        vindrel.frames++;
      }
    } catch (error) {
      showError("frame: " + error);
    }
    await new Promise((resolve) => setTimeout(resolve, frameGapMs));
  }
}

function playSounds(state) {
  if (lastSoundSeq === null) {
    lastSoundSeq = state.sound_seq; // clicks from before the page opened stay unheard
    return;
  }
  for (const sound of state.sounds) {
    if (sound.seq <= lastSoundSeq) continue;
    lastSoundSeq = sound.seq;
    vindrel.played.push(sound.file);
    $("last-sound").textContent = sound.file;
    new Audio("/sound/" + sound.file).play().catch(() => {});
  }
}

function fixed(value, digits) {
  return typeof value === "number" ? value.toFixed(digits) : String(value);
}

// `known`: controlsKnown() when the request for this state went out.
function showState(state, known) {
  if (state.error) return showError(state.error);
  // Answers can overtake each other: keep the newest.
  if (vindrel.state && state.cycle < vindrel.state.cycle && state.loads === vindrel.state.loads) return;
  vindrel.state = state;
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
  if (known === controlChanges) $("power").checked = s.avionics_power;
  $("clock").textContent = state.paused ? "Run" : "Pause";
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

async function stateLoop() {
  for (;;) {
    try {
      const known = controlsKnown();
      const response = await fetch("/state");
      if (response.ok) showState(await response.json(), known);
    } catch (error) {
      showError("state: " + error);
    }
    await new Promise((resolve) => setTimeout(resolve, statePeriodMs));
  }
}

function setupControls() {
  $("power").addEventListener("change", (e) =>
    post("/control", { power: e.target.checked ? "on" : "off" }, ++controlChanges));
  $("oat").addEventListener("change", (e) => post("/control", { oat: e.target.value }));
  $("speed").addEventListener("input", (e) => ($("speed-shown").value = e.target.value));
  $("speed").addEventListener("change", (e) => post("/control", { speed: e.target.value }));
  $("distance-set").addEventListener("click", () => post("/control", { distance: $("distance").value }));
  $("clock").addEventListener("click", () =>
    post("/control", { clock: vindrel.state && vindrel.state.paused ? "run" : "pause" }));
  $("step").addEventListener("click", () => post("/step", { count: 1 }));
  $("reset").addEventListener("click", () => {
    lastSoundSeq = null;
    post("/reset");
  });
}

async function start() {
  const response = await fetch("/map.json");
  vindrel.map = await response.json();
  const panel = $("panel");
  panel.style.width = vindrel.map.width * frameScale + "px";
  panel.style.height = vindrel.map.height * frameScale + "px";
  setupMouse();
  setupControls();
  frameLoop();
  stateLoop();
  vindrel.ready = true;
}

start().catch((error) => showError("start: " + error));
