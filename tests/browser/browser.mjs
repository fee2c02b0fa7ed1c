// Debian's chromium through playwright-core, as every browser test and the
// benchmark launch it.
import { execFileSync } from "node:child_process";
import { chromium } from "playwright-core";

export function chromiumPath() {
  return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
}

function chromiumOptions() {
  const args = [
    "--disable-gpu",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    "--disable-quic",
    "--autoplay-policy=no-user-gesture-required",
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return { executablePath: chromiumPath(), headless: true, args };
}

export async function launchChromium() {
  return chromium.launch(chromiumOptions());
}

// A browser of its own whose process a test can kill, as a crash or a pulled
// cable ends every connection at once: { browser, kill }.
export async function launchKillableChromium() {
  const server = await chromium.launchServer(chromiumOptions());
  const browser = await chromium.connect(server.wsEndpoint());
  return { browser, kill: () => server.process().kill("SIGKILL"), close: () => server.close().catch(() => {}) };
}
