// What the load tests of the server share: raw loopback sockets (nothing
// tidies a request up), a fresh client's timed request, and the server's
// resident memory and open descriptors read from /proc. Every loop here is
// bounded in count and time, and only 127.0.0.1 is ever a target.
import net from "node:net";
import { readFileSync, readdirSync } from "node:fs";

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The server's resident memory (KiB) and open file descriptors.
export function usage(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "latin1");
  const rss = status.match(/^VmRSS:\s+(\d+) kB/m);
  return { rss_kib: rss ? Number(rss[1]) : -1, fds: readdirSync(`/proc/${pid}/fd`).length };
}

// One line of figures: "before: 9,120 KiB, 12 fds".
export function describe(name, u) {
  return `${name}: ${u.rss_kib.toLocaleString("en")} KiB resident, ${u.fds} fds`;
}

export function median(values) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// A request on a fresh connection, its answer read to its end: the status (0
// when the server closed first), the body, and the milliseconds it took.
// Gives up after `timeoutMs`, with status -1.
export function fresh(port, request, timeoutMs = 1000) {
  return new Promise((resolve) => {
    const started = performance.now();
    const socket = net.connect(port, "127.0.0.1");
    let answer = Buffer.alloc(0);
    let done = false;
    const finish = (status) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      socket.destroy();
      const text = answer.toString("latin1");
      const found = text.match(/^HTTP\/1\.[01] (\d{3})/);
      resolve({
        status: status ?? (found ? Number(found[1]) : 0),
        body: text.split("\r\n\r\n").slice(1).join("\r\n\r\n"),
        head: text.split("\r\n\r\n")[0],
        ms: performance.now() - started,
      });
    };
    const timer = setTimeout(() => finish(-1), timeoutMs);
    socket.on("data", (chunk) => {
      answer = Buffer.concat([answer, chunk]);
      const text = answer.toString("latin1");
      const end = text.indexOf("\r\n\r\n");
      const length = text.match(/\r\ncontent-length: *(\d+)/i);
      if (end >= 0 && length && answer.length >= end + 4 + Number(length[1])) finish();
    });
    socket.on("error", () => finish());
    socket.on("close", () => finish());
    socket.write(request);
  });
}

export const getRequest = (target) => `GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`;

// An event stream, as a page opens it: resolves once its hello is in (or on
// a refusal, or after `timeoutMs` with status -1) with the hello's page
// number and token, and goes on counting the messages that follow until
// close().
export function openStream(port, { scale = 1, timeoutMs = 1000, read = true } = {}) {
  return new Promise((resolve) => {
    const started = performance.now();
    const socket = net.connect(port, "127.0.0.1");
    const stream = { status: -1, ms: 0, updates: 0, text: "", close: () => socket.destroy() };
    let resolved = false;
    const settle = (status) => {
      if (resolved) return;
      resolved = true;
      clearTimeout(timer);
      stream.status = status;
      stream.ms = performance.now() - started;
      resolve(stream);
    };
    const timer = setTimeout(() => settle(-1), timeoutMs);
    socket.on("data", (chunk) => {
      if (!read) return;
      const piece = chunk.toString("latin1");
      if (!resolved) {
        stream.text += piece;
        const status = stream.text.match(/^HTTP\/1\.[01] (\d{3})/);
        if (status && status[1] !== "200") return settle(Number(status[1]));
        const hello = stream.text.match(/event: hello\ndata: (\{[^\n]*\})/);
        if (hello) {
          const greeting = JSON.parse(hello[1]);
          stream.page = greeting.page;
          stream.token = greeting.token;
          settle(200);
        }
      }
      stream.updates += (piece.match(/event: update/g) || []).length;
    });
    socket.on("error", () => {});
    socket.on("close", () => settle(0));
    if (!read) socket.pause();
    socket.write(`GET /events?scale=${scale} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`);
  });
}

// A crowd of sockets that keep `count` connections open whatever the server
// does with them, each opened again when the server closes it, until stop().
// `slow`: each sends a request line and then one header line every
// `lineEveryMs`, never finishing; otherwise each sends nothing at all.
export function crowd(port, count, { slow, lineEveryMs = 3000 }) {
  let stopped = false;
  const sockets = new Set();
  const counts = { opened: 0, closedByServer: 0 };
  const open = () => {
    if (stopped) return;
    const socket = net.connect(port, "127.0.0.1");
    counts.opened++;
    let timer = null;
    sockets.add(socket);
    socket.on("connect", () => {
      if (!slow) return;
      socket.write("GET /state HTTP/1.1\r\nHost: 127.0.0.1\r\n");
      let line = 0;
      timer = setInterval(() => socket.write(`X-Slow-${line++}: still coming\r\n`), lineEveryMs);
    });
    socket.on("error", () => {});
    socket.on("close", () => {
      clearInterval(timer);
      sockets.delete(socket);
      if (stopped) return;
      counts.closedByServer++;
      // Back at once, as an attacker would be, but not in a tight loop.
      setTimeout(open, 50);
    });
  };
  for (let i = 0; i < count; i++) open();
  return {
    counts,
    open: () => sockets.size,
    stop() {
      stopped = true;
      for (const socket of sockets) socket.destroy();
    },
  };
}
