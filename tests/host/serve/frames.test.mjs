// A flood of /frame.png at alternating scales must not slow the panel's
// cycle or the state, and must leave memory where it was: frames are drawn
// outside the module's lock, one render per scale at a time shared by every
// asker. The cycle's rate is compared with its own rate before the flood, in
// the same run. About 10 s, loopback only.
import assert from "node:assert/strict";
import { test, after, before } from "node:test";
import { startServer } from "../../browser/server.mjs";
import { describe, fresh, getRequest, median, sleep, usage } from "./load.mjs";

const [host] = process.argv.slice(2);
const clients = 20;
const floodMs = 4000;
const quietMs = 2000;
// The cycle keeps at least this share of its quiet rate under the flood.
const cycleShareKept = 0.9;
// What the flood may leave resident beyond the quiet server's memory.
const residentGrowthKiB = 64 * 1024;

let server, port;
before(async () => {
  server = await startServer(host);
  port = Number(new URL(server.url).port);
});
after(async () => {
  assert.equal(await server.stop(), 0, "the server stops cleanly");
});

async function cycle() {
  const answer = await fresh(port, getRequest("/state"), 2000);
  assert.equal(answer.status, 200, "the state answers");
  return { cycle: JSON.parse(answer.body).cycle, at: performance.now(), ms: answer.ms };
}

// Cycles a second between two readings of the state.
const rate = (from, to) => ((to.cycle - from.cycle) * 1000) / (to.at - from.at);

test("a flood of frames at alternating scales slows neither the cycle nor the state", async () => {
  const pid = server.child.pid;
  // Every scale drawn once, so the quiet figures include what a frame keeps.
  for (const scale of [1, 2, 3]) assert.equal((await fresh(port, getRequest(`/frame.png?scale=${scale}`), 5000)).status, 200);
  const quietStart = await cycle();
  const quietLatencies = [];
  while (performance.now() - quietStart.at < quietMs) {
    quietLatencies.push((await cycle()).ms);
    await sleep(100);
  }
  const quietEnd = await cycle();
  const figures = { before: usage(pid) };

  let flooding = true;
  const frames = { answered: 0, failed: 0, bytes: 0 };
  const floodClients = Array.from({ length: clients }, async (_, i) => {
    for (let n = 0; flooding && n < 10000; n++) {
      const answer = await fresh(port, getRequest(`/frame.png?scale=${1 + ((i + n) % 3)}&n=${n}`), 5000);
      if (answer.status === 200) {
        frames.answered++;
        frames.bytes += answer.body.length;
      } else frames.failed++;
    }
  });
  await sleep(300);
  const floodStart = await cycle();
  const floodLatencies = [];
  while (performance.now() - floodStart.at < floodMs) {
    floodLatencies.push((await cycle()).ms);
    if (!figures.during && performance.now() - floodStart.at > floodMs / 2) figures.during = usage(pid);
    await sleep(100);
  }
  const floodEnd = await cycle();
  flooding = false;
  await Promise.all(floodClients);
  await sleep(1000);
  figures.after = usage(pid);

  const quietRate = rate(quietStart, quietEnd), floodRate = rate(floodStart, floodEnd);
  console.log(
    [
      `${clients} clients: ${frames.answered} frames answered (${(frames.bytes / 1e6).toFixed(1)} MB), ${frames.failed} failed`,
      `cycle rate under the flood: ${(floodRate / quietRate).toFixed(3)} of the quiet rate`,
      `fresh /state: median ${median(quietLatencies).toFixed(1)} ms quiet, ${median(floodLatencies).toFixed(1)} ms ` +
        `under the flood (slowest ${Math.max(...floodLatencies).toFixed(1)} ms)`,
      describe("server before", figures.before),
      describe("server during", figures.during),
      describe("server after", figures.after),
    ].join("\n"),
  );
  assert.equal(frames.failed, 0, "every frame answered");
  assert.ok(frames.answered > clients, "the flood was a flood");
  assert.ok(floodRate >= cycleShareKept * quietRate, `the cycle kept ${(floodRate / quietRate).toFixed(3)} of its rate`);
  assert.ok(Math.max(...floodLatencies) < 1000, "every fresh /state within a second");
  assert.ok(figures.after.rss_kib - figures.before.rss_kib <= residentGrowthKiB,
    `resident memory grew by ${figures.after.rss_kib - figures.before.rss_kib} KiB`);
  assert.ok(figures.after.fds <= figures.before.fds + 4, "the flood's descriptors are closed");
});
