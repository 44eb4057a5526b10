// One window per data directory. A second start on the same directory, even
// through another $XDG_DATA_HOME that leads to it, brings the running window
// to the front and ends with status 0; kinfolio-cmd refuses the database
// while the window holds it.
import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import fs from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";

import { ownLines, runToExit } from "../lib/launch.js";
import { invoke } from "../lib/page.js";
import { buildDir } from "../lib/paths.js";
import { killGroup, waitFor } from "../lib/processes.js";
import { appEnvironment, startApp } from "../lib/session.js";

const cmdBinary = path.join(buildDir, "src/cli/kinfolio-cmd");

// How high the shown top-level X11 windows titled `titles` are stacked
// (xwininfo lists the root's children from the top down; GTK's 10x10
// leader windows are left out). Larger is higher; -1 when not found.
function stackingHeights(titles) {
  const tree = execFileSync("xwininfo", ["-root", "-children"], { encoding: "utf8" })
    .split("\n")
    .filter((line) => !line.includes(" 10x10+"));
  return titles.map((title) => {
    const index = tree.findIndex((line) => line.includes(`"${title}"`));
    return index < 0 ? -1 : tree.length - index;
  });
}

test("a second start raises the running window and exits 0; kinfolio-cmd refuses the held database", async () => {
  const app = await startApp();
  // Another window covering the whole screen, on top of the app's.
  const cover = spawn("xmessage", ["-geometry", "1280x800+0+0", "-title", "cover", "cover"], {
    detached: true,
    stdio: "ignore",
  });
  try {
    await waitFor(async () => {
      const [window, top] = stackingHeights(["Mendora", "cover"]);
      return window >= 0 && top > window;
    }, { what: "the cover window above the app" });

    // Another XDG_DATA_HOME that reaches the same data directory.
    const linked = `${app.home}-linked-data`;
    await fs.symlink(path.join(app.home, ".local/share"), linked);
    const second = await runToExit({ env: appEnvironment(app.home, { XDG_DATA_HOME: linked }), timeoutMs: 20000 });
    await fs.rm(linked);
    assert.equal(second.timedOut, false, second.stderr);
    assert.equal(second.code, 0, second.stderr);
    assert.match(ownLines(second.stderr).join("\n"), /^Mendora 已在运行/);
    await waitFor(async () => {
      const [window, top] = stackingHeights(["Mendora", "cover"]);
      return window > top && top >= 0;
    }, { timeoutMs: 5000, what: "the app's window above the cover" });

    const database = path.join(app.dataDir, "kinfolio.db");
    const cli = spawnSync(cmdBinary, ["--db", database], {
      input: '{"cmd": "setup_master_password", "args": {"password": "另一个"}}\n',
      encoding: "utf8",
    });
    assert.equal(cli.status, 1);
    assert.equal(cli.stdout, "");
    assert.equal(cli.stderr, `数据库正被 Mendora 窗口使用，请先关闭窗口: ${database}\n`);

    // The running window is untouched and still serves its page.
    assert.deepEqual(await invoke(app.driver, "check_has_master_password"), { ok: true, value: false });
  } finally {
    killGroup(cover);
    await app.close();
  }
});
