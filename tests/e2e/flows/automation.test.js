// Only the test executable can be driven by WebDriver; the product binary,
// started the same way, never lets a session take over its window: it
// clears the inspector variables WebKitWebDriver sets, so the driver never
// reaches it.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { test } from "node:test";

import { productBinary, testBinary } from "../lib/paths.js";
import { exited, freePort, killGroup, waitFor } from "../lib/processes.js";
import { appEnvironment, startApp } from "../lib/session.js";
import fs from "node:fs/promises";
import os from "node:os";
import path from "node:path";

test("WebDriver can drive kinfolio-webdriver but not the product binary", async () => {
  const driven = await startApp({ binary: testBinary });
  try {
    assert.equal(await driven.driver.getTitle(), "Mendora");
  } finally {
    await driven.close();
  }

  const home = await fs.mkdtemp(path.join(os.tmpdir(), "kinfolio-automation-"));
  const port = await freePort();
  const webdriver = spawn("WebKitWebDriver", [`--port=${port}`], { env: appEnvironment(home), detached: true, stdio: "ignore" });
  try {
    await waitFor(() => fetch(`http://127.0.0.1:${port}/status`).then((r) => r.ok), { what: "WebKitWebDriver" });
    // The driver waits for an inspector that never comes; after a while
    // without a session the attempt is given up.
    const capabilities = { browserName: "Mendora", "webkitgtk:browserOptions": { binary: productBinary, args: [] } };
    const outcome = await fetch(`http://127.0.0.1:${port}/session`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ capabilities: { alwaysMatch: capabilities } }),
      signal: AbortSignal.timeout(15000),
    }).then(
      async (response) => ((await response.json()).value?.sessionId ? "session" : "refused"),
      () => "no session",
    );
    assert.notEqual(outcome, "session");
  } finally {
    killGroup(webdriver);
    await exited(webdriver);
    await fs.rm(home, { recursive: true, force: true });
  }
});
