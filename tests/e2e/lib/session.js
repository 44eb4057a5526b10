// Starts the real window under WebKitWebDriver with a fresh HOME and hands
// back a selenium-webdriver session on it.
//
//   const app = await startApp();          // fresh HOME, page loaded
//   await app.driver.getTitle();
//   await app.close();                     // ends the session and every process
//
// The run needs a display and a session bus (tests/e2e/run provides Xvfb
// and a private bus). Each app gets its own WebKitWebDriver on a free port,
// its own temporary folder holding `home` (the HOME the app sees, so the
// data directory is <home>/.local/share/<app id>) and the app's exit status
// once it has ended (see exitStatus() and exited()).
import { spawn } from "node:child_process";
import fs from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { Builder } from "selenium-webdriver";

import { applicationId, testBinary } from "./paths.js";
import { exited, freePort, killGroup, waitFor } from "./processes.js";

// Variables that would move the data directory away from the fresh HOME.
const homeVariables = ["XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"];

export function appEnvironment(home, extra = {}) {
  const env = { ...process.env, HOME: home, NO_AT_BRIDGE: "1", GTK_A11Y: "none" };
  for (const name of homeVariables) delete env[name];
  return { ...env, ...extra };
}

// Writes the launcher WebKitWebDriver starts: it runs the test executable
// and records its exit status, so a test can see how the app ended.
async function writeLauncher(folder, binary) {
  const launcher = path.join(folder, "launch-app");
  const status = path.join(folder, "exit-status");
  await fs.writeFile(launcher, `#!/bin/sh\n"${binary}" "$@"\necho $? > "${status}"\n`, { mode: 0o755 });
  return { launcher, status };
}

// Waits until the page of the app's own origin has finished loading.
// `ready` (optional) is a script returning true once the page is usable.
export async function waitForPage(driver, ready = "return true;", timeoutMs = 20000) {
  await waitFor(
    () =>
      driver.executeScript(
        `return document.readyState === "complete" && location.href.startsWith("app://main/") && (function(){ ${ready} })();`,
      ),
    { timeoutMs, what: "the page to load" },
  );
}

// `binary` is the executable to start (default: the test executable; the
// product binary refuses automation, so a session on it cannot start).
// `env` adds variables to the app's environment (a time zone, a dark theme).
// `home` reuses the HOME of an earlier app (which must have been closed);
// it is not removed by close().
export async function startApp({ ready, seedHome, binary = testBinary, home: reusedHome, env = {} } = {}) {
  const folder = await fs.mkdtemp(path.join(os.tmpdir(), "kinfolio-e2e-"));
  const home = reusedHome ?? path.join(folder, "home");
  if (!reusedHome) await fs.mkdir(home);
  if (seedHome) await seedHome(home);
  const { launcher, status } = await writeLauncher(folder, binary);

  const port = await freePort();
  const webdriver = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: appEnvironment(home, env),
    detached: true,
    stdio: ["ignore", "ignore", "pipe"],
  });
  let driverLog = "";
  webdriver.stderr.on("data", (chunk) => (driverLog += chunk));
  const server = `http://127.0.0.1:${port}`;

  let driver;
  try {
    await waitFor(() => fetch(`${server}/status`).then((r) => r.ok), { what: "WebKitWebDriver" });
    driver = await new Builder()
      .usingServer(server)
      .withCapabilities({
        browserName: "Mendora",
        "webkitgtk:browserOptions": { binary: launcher, args: [] },
      })
      .build();
    await waitForPage(driver, ready);
  } catch (error) {
    killGroup(webdriver);
    await fs.rm(folder, { recursive: true, force: true });
    error.message += `\nWebKitWebDriver log:\n${driverLog}`;
    throw error;
  }

  // The app's exit status once it has ended (null while it runs).
  const exitStatus = async () => {
    const text = await fs.readFile(status, "utf8").catch(() => null);
    return text === null ? null : Number(text.trim());
  };

  return {
    driver,
    home,
    dataDir: path.join(home, ".local/share", applicationId),
    exitStatus,
    // Waits for the app to end and resolves with its exit status.
    async exited() {
      // Wrapped, because a status of 0 would read as "not yet" to waitFor.
      const { value } = await waitFor(async () => {
        const value = await exitStatus();
        return value === null ? undefined : { value };
      }, { what: "the app to exit" });
      return value;
    },
    driverLog: () => driverLog,
    // Ends the session and every process of this app; removes its folder,
    // and the HOME unless it was reused or `keepHome` is set.
    async close({ keepHome = false } = {}) {
      await Promise.race([driver.quit().catch(() => {}), new Promise((r) => setTimeout(r, 5000))]);
      killGroup(webdriver);
      await exited(webdriver);
      if (keepHome && !reusedHome) await fs.rename(home, `${folder}-home`);
      await fs.rm(folder, { recursive: true, force: true });
      return keepHome && !reusedHome ? `${folder}-home` : home;
    },
  };
}
