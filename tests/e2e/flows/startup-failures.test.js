// Start-up failures of the product binary: each stops the process with a
// failure status and its message on standard error, and leaves the file
// that was in the way untouched. The window may appear for a moment; no
// WebDriver is involved.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import fs from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { ownLines, runToExit } from "../lib/launch.js";
import { applicationId, productBinary } from "../lib/paths.js";
import { appEnvironment } from "../lib/session.js";

describe("start-up failures", () => {
  let folder;
  before(async () => {
    folder = await fs.mkdtemp(path.join(os.tmpdir(), "kinfolio-startup-"));
  });
  after(() => fs.rm(folder, { recursive: true, force: true }));

  test("a data directory that cannot be created stops with 无法打开数据库", async () => {
    // The data directory's parent is a regular file: creating it fails
    // (even for root), so opening the database there fails.
    const home = path.join(folder, "blocked-home");
    await fs.mkdir(home);
    const blocker = path.join(folder, "not-a-directory");
    const content = randomBytes(512);
    await fs.writeFile(blocker, content);

    const result = await runToExit({ env: appEnvironment(home, { XDG_DATA_HOME: blocker }) });
    assert.equal(result.timedOut, false, result.stderr);
    assert.notEqual(result.code, 0);
    assert.match(ownLines(result.stderr).at(-1), /^无法打开数据库: \S/);
    assert.deepEqual(await fs.readFile(blocker), content);
  });

  test("a file that is not a database stops start-up and is left as it was", async () => {
    const home = path.join(folder, "garbage-home");
    const dataDir = path.join(home, ".local/share", applicationId);
    await fs.mkdir(dataDir, { recursive: true });
    const database = path.join(dataDir, "kinfolio.db");
    const content = Buffer.concat([Buffer.from("not SQLite at all\n"), randomBytes(8192)]);
    await fs.writeFile(database, content);

    const result = await runToExit({ env: appEnvironment(home) });
    assert.equal(result.timedOut, false, result.stderr);
    assert.notEqual(result.code, 0);
    assert.match(ownLines(result.stderr).at(-1), /: file is not a database$/);
    assert.deepEqual(await fs.readFile(database), content);
    // Beside it only the (empty) lock file that kept other windows out.
    assert.deepEqual((await fs.readdir(dataDir)).sort(), ["kinfolio.db", "kinfolio.db.lock"]);
  });

  test("a data directory that is a symbolic link, or belongs to someone else, is refused and left alone", async () => {
    const home = path.join(folder, "linked-home");
    const share = path.join(home, ".local/share");
    const elsewhere = path.join(folder, "elsewhere");
    await fs.mkdir(share, { recursive: true });
    await fs.mkdir(elsewhere, { mode: 0o755 });
    await fs.chmod(elsewhere, 0o755);
    await fs.symlink(elsewhere, path.join(share, applicationId));

    const result = await runToExit({ env: appEnvironment(home) });
    assert.equal(result.timedOut, false, result.stderr);
    assert.equal(result.code, 1);
    assert.deepEqual(ownLines(result.stderr).slice(-1), [`数据目录是符号链接，拒绝使用: ${path.join(share, applicationId)}`]);
    assert.deepEqual(await fs.readdir(elsewhere), []);
    assert.equal((await fs.stat(elsewhere)).mode & 0o777, 0o755);
  });

  // With HOME and XDG_DATA_HOME unset the home comes from the user's passwd
  // entry; a user id with no entry has no home at all. Only root can switch
  // to such a user id, so the test needs root.
  const isRoot = process.getuid?.() === 0;
  test("no home directory stops with 无法获取应用数据目录", { skip: !isRoot && "needs root to use a user id without a passwd entry" }, async () => {
    const uid = await unusedUserId();
    // The X server's cookie must be readable by that user.
    const cookie = path.join(folder, "xauthority");
    if (process.env.XAUTHORITY) await fs.copyFile(process.env.XAUTHORITY, cookie);
    await fs.chmod(folder, 0o755);
    await fs.writeFile(cookie, "", { flag: "a" });
    await fs.chmod(cookie, 0o644);

    const env = appEnvironment("/unused");
    delete env.HOME;
    delete env.DBUS_SESSION_BUS_ADDRESS;
    env.XAUTHORITY = cookie;
    const result = await runToExit({
      env,
      command: ["setpriv", `--reuid=${uid}`, `--regid=${uid}`, "--clear-groups", productBinary],
    });
    assert.equal(result.timedOut, false, result.stderr);
    assert.notEqual(result.code, 0);
    assert.deepEqual(ownLines(result.stderr).slice(-1), ["无法获取应用数据目录"]);
  });
});

// A user id that the password database (every NSS source) does not know.
async function unusedUserId() {
  let uid = 54321;
  while (spawnSync("getent", ["passwd", String(uid)]).status !== 2) uid += 1;
  return uid;
}
