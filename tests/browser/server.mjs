// Starts `vindrel-host serve` on a free loopback port and stops it again.
import { spawn } from "node:child_process";

const startTimeoutMs = 20000;

// `port` 0: any free one; another run can then be started on the port the
// first had. `options` are more of serve's options, such as ["--panel", FILE].
export async function startServer(host, port = 0, options = []) {
  const child = spawn(host, ["serve", ...options, "--address", "127.0.0.1", "--port", String(port)], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  // However this process ends, the server ends with it.
  const stopChild = () => {
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
  };
  process.on("exit", stopChild);
  for (const signal of ["SIGINT", "SIGTERM"])
    process.once(signal, () => {
      stopChild();
      process.exit(1);
    });
  let output = "";
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("no address within 20 s:\n" + output)), startTimeoutMs);
    const look = (chunk) => {
      output += chunk;
      const found = output.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (found) {
        clearTimeout(timer);
        resolve(found[0]);
      }
    };
    child.stdout.on("data", look);
    child.stderr.on("data", look);
    child.on("exit", (code) => reject(new Error("server exited with " + code + ":\n" + output)));
  });
  return {
    url,
    child,
    alive: () => child.exitCode === null && child.signalCode === null,
    // The host's whole state, with what every gauge drew, which a page is not sent.
    async state() {
      return (await fetch(url + "state")).json();
    },
    // Polls the state until `check` holds of it; its last state in the error otherwise.
    async until(description, check, waitMs) {
      let last = null;
      for (const end = Date.now() + waitMs; Date.now() < end; await new Promise((r) => setTimeout(r, 20))) {
        last = await this.state();
        if (check(last)) return last;
      }
      throw new Error(`${description}: not seen within ${waitMs} ms; state ${JSON.stringify(last).slice(0, 1500)}`);
    },
    async stop() {
      if (child.exitCode !== null) return child.exitCode;
      const exited = new Promise((resolve) => child.on("exit", (code) => resolve(code)));
      child.kill("SIGTERM");
      return exited;
    },
  };
}
