// 200 connections that hold on (100 sending a header line every 3 s and
// never finishing, 100 sending nothing, each reopened as soon as the server
// closes it) must not starve anyone else: a fresh /state and a fresh page's
// stream answer within a second, and the 24 pages the server promises open
// and keep getting their updates. About 12 s, loopback only.
import assert from "node:assert/strict";
import { test, after, before } from "node:test";
import { startServer } from "../../browser/server.mjs";
import { crowd, describe, fresh, getRequest, median, openStream, sleep, usage } from "./load.mjs";

const [host] = process.argv.slice(2);
const attackers = { slow: 100, idle: 100 };
const promisedPages = 24;
const answerWithinMs = 1000;
const attackMs = 9000;

let server, port;
before(async () => {
  server = await startServer(host);
  port = Number(new URL(server.url).port);
});
after(async () => {
  assert.equal(await server.stop(), 0, "the server stops cleanly");
});

test("slow and idle connections starve no fresh client and no page", async () => {
  const pid = server.child.pid;
  const figures = { before: usage(pid) };
  const quiet = [];
  for (let i = 0; i < 5; i++) quiet.push((await fresh(port, getRequest("/state"), answerWithinMs)).ms);

  const slow = crowd(port, attackers.slow, { slow: true });
  const idle = crowd(port, attackers.idle, { slow: false });
  const started = performance.now();
  const elapsed = () => performance.now() - started;
  const probes = [];
  const streamProbes = [];
  let pages = [];
  try {
    await sleep(1500);
    // The promised pages open while the crowd is there.
    pages = await Promise.all(Array.from({ length: promisedPages }, () => openStream(port, { timeoutMs: answerWithinMs })));
    figures.pagesGreeted = pages.filter((p) => p.status === 200).length;
    figures.pageHelloMs = Math.max(...pages.map((p) => p.ms));
    const openedAt = elapsed();
    let closedOne = false;
    while (elapsed() < attackMs) {
      probes.push(await fresh(port, getRequest("/state"), answerWithinMs));
      if (!figures.during && elapsed() > attackMs / 2) figures.during = usage(pid);
      if (elapsed() > attackMs - 3000) {
        // A fresh page in the place of one that closed.
        if (!closedOne) {
          pages.pop().close();
          closedOne = true;
          await sleep(200);
        }
        const probe = await openStream(port, { timeoutMs: answerWithinMs });
        probe.close();
        streamProbes.push(probe);
        await sleep(300);
      }
      await sleep(250);
    }
    figures.open = { slow: slow.open(), idle: idle.open(), opened: slow.counts.opened + idle.counts.opened };
    const seconds = (elapsed() - openedAt) / 1000;
    figures.pageUpdates = pages.map((p) => p.updates);
    figures.minimumUpdates = Math.floor(seconds) - 1;
  } finally {
    slow.stop();
    idle.stop();
    for (const page of pages) page.close();
  }
  await sleep(1500);
  figures.after = usage(pid);

  const answered = probes.filter((p) => p.status === 200);
  const ms = answered.map((p) => p.ms);
  console.log(
    [
      `fresh /state, quiet: median ${median(quiet).toFixed(1)} ms`,
      `fresh /state under ${attackers.slow} slow and ${attackers.idle} idle connections: ` +
        `${answered.length} of ${probes.length} answered within ${answerWithinMs} ms, ` +
        `median ${median(ms).toFixed(1)} ms, slowest ${Math.max(...ms, 0).toFixed(1)} ms`,
      `${figures.pagesGreeted} of ${promisedPages} pages greeted under the crowd, slowest hello ${figures.pageHelloMs?.toFixed(1)} ms; ` +
        `fresh page streams: ${streamProbes.filter((p) => p.status === 200).length} of ${streamProbes.length} greeted, ` +
        `slowest ${Math.max(...streamProbes.map((p) => p.ms), 0).toFixed(1)} ms`,
      `updates per page in the attack: least ${Math.min(...(figures.pageUpdates ?? [0]))}`,
      `crowd: ${figures.open?.opened} connections opened in all, ${figures.open?.slow} slow and ${figures.open?.idle} idle open at the end`,
      describe("server before", figures.before),
      describe("server during", figures.during ?? figures.before),
      describe("server after", figures.after),
    ].join("\n"),
  );

  assert.equal(answered.length, probes.length, "every fresh /state answered within a second");
  assert.equal(figures.pagesGreeted, promisedPages, "every promised page opened within a second");
  assert.ok(figures.pageUpdates.every((n) => n >= figures.minimumUpdates),
    `each page got at least one update a second: ${figures.pageUpdates}`);
  assert.ok(streamProbes.length > 0 && streamProbes.every((p) => p.status === 200),
    "a fresh page's stream greeted within a second");
  assert.ok(figures.after.fds <= figures.before.fds + 4, "the crowd's descriptors are closed after it leaves");
});

// Past the cap on open connections a new one takes the place of the one
// idle longest, so a crowd larger than the cap still leaves room.
test("a crowd past the connection cap still leaves room for a fresh client", async () => {
  const pid = server.child.pid;
  const cap = 512;
  const idle = crowd(port, cap + 88, { slow: false });
  try {
    await sleep(1500);
    const during = usage(pid);
    const probes = [];
    for (let i = 0; i < 5; i++) probes.push(await fresh(port, getRequest("/state"), answerWithinMs));
    console.log(`${cap + 88} idle connections: fresh /state ${probes.filter((p) => p.status === 200).length} of 5, ` +
      `slowest ${Math.max(...probes.map((p) => p.ms)).toFixed(1)} ms; ${describe("server during", during)}`);
    assert.ok(probes.every((p) => p.status === 200), "every fresh /state answered within a second");
    assert.ok(during.fds <= cap + 16, `the server holds at most its cap of connections: ${during.fds} fds`);
  } finally {
    idle.stop();
  }
});
