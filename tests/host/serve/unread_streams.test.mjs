// Pages whose clients never read their streams cannot lock the real pages
// out: each is dropped once a message has waited on it for the write
// deadline, and a real page then opens. About 10 s, loopback only.
import assert from "node:assert/strict";
import { test, after, before } from "node:test";
import { startServer } from "../../browser/server.mjs";
import { describe, fresh, getRequest, openStream, sleep, usage } from "./load.mjs";

const [host] = process.argv.slice(2);
const promisedPages = 24;
// The write deadline (5 s), the sweep that enforces it, and a margin.
const droppedWithinMs = 8000;

let server, port;
before(async () => {
  server = await startServer(host);
  port = Number(new URL(server.url).port);
});
after(async () => {
  assert.equal(await server.stop(), 0, "the server stops cleanly");
});

test("streams that are never read are dropped, and real pages open again", async () => {
  const pid = server.child.pid;
  const before = usage(pid);
  // At the largest scale a page's first message is larger than what the
  // socket buffers of both ends hold, so it cannot all be sent.
  const unread = await Promise.all(
    Array.from({ length: promisedPages }, () => openStream(port, { scale: 3, read: false, timeoutMs: 500 })));
  try {
    await sleep(300);
    const during = usage(pid);
    const refused = await openStream(port, { scale: 1, timeoutMs: 1000 });
    refused.close();
    assert.equal(refused.status, 503, "every page taken by a client that does not read");
    const state = await fresh(port, getRequest("/state"), 1000);
    assert.equal(state.status, 200, "the state answers beside them");

    const started = performance.now();
    let page = null;
    while (performance.now() - started < droppedWithinMs) {
      page = await openStream(port, { scale: 1, timeoutMs: 1000 });
      page.close();
      if (page.status === 200) break;
      await sleep(250);
    }
    const openedMs = performance.now() - started;
    await sleep(300);
    const after = usage(pid);
    console.log(`${promisedPages} unread streams; a real page refused with ${refused.status}, then opened after ` +
      `${openedMs.toFixed(0)} ms; ${describe("before", before)}; ${describe("during", during)}; ${describe("after", after)}`);
    assert.equal(page.status, 200, `a real page opens within ${droppedWithinMs} ms`);
    assert.ok(after.fds <= before.fds + 2, "the unread streams' descriptors are closed");
  } finally {
    for (const stream of unread) stream.close();
  }
});
