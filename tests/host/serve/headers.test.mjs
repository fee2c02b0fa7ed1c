// Requests with endless headers: eight at once, each sending up to 64 MB of
// header lines, must be refused with a 431 as soon as they pass the limit,
// closed, and leave memory where it was, while a fresh client is answered
// beside them. About 5 s, loopback only.
import assert from "node:assert/strict";
import net from "node:net";
import { test, after, before } from "node:test";
import { startServer } from "../../browser/server.mjs";
import { describe, fresh, getRequest, median, sleep, usage } from "./load.mjs";

const [host] = process.argv.slice(2);
const senders = 8;
const offeredBytes = 64 * 1024 * 1024;
const sendForMs = 4000;
// What the senders may leave resident beyond the quiet server's memory.
const residentGrowthKiB = 16 * 1024;

let server, port;
before(async () => {
  server = await startServer(host);
  port = Number(new URL(server.url).port);
});
after(async () => {
  assert.equal(await server.stop(), 0, "the server stops cleanly");
});

const headerLine = `X-Filler: ${"f".repeat(1000)}\r\n`;

// Sends `first` and then `filler` again and again until `offeredBytes`, the
// server closes, or the time is up; resolves with the status the server
// answered and how much it took before it closed.
function endless(first, filler = headerLine) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    const line = Buffer.from(filler);
    let sent = 0, answer = "", closed = false;
    const finish = () => {
      if (closed) return;
      closed = true;
      clearTimeout(timer);
      socket.destroy();
      const status = answer.match(/^HTTP\/1\.[01] (\d{3})/);
      resolve({ status: status ? Number(status[1]) : 0, sent, body: answer.split("\r\n\r\n")[1] ?? "" });
    };
    const timer = setTimeout(finish, sendForMs);
    const pump = () => {
      while (!closed && sent < offeredBytes) {
        sent += line.length;
        if (!socket.write(line)) return socket.once("drain", pump);
      }
    };
    socket.on("data", (chunk) => (answer += chunk.toString("latin1")));
    socket.on("error", finish);
    socket.on("close", finish);
    socket.on("connect", () => {
      socket.write(first);
      pump();
    });
  });
}

test("endless headers are refused with 431, closed, and cost no memory", async () => {
  const pid = server.child.pid;
  const figures = { before: usage(pid) };
  const attack = Array.from({ length: senders }, () => endless("GET /state HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
  const probes = [];
  for (let i = 0; i < 5; i++) {
    probes.push(await fresh(port, getRequest("/state"), 1000));
    if (i === 2) figures.during = usage(pid);
    await sleep(50);
  }
  const answers = await Promise.all(attack);
  const longLine = await endless("GET /", "a".repeat(1000));
  await sleep(500);
  figures.after = usage(pid);
  console.log(
    [
      `${senders} senders of up to ${offeredBytes / 1048576} MB of headers: statuses ${answers.map((a) => a.status).join(" ")}, ` +
        `at most ${Math.max(...answers.map((a) => a.sent)).toLocaleString("en")} bytes sent before the server closed`,
      `fresh /state beside them: ${probes.filter((p) => p.status === 200).length} of ${probes.length}, ` +
        `median ${median(probes.map((p) => p.ms)).toFixed(1)} ms`,
      describe("server before", figures.before),
      describe("server during", figures.during),
      describe("server after", figures.after),
    ].join("\n"),
  );
  for (const answer of answers) {
    assert.equal(answer.status, 431, "refused for its headers");
    assert.match(answer.body, /request headers too large/);
    assert.ok(answer.sent < offeredBytes / 8, `closed after ${answer.sent} bytes, not read to the end`);
  }
  assert.equal(longLine.status, 414, "a request line past the limit is a path too long");
  assert.ok(probes.every((p) => p.status === 200), "every fresh /state answered within a second");
  assert.ok(figures.after.rss_kib - figures.before.rss_kib <= residentGrowthKiB,
    `resident memory grew by ${figures.after.rss_kib - figures.before.rss_kib} KiB`);
  assert.ok(figures.after.fds <= figures.before.fds + 2, "their descriptors are closed");
});
