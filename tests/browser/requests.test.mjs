// The server answers requests that are malformed, too large, for unknown
// paths or for paths that try to leave its files with a 4xx and a short
// message, and goes on serving. Raw sockets, so nothing tidies a request up.
import assert from "node:assert/strict";
import net from "node:net";
import { test, after, before } from "node:test";
import { startServer } from "./server.mjs";

const [host] = process.argv.slice(2);
let server, port;

before(async () => {
  server = await startServer(host);
  port = Number(new URL(server.url).port);
});
after(async () => {
  assert.equal(await server.stop(), 0, "the server stops cleanly on SIGTERM");
});

// Sends raw bytes and reads one answer: its status code (0 when the server
// closed without one) and body. The socket stays open for writing until the
// answer is in, as a browser's does.
function raw(bytes, { timeoutMs = 5000 } = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, "127.0.0.1");
    let answer = Buffer.alloc(0);
    const finish = () => {
      clearTimeout(timer);
      socket.destroy();
      const text = answer.toString("latin1");
      const status = text.match(/^HTTP\/1\.[01] (\d{3})/);
      const body = text.split("\r\n\r\n").slice(1).join("\r\n\r\n");
      resolve({ status: status ? Number(status[1]) : 0, body });
    };
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error("no answer within " + timeoutMs + " ms"));
    }, timeoutMs);
    socket.on("data", (chunk) => {
      answer = Buffer.concat([answer, chunk]);
      const text = answer.toString("latin1");
      const end = text.indexOf("\r\n\r\n");
      const length = text.match(/\r\ncontent-length: *(\d+)/i);
      if (end >= 0 && length && answer.length >= end + 4 + Number(length[1])) finish();
    });
    socket.on("error", () => {}); // the server may close on us mid-send
    socket.on("close", finish);
    socket.write(bytes);
  });
}

