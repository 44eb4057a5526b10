// Small process helpers: free ports, waiting, killing a process group.
import fs from "node:fs/promises";
import net from "node:net";
import { setTimeout as sleep } from "node:timers/promises";

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Polls `check` (async, truthy when done) until it holds or `timeoutMs` ends.
export async function waitFor(check, { timeoutMs = 20000, intervalMs = 100, what = "condition" } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check().catch(() => undefined);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(intervalMs);
  }
}

// Ends a child started with `detached: true` together with everything it
// started (its process group).
export function killGroup(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  try {
    process.kill(-child.pid, "SIGKILL");
  } catch {
    // already gone
  }
}

// Resolves with {code, signal} when the child ends.
export function exited(child) {
  if (child.exitCode !== null || child.signalCode !== null) {
    return Promise.resolve({ code: child.exitCode, signal: child.signalCode });
  }
  return new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
}

// The pids of the web processes started for the app whose HOME is `home`
// (they inherit its environment), found through /proc.
export async function webProcesses(home) {
  const found = [];
  for (const entry of await fs.readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const [comm, environ] = await Promise.all([
      fs.readFile(`/proc/${entry}/comm`, "utf8").catch(() => ""),
      fs.readFile(`/proc/${entry}/environ`, "latin1").catch(() => ""),
    ]);
    if (comm.trim() === "WebKitWebProces" && environ.split("\0").includes(`HOME=${home}`)) found.push(Number(entry));
  }
  return found;
}
