// Ctrl-C stops the server within half a second and cleanly, whatever is
// connected: kept-alive clients gone quiet, open pages, pages that do not
// read, requests half sent. Each row starts a server of its own, fills it
// with its crowd and times the stop. About 10 s, loopback only.
import assert from "node:assert/strict";
import net from "node:net";
import { test } from "node:test";
import { startServer } from "../../browser/server.mjs";
import { crowd, describe, fresh, getRequest, openStream, sleep, usage } from "./load.mjs";

const [host] = process.argv.slice(2);
const stopWithinMs = 500;

// Connections that asked once, kept alive, and went quiet.
async function keptAlive(port, count) {
  const sockets = [];
  for (let i = 0; i < count; i++) {
    const socket = net.connect(port, "127.0.0.1");
    socket.on("error", () => {});
    await new Promise((resolve) => {
      socket.once("data", resolve);
      socket.write("GET /state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    });
    sockets.push(socket);
  }
  return { stop: () => sockets.forEach((s) => s.destroy()) };
}

async function pages(port, count, read) {
  const streams = await Promise.all(Array.from({ length: count }, () => openStream(port, { read, timeoutMs: 3000 })));
  return { stop: () => streams.forEach((s) => s.close()) };
}

const crowds = [
  ["50 idle kept-alive connections", (port) => keptAlive(port, 50)],
  ["24 open pages", (port) => pages(port, 24, true)],
  ["24 pages that never read", (port) => pages(port, 24, false)],
  ["100 requests half sent", async (port) => crowd(port, 100, { slow: true, lineEveryMs: 200 })],
  ["all of them at once", async (port) => {
    const all = [await keptAlive(port, 50), await pages(port, 12, true), await pages(port, 12, false),
      crowd(port, 100, { slow: true, lineEveryMs: 200 }), crowd(port, 100, { slow: false })];
    return { stop: () => all.forEach((c) => c.stop()) };
  }],
];

for (const [name, fill] of crowds) {
  test(`Ctrl-C stops the server within ${stopWithinMs} ms with ${name} connected`, async () => {
    const server = await startServer(host);
    const port = Number(new URL(server.url).port);
    const pid = server.child.pid;
    const before = usage(pid);
    const people = await fill(port);
    try {
      await sleep(500);
      const during = usage(pid);
      const probe = await fresh(port, getRequest("/state"), 1000);
      let output = "";
      server.child.stdout.on("data", (chunk) => (output += chunk));
      const exited = new Promise((resolve) => server.child.on("exit", (code, signal) => resolve({ code, signal })));
      const sent = performance.now();
      server.child.kill("SIGINT");
      const timeout = sleep(5000).then(() => null);
      const end = await Promise.race([exited, timeout]);
      const stopMs = performance.now() - sent;
      if (end === null) server.child.kill("SIGKILL");
      console.log(`${name}: fresh /state ${probe.status} in ${probe.ms.toFixed(1)} ms; ` +
        `${describe("before", before)}; ${describe("during", during)}; stopped in ${stopMs.toFixed(1)} ms`);
      assert.equal(probe.status, 200, "a fresh /state is answered beside them");
      assert.notEqual(end, null, "the server stopped at all");
      assert.deepEqual(end, { code: 0, signal: null }, "a clean exit");
      assert.ok(stopMs <= stopWithinMs, `stopped in ${stopMs.toFixed(1)} ms`);
      assert.match(output, /vindrel-host: stopped/);
    } finally {
      people.stop();
      if (server.alive()) server.child.kill("SIGKILL");
    }
  });
}