const get = (target) => raw(`GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
const post = (target, body = "") =>
  raw(`POST ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: ${body.length}\r\n\r\n${body}`);
// A POST as `curl -X POST URL` sends it: no body, so no length either.
const bodiless = (target) => raw(`POST ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
const form = (target, body) =>
  raw(`POST ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n` +
    `Content-Type: application/x-www-form-urlencoded\r\nContent-Length: ${body.length}\r\n\r\n${body}`);

const good = [
  ["the page", () => get("/"), 200],
  ["the script", () => get("/app.js"), 200],
  ["the frame", () => get("/frame.png?scale=1"), 200],
  ["the state", () => get("/state"), 200],
  ["the mouse map", () => get("/map.json"), 200],
  ["a click sound", () => get("/sound/click4.wav"), 200],
  ["a press between rectangles", () => post("/press?gauge=NavCom1&x=150&y=85"), 200],
  ["the page at a scale", () => get("/?scale=3"), 200],
  ["the icon", () => get("/favicon.ico"), 200],
  ["a bodiless step", () => bodiless("/step?count=5"), 200],
  ["a bodiless release", () => bodiless("/release"), 200],
  ["a script's hold renewed (no page)", () => post("/hold"), 200],
  ["a step with its count in a form body", () => form("/step", "count=2"), 200],
];

// Each bad row says why it is bad.
const bad = [
  ["garbage instead of a request line", () => raw("GARBAGE\r\n\r\n"), "not HTTP"],
  ["an unknown method", () => raw("BREW /state HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"), "no such method"],
  ["an unknown path", () => get("/secret"), "never served"],
  ["dot-dot out of the pages", () => get("/../../etc/passwd"), "leaves the files"],
  ["encoded dot-dot", () => get("/%2e%2e/%2e%2e/etc/passwd"), "leaves the files, encoded"],
  ["dot-dot under the sounds", () => get("/sound/..%2f..%2fREADME.md"), "leaves the sounds"],
  ["a backslash path", () => get("/sound\\..\\x"), "a Windows-style escape"],
  ["an encoded NUL", () => get("/state%00.png"), "a NUL in the path"],
  ["a sound that is none of the four", () => get("/sound/click9.wav"), "not a click the module plays"],
  ["a frame at a scale too large", () => get("/frame.png?scale=9"), "scale out of range"],
  ["a frame with an unknown parameter", () => get("/frame.png?file=/etc/passwd"), "no such parameter"],
  ["a sound with a parameter", () => get("/sound/click4.wav?file=x"), "a sound takes none"],
  ["a press with no point", () => post("/press?gauge=NavCom1"), "needs x and y"],
  ["a press on no gauge", () => post("/press?gauge=Radar&x=1&y=1"), "unknown gauge"],
  ["a press far off the panel", () => post("/press?gauge=NavCom1&x=99999999999&y=1"), "point out of range"],
  ["a press by GET", () => get("/press?gauge=NavCom1&x=25&y=82"), "actions take POST"],
  ["a control with a bad value", () => post("/control?power=maybe"), "power is on or off"],
  ["a control out of range", () => post("/control?speed=5000"), "speed limit"],
  ["a control with nothing", () => post("/control"), "names no control"],
  ["a step too large", () => post("/step?count=100000"), "count limit"],
  ["a bodiless step too large", () => bodiless("/step?count=100000"), "count limit, no body"],
  ["a bodiless control with nothing", () => bodiless("/control"), "names no control, no body"],
  ["a form body with an unknown parameter", () => form("/step", "file=/etc/passwd"), "no such parameter"],
  ["the page at a scale too large", () => get("/?scale=9"), "scale out of range"],
  ["the page with an unknown parameter", () => get("/?file=x"), "no such parameter"],
  ["a hold by a page number, not its token", () => post("/hold?page=1"), "only a token claims a page"],
  ["a press by a token never issued", () => post("/press?gauge=NavCom1&x=25&y=82&page=0123456789abcdef"), "not a page's token"],
  ["a release by a token never issued", () => post("/release?page=guess"), "not a page's token"],
  ["events at a scale too large", () => get("/events?scale=4"), "scale out of range"],
  ["a body too large", () => post("/press?gauge=NavCom1&x=1&y=1", "x".repeat(100000)), "body limit"],
  ["a path too long", () => get("/" + "a".repeat(20000)), "URI limit"],
  ["a header too long", () => raw(`GET /state HTTP/1.1\r\nHost: x\r\nX-Long: ${"b".repeat(20000)}\r\nConnection: close\r\n\r\n`), "header limit"],
  ["a request line with no version", () => raw("GET /state\r\n\r\n"), "HTTP/0.9 style"],
];

// A request the routes cannot take is answered from its head alone, at
// once, whatever its body would have been; a known path asked with another
// method names the methods it takes.
const methods = [
  // name, request, status, Allow
  ["a bodiless POST to an unknown path", "POST /nothing-here HTTP/1.1\r\nHost: x\r\n\r\n", 404, null],
  ["a POST with a body to an unknown path", "POST /nothing-here HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc", 404, null],
  ["a GET of an action", "GET /press?gauge=NavCom1&x=1&y=1 HTTP/1.1\r\nHost: x\r\n\r\n", 405, "POST"],
  ["a bodiless POST to a page", "POST /state HTTP/1.1\r\nHost: x\r\n\r\n", 405, "GET, HEAD"],
  ["a DELETE of the frame", "DELETE /frame.png HTTP/1.1\r\nHost: x\r\n\r\n", 405, "GET, HEAD"],
  ["headers past the total limit", `GET /state HTTP/1.1\r\nHost: x\r\n${"X-Many: yes\r\n".repeat(2000)}\r\n`, 431, null],
  ["a request line past the limit", `GET /${"p".repeat(20000)} HTTP/1.1\r\nHost: x\r\n\r\n`, 414, null],
];

for (const [name, request, status, allow] of methods) {
  test(`answers ${name} with ${status} at once`, async () => {
    const started = performance.now();
    const answer = await rawHead(request);
    const ms = performance.now() - started;
    assert.equal(answer.status, status, answer.text.slice(0, 200));
    assert.ok(ms < 1000, `answered in ${ms.toFixed(0)} ms`);
    const allowed = answer.text.match(/\r\nAllow: ([^\r]*)\r\n/i);
    assert.equal(allowed ? allowed[1] : null, allow);
  });
}

// Sends a request and reads its answer's head and body, leaving the
// connection open as a browser would: the text so far once the body is in.
function rawHead(bytes, timeoutMs = 3000) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, "127.0.0.1");
    let text = "";
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error("no answer within " + timeoutMs + " ms: " + text.slice(0, 200)));
    }, timeoutMs);
    const done = () => {
      clearTimeout(timer);
      socket.destroy();
      const status = text.match(/^HTTP\/1\.[01] (\d{3})/);
      resolve({ status: status ? Number(status[1]) : 0, text });
    };
    socket.on("data", (chunk) => {
      text += chunk.toString("latin1");
      const end = text.indexOf("\r\n\r\n");
      const length = text.match(/\r\ncontent-length: *(\d+)/i);
      if (end >= 0 && length && text.length >= end + 4 + Number(length[1])) done();
    });
    socket.on("error", () => {});
    socket.on("close", done);
    socket.write(bytes);
  });
}

