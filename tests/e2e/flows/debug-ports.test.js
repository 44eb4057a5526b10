// The product binary never opens its page to remote inspection: with
// WEBKIT_INSPECTOR_HTTP_SERVER or WEBKIT_INSPECTOR_SERVER in its
// environment, no port is listening once its page is up, so no other local
// user can run script in it.
import assert from "node:assert/strict";
import fs from "node:fs/promises";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";

import { productBinary } from "../lib/paths.js";
import { exited, freePort, killGroup, waitFor, webProcesses } from "../lib/processes.js";
import { appEnvironment } from "../lib/session.js";
import { spawn } from "node:child_process";

function listening(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    socket.once("connect", () => (socket.destroy(), resolve(true)));
    socket.once("error", () => resolve(false));
  });
}

test("the product binary clears the inspector variables before its web context exists", async () => {
  const home = await fs.mkdtemp(path.join(os.tmpdir(), "kinfolio-inspector-"));
  const [httpPort, serverPort] = [await freePort(), await freePort()];
  const app = spawn(productBinary, [], {
    env: appEnvironment(home, {
      WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${httpPort}`,
      WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${serverPort}`,
    }),
    detached: true,
    stdio: "ignore",
  });
  try {
    // The web process exists only after the web context was created, which
    // is when WebKit would have opened the inspector ports.
    await waitFor(async () => (await webProcesses(home)).length > 0, { what: "the app's web process" });
    assert.equal(app.exitCode, null, "the app is running");
    assert.deepEqual([await listening(httpPort), await listening(serverPort)], [false, false]);
    const [pid] = await webProcesses(home);
    const environ = await fs.readFile(`/proc/${pid}/environ`, "latin1");
    assert.doesNotMatch(environ, /WEBKIT_INSPECTOR/);
  } finally {
    killGroup(app);
    await exited(app);
    await fs.rm(home, { recursive: true, force: true });
  }
});
