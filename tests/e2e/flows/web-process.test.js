// A web process that dies takes the page with it: the app locks the core,
// loads the page again, and the page starts at its lock screen.
//
// WebKitWebDriver ends its session when the page crashes, so the app is
// started here by the test itself with its inspector server on, and each
// session attaches to it (WebKitWebDriver --target); the test executable
// keeps the inspector variables the product binary clears.
import assert from "node:assert/strict";
import fs from "node:fs/promises";
import { test } from "node:test";

import { spawn } from "node:child_process";
import os from "node:os";
import path from "node:path";
import { Builder } from "selenium-webdriver";

import { findByText, invoke } from "../lib/page.js";
import { testBinary } from "../lib/paths.js";
import { exited, freePort, killGroup, waitFor, webProcesses } from "../lib/processes.js";
import { appEnvironment, waitForPage } from "../lib/session.js";

test("a crashed web process locks the app and brings the page back at its lock screen", async () => {
  const folder = await fs.mkdtemp(path.join(os.tmpdir(), "kinfolio-crash-"));
  const home = path.join(folder, "home");
  await fs.mkdir(home);
  const inspectorPort = await freePort();
  const driverPort = await freePort();
  const env = appEnvironment(home, { WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}` });
  const app = spawn(testBinary, [], { env, detached: true, stdio: "ignore" });
  const webdriver = spawn("WebKitWebDriver", [`--port=${driverPort}`, `--target=127.0.0.1:${inspectorPort}`], {
    env,
    detached: true,
    stdio: "ignore",
  });
  const attach = () =>
    waitFor(() => new Builder().usingServer(`http://127.0.0.1:${driverPort}`).withCapabilities({ browserName: "Mendora" }).build(), {
      what: "a WebDriver session on the app",
    });
  try {
    const before = await attach();
    await waitForPage(before);
    assert.deepEqual(await invoke(before, "setup_master_password", { password: "崩溃前 1234" }), { ok: true, value: null });
    assert.deepEqual(await invoke(before, "get_all_members"), { ok: true, value: [] });

    // Ended before the crash, which would end it anyway; the app lives on.
    await before.quit();

    const [pid, ...others] = await webProcesses(home);
    assert.ok(pid && others.length === 0, `one web process expected, found ${[pid, ...others]}`);
    process.kill(pid, "SIGKILL");
    await waitFor(async () => (await webProcesses(home)).some((p) => p !== pid), { what: "a new web process" });

    const after = await attach();
    await waitForPage(after);
    assert.deepEqual(await invoke(after, "get_all_members"), { ok: false, error: "应用已锁定" });
    await findByText(after, "输入密码解锁", { timeoutMs: 15000 });
    assert.equal(await after.getCurrentUrl(), "app://main/index.html");
  } finally {
    killGroup(webdriver);
    killGroup(app);
    await Promise.all([exited(webdriver), exited(app)]);
    await fs.rm(folder, { recursive: true, force: true });
  }
});