// curl asks before it sends a larger body: the server says go on, then answers.
test("a body announced with Expect: 100-continue is asked for, then answered", async () => {
  const body = "count=2";
  const answer = await rawHead("POST /step HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n" +
    `Content-Type: application/x-www-form-urlencoded\r\nContent-Length: ${body.length}\r\n\r\n${body}`);
  assert.match(answer.text, /^HTTP\/1\.1 100 Continue\r\n\r\nHTTP\/1\.1 200 /, answer.text.slice(0, 200));
});

test("a HEAD is its GET's head, without the body", async () => {
  const get = await rawHead("GET /app.js HTTP/1.1\r\nHost: x\r\n\r\n");
  const head = await rawHead("HEAD /app.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  assert.equal(head.status, 200);
  const length = (answer) => answer.text.match(/\r\ncontent-length: *(\d+)/i)[1];
  assert.equal(length(head), length(get), "the same length as the GET's");
  assert.equal(head.text.split("\r\n\r\n")[1], "", "and no body");
});

// The rest of a refused body is never read as requests of their own: the
// connection closes after the refusal.
test("a chunked body past the limit is refused and its connection closed", async () => {
  const chunk = "x".repeat(3000);
  const smuggled = "GET /state HTTP/1.1\r\nHost: x\r\n\r\n";
  const body = [chunk, chunk, smuggled].map((c) => c.length.toString(16) + "\r\n" + c + "\r\n").join("") + "0\r\n\r\n";
  const answer = await new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    let text = "";
    socket.on("data", (c) => (text += c.toString("latin1")));
    socket.on("error", () => {});
    socket.on("close", () => resolve({ text, closed: true }));
    setTimeout(() => resolve({ text, closed: false }), 3000);
    socket.write("POST /step HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + body + smuggled);
  });
  assert.match(answer.text, /^HTTP\/1\.1 413 /);
  assert.equal(answer.text.match(/HTTP\/1\.1 \d{3}/g).length, 1, "one answer, no more: " + answer.text.slice(0, 300));
  assert.ok(answer.closed, "and the connection closed");
});

// A page's holds are claimed with the token its stream was told; its number
// is public (the state shows it) and claims nothing.
test("a hold belongs to the page whose token pressed it", async () => {
  const owner = await openStream(), other = await openStream();
  try {
    const hello = (stream) => JSON.parse(stream.text.match(/event: hello\ndata: (\{[^\n]*\})/)[1]);
    const mine = hello(owner), theirs = hello(other);
    assert.match(mine.token, /^[0-9a-f]{32}$/, "a token of 128 bits");
    assert.notEqual(mine.token, theirs.token);
    // COM1's standby knob, channel up: a repeating rectangle.
    const pressed = await post(`/press?gauge=NavCom1&x=110&y=56&page=${mine.token}`);
    assert.equal(pressed.status, 200, pressed.body);
    const holds = () => get("/state").then((a) => JSON.parse(a.body).holds);
    assert.deepEqual((await holds()).map((h) => h.page), [mine.page], "held by the owner's page number");
    assert.ok(!(await get("/state")).body.includes(mine.token), "the state never shows a token");
    assert.deepEqual(JSON.parse((await post(`/hold?page=${theirs.token}`)).body), { held: false }, "another page renews nothing");
    assert.equal((await post(`/release?page=${theirs.token}`)).status, 200);
    assert.equal((await holds()).length, 1, "nor releases it");
    assert.equal((await post(`/hold?page=1`)).status, 403, "a page number claims nothing");
    assert.deepEqual(JSON.parse((await post(`/hold?page=${mine.token}`)).body), { held: true }, "the owner renews it");
    assert.equal((await post(`/release?page=${mine.token}`)).status, 200);
    assert.deepEqual(await holds(), [], "and releases it");
  } finally {
    owner.close();
    other.close();
  }
});

