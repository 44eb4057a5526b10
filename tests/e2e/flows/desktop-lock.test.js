// The app locks when the desktop does: the session's screen saver
// (freedesktop and GNOME), logind's session Lock, and logind's
// PrepareForSleep before a suspend. Each signal is sent on a private bus
// (the session test bus, and a private system bus given to the app through
// DBUS_SYSTEM_BUS_ADDRESS) from the service's own name; the core locks and
// the page hears "kinfolio-lock" with the reason.
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import fs from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { promisify } from "node:util";

import { invoke } from "../lib/page.js";
import { buildDir } from "../lib/paths.js";
import { exited, killGroup } from "../lib/processes.js";
import { startApp } from "../lib/session.js";

const signalSender = path.join(buildDir, "tests/shell/kinfolio-test-signal");
const password = "锁屏 1234";

// A private bus daemon of its own; resolves with {address, stop()}.
async function privateSystemBus(folder) {
  const config = path.join(folder, "system-bus.conf");
  await fs.writeFile(
    config,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=${folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>`,
  );
  const daemon = spawn("dbus-daemon", [`--config-file=${config}`, "--nofork", "--print-address=1"], {
    detached: true,
    stdio: ["ignore", "pipe", "ignore"],
  });
  const address = await new Promise((resolve, reject) => {
    let text = "";
    daemon.stdout.on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(text.trim());
    });
    daemon.once("exit", () => reject(new Error("the private system bus did not start")));
  });
  return { address, stop: async () => (killGroup(daemon), await exited(daemon)) };
}

describe("locking with the desktop", () => {
  let folder;
  let systemBus;
  let app;
  before(async () => {
    folder = await fs.mkdtemp(path.join(os.tmpdir(), "kinfolio-desktop-lock-"));
    systemBus = await privateSystemBus(folder);
    app = await startApp({ env: { DBUS_SYSTEM_BUS_ADDRESS: systemBus.address, XDG_SESSION_ID: "c7" } });
    assert.deepEqual(await invoke(app.driver, "setup_master_password", { password }), { ok: true, value: null });
  });
  after(async () => {
    await app?.close();
    await systemBus?.stop();
    await fs.rm(folder, { recursive: true, force: true });
  });

  // Unlocks, sends the signal and returns the reasons of the "kinfolio-lock"
  // events the page heard within a short wait, and whether the core is locked.
  async function sendWhileUnlocked(bus, args) {
    assert.deepEqual(await invoke(app.driver, "unlock", { password }), { ok: true, value: null });
    await app.driver.executeScript(`
      if (!window.lockReasons) window.addEventListener("kinfolio-lock", (e) => window.lockReasons.push(e.detail.reason));
      window.lockReasons = [];`);
    const env = { ...process.env, DBUS_SYSTEM_BUS_ADDRESS: systemBus.address };
    await promisify(execFile)(signalSender, [bus, ...args], { env });
    const reasons = await app.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const deadline = Date.now() + 3000;
      (function look() {
        if (window.lockReasons.length > 0 || Date.now() > deadline) done(window.lockReasons);
        else setTimeout(look, 50);
      })();`);
    const locked = (await invoke(app.driver, "get_all_members")).error === "应用已锁定";
    return { reasons, locked };
  }

  const sources = [
    ["session", "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", "true", "desktop"],
    ["session", "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", "true", "desktop"],
    ["system", "org.freedesktop.login1", "/org/freedesktop/login1/session/c7", "org.freedesktop.login1.Session", "Lock", null, "desktop"],
    ["system", "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", "true", "sleep"],
  ];
  for (const [bus, name, objectPath, iface, member, argument, reason] of sources) {
    test(`${iface}.${member} locks the app (${reason})`, async () => {
      const args = [name, objectPath, iface, member, ...(argument ? [argument] : [])];
      assert.deepEqual(await sendWhileUnlocked(bus, args), { reasons: [reason], locked: true });
    });
  }

  // The page's own lock and unlock wait behind a slow command (the preview
  // of a large backup) when the screen saver starts: the desktop's lock
  // wins, and the unlock queued before it is refused unrun.
  test("a desktop lock refuses an unlock the page queued before it", async () => {
    assert.deepEqual(await invoke(app.driver, "unlock", { password }), { ok: true, value: null });
    await app.driver.executeScript(
      `const member = { id: "m1", name: "李国强", gender: "male", birth_date: "", relationship: "self",
         is_default: true, created_at: "2026-01-01T08:00:00.000Z" };
       const vitals = [];
       for (let i = 0; i < arguments[0]; i++) vitals.push({ id: "v" + i, member_id: "m1", date: "2026-01-01",
         height: null, weight: 70, systolic: 120, diastolic: 80, heart_rate: 70, blood_sugar: null,
         notes: "", created_at: "2026-01-01T08:00:00.000Z" });
       const backup = JSON.stringify({ format_version: 2, medical_records: [], members: [member], vital_signs: vitals });
       const settle = (promise) => promise.then((value) => ({ ok: true }), (error) => ({ ok: false, error: error.message }));
       window.queued = Promise.all([
         settle(window.kinfolio.invoke("preview_backup", { backup })),
         settle(window.kinfolio.invoke("lock", {})),
         settle(window.kinfolio.invoke("unlock", { password: arguments[1] })),
       ]);`,
      150000,
      password,
    );
    const env = { ...process.env, DBUS_SYSTEM_BUS_ADDRESS: systemBus.address };
    await promisify(execFile)(
      signalSender,
      ["session", "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", "true"],
      { env },
    );
    const [, lock, unlock] = await app.driver.executeAsyncScript(
      "const done = arguments[arguments.length - 1]; window.queued.then(done);",
    );
    assert.deepEqual({ lock, unlock }, { lock: { ok: false, error: "应用已锁定" }, unlock: { ok: false, error: "应用已锁定" } });
    assert.deepEqual(await invoke(app.driver, "get_all_members"), { ok: false, error: "应用已锁定" });
  });

  test("signals that do not mean a lock leave the app unlocked", async () => {
    const ignored = [
      // The screen saver ending, and waking up.
      ["session", ["org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", "false"]],
      ["system", ["org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", "false"]],
      // Another user's session locking.
      ["system", ["org.freedesktop.login1", "/org/freedesktop/login1/session/c8", "org.freedesktop.login1.Session", "Lock"]],
      // The right signal from a name that is not the service's.
      ["session", ["org.example.Impostor", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", "true"]],
    ];
    for (const [bus, args] of ignored) {
      assert.deepEqual(await sendWhileUnlocked(bus, args), { reasons: [], locked: false }, args.join(" "));
      assert.deepEqual(await invoke(app.driver, "lock"), { ok: true, value: null });
    }
  });
});
