// Closing the window ends the process with status 0; the next start opens
// the same database and starts locked, whatever the last process held.
import assert from "node:assert/strict";
import fs from "node:fs/promises";
import { test } from "node:test";

import { invoke } from "../lib/page.js";
import { startApp } from "../lib/session.js";

test("a second start finds the same database and starts locked", async () => {
  const first = await startApp();
  let home;
  try {
    assert.deepEqual(await invoke(first.driver, "setup_master_password", { password: "家庭 1234" }), { ok: true, value: null });
    assert.deepEqual(await invoke(first.driver, "get_all_members"), { ok: true, value: [] });
    await first.driver.executeScript("setTimeout(() => window.close(), 0);");
    assert.equal(await first.exited(), 0);
  } finally {
    home = await first.close({ keepHome: true });
  }

  const second = await startApp({ home });
  try {
    assert.deepEqual(await invoke(second.driver, "check_has_master_password"), { ok: true, value: true });
    assert.deepEqual(await invoke(second.driver, "get_all_members"), { ok: false, error: "应用已锁定" });
    assert.deepEqual(await invoke(second.driver, "unlock", { password: "家庭 1234" }), { ok: true, value: null });
    assert.deepEqual(await invoke(second.driver, "get_all_members"), { ok: true, value: [] });
  } finally {
    await second.close();
    await fs.rm(home, { recursive: true, force: true });
  }
});