// A second server on a port that one listens on is refused, with words that
// say so and a failing exit status, and the first goes on serving.
test("a busy port is refused, never shared", async () => {
  let failure = null;
  try {
    const second = await startServer(host, port);
    await second.stop();
  } catch (error) {
    failure = error.message;
  }
  assert.ok(failure !== null, "the second server did not start");
  assert.match(failure, /server exited with 1/);
  assert.match(failure, new RegExp(`cannot listen on 127\\.0\\.0\\.1 port ${port}: the port is in use`));
  assert.equal((await get("/state")).status, 200, "the first still serves");
});

// What a bodiless POST does is what the same POST does with an empty body:
// five steps of the paused clock, its answer the state after them.
test("a bodiless POST is a POST with no parameters", async () => {
  assert.equal((await post("/control?clock=pause")).status, 200);
  const before = JSON.parse((await get("/state")).body).tick;
  const answer = await bodiless("/step?count=5");
  assert.equal(answer.status, 200, answer.body);
  assert.equal(JSON.parse(answer.body).tick, before + 5);
  assert.equal((await post("/control?clock=run")).status, 200);
});

// Reads an event stream's first message; resolves with the status and the
// stream's first bytes, and keeps the connection open until `close()`.
function openStream() {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, "127.0.0.1");
    let text = "";
    const timer = setTimeout(() => reject(new Error("no answer from /events within 5 s")), 5000);
    socket.on("data", (chunk) => {
      text += chunk.toString("latin1");
      const status = text.match(/^HTTP\/1\.[01] (\d{3})/);
      const head = text.indexOf("\r\n\r\n");
      const length = text.match(/\r\ncontent-length: *(\d+)/i);
      const refused = status && status[1] !== "200" && head >= 0 && length && text.length >= head + 4 + Number(length[1]);
      if (refused || (status && status[1] === "200" && text.includes("event: hello"))) {
        clearTimeout(timer);
        resolve({ status: Number(status[1]), text, close: () => socket.destroy() });
      }
    });
    socket.on("error", () => {});
    socket.write("GET /events?scale=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  });
}

// As many pages as the server promises, all at once: each gets its stream,
// the requests beside them are still answered, and one page more is told why not.
test("serves the pages it promises at once, and says so to one more", async () => {
  const promised = 24;
  const streams = await Promise.all(Array.from({ length: promised }, openStream));
  try {
    for (const stream of streams) assert.equal(stream.status, 200, stream.text.slice(0, 200));
    const pages = new Set(streams.map((s) => s.text.match(/"page": (\d+)/)[1]));
    assert.equal(pages.size, promised, "each stream is a page of its own");
    assert.equal((await get("/state")).status, 200, "the state answered beside them");
    assert.equal((await post("/press?gauge=NavCom1&x=150&y=85")).status, 200, "and a press");
    const extra = await openStream();
    extra.close();
    assert.equal(extra.status, 503);
    assert.match(extra.text, /too many pages open \(at most 24\)/);
  } finally {
    for (const stream of streams) stream.close();
  }
  // Closed pages make room again, once the server has seen them go.
  let again = null;
  for (let i = 0; i < 80 && (again === null || again.status !== 200); i++) {
    if (again) await new Promise((r) => setTimeout(r, 100));
    again = await openStream();
    again.close();
  }
  assert.equal(again.status, 200);
});

for (const [name, send, status] of good) {
  test(`answers ${name} with ${status}`, async () => {
    const answer = await send();
    assert.equal(answer.status, status, answer.body);
  });
}

for (const [name, send, why] of bad) {
  test(`refuses ${name} with a 4xx (${why})`, async () => {
    const answer = await send();
    assert.ok(answer.status >= 400 && answer.status < 500, `status ${answer.status}: ${answer.body}`);
    assert.ok(answer.body.trim().length > 0 && answer.body.length < 200, `a short message, got ${JSON.stringify(answer.body)}`);
    assert.ok(server.alive(), "the server is still running");
    const state = await get("/state");
    assert.equal(state.status, 200, "and still serves the state");
  });
}

// Four hundred connections at once: more than a small listen backlog holds,
// so a server that keeps one drops some, and their clients wait seconds.
test("serves on after a burst of bad requests", async () => {
  const burst = [];
  for (let i = 0; i < 200; i++) burst.push(get(`/../${i}`), raw("\x00\x01\x02\r\n\r\n"));
  const answers = await Promise.all(burst);
  for (const answer of answers) assert.ok(answer.status === 0 || (answer.status >= 400 && answer.status < 500));
  assert.ok(server.alive());
  assert.equal((await get("/state")).status, 200);
});
