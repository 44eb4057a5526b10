// Runs the product binary directly (no WebDriver) and collects how it ended.
import { spawn } from "node:child_process";

import { productBinary } from "./paths.js";
import { exited, killGroup } from "./processes.js";

// Starts `command` (default: the product binary) with `env`, waits at most
// `timeoutMs` for it to end and resolves with {code, signal, stderr}. A
// process still running then is killed and reported with timedOut: true.
export async function runToExit({ env, command = [productBinary], timeoutMs = 30000 }) {
  const child = spawn(command[0], command.slice(1), { env, detached: true, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const timer = setTimeout(() => killGroup(child), timeoutMs);
  const { code, signal } = await exited(child);
  clearTimeout(timer);
  return { code, signal, stderr, timedOut: signal === "SIGKILL" };
}

// The program's own lines on standard error (GLib's warnings left out).
export function ownLines(stderr) {
  return stderr.split("\n").filter((line) => line.trim() !== "" && !/^\(kinfolio:\d+\)|^\s*$/.test(line));
}
