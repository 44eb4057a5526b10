// Settings' reminder switches in the real window: 登录后在后台提醒 writes and
// removes the user's autostart entry, 通知中显示药名 is saved in the
// database, and with no notification service on the session bus (the
// suite's private bus has none) the card says so. Screenshots of the card
// in the light and dark themes at 800x560 and 1280x800.
import assert from "node:assert/strict";
import fs from "node:fs/promises";
import path from "node:path";
import { execFile, spawn } from "node:child_process";
import { after, describe, test } from "node:test";
import { promisify } from "node:util";
import { By } from "selenium-webdriver";

import { invoke, screenshot } from "../lib/page.js";
import { startApp } from "../lib/session.js";
import {
  clickButton,
  inputWithPlaceholder,
  lockScreenHeading,
  mainLayoutShown,
  openPage,
  setUpPassword,
  shown,
} from "../lib/ui.js";
import { exited, waitFor } from "../lib/processes.js";

const password = "设置 1234";

async function checkbox(driver, label) {
  return driver.findElement(By.xpath(`//label[normalize-space(.)="${label}"]/input[@type="checkbox"]`));
}

async function showCard(driver, name) {
  const card = await driver.findElement(By.xpath(`//section[.//h3[normalize-space(text())="用药提醒"]]`));
  await driver.executeScript("arguments[0].scrollIntoView({block: 'center'});", card);
  for (const [width, height] of [
    [800, 560],
    [1280, 800],
  ]) {
    await driver.manage().window().setRect({ width, height });
    await driver.executeScript("arguments[0].scrollIntoView({block: 'center'});", card);
    await screenshot(driver, `${name}-${width}x${height}`);
  }
}

describe("reminder settings", () => {
  let app;
  let keptHome;
  after(async () => {
    await app?.close();
    if (keptHome) await fs.rm(keptHome, { recursive: true, force: true });
  });

  test("the switches write the autostart entry and the setting, and the card says there is no notification service", async () => {
    app = await startApp();
    const { driver } = app;
    await setUpPassword(driver, password);
    await openPage(driver, "设置");
    await shown(driver, "未找到桌面通知服务：提醒现在无法显示。请在系统中启用通知后再试。", "p");

    const entry = path.join(app.home, ".config/autostart/org.kinfolio.Mendora.Reminders.desktop");
    const login = await checkbox(driver, "登录后在后台提醒");
    // No system entry is installed here and the user has none: off.
    assert.equal(await login.isSelected(), false);
    await login.click();
    await shown(driver, "已保存：登录后在后台提醒用药。", "p");
    const text = await fs.readFile(entry, "utf8");
    assert.match(text, /^Exec=".*\/kinfolio-webdriver" --reminders$/m);
    assert.equal(await login.isSelected(), true);
    await showCard(driver, "reminder-settings-light");

    await login.click();
    await shown(driver, "已保存：登录后不再在后台提醒，只在窗口打开时提醒。", "p");
    await waitFor(async () => !(await fs.stat(entry).catch(() => null)), { what: "the entry to be removed" });

    const names = await checkbox(driver, "通知中显示药名");
    assert.equal(await names.isSelected(), true);
    await names.click();
    await shown(driver, "已保存：通知中只显示“某某 的用药时间到了”。", "p");
    assert.equal((await invoke(driver, "get_settings")).value.show_medicine_names, false);
  });

  test("a window that starts while the background mode holds the lock for a write still opens, in the dark theme", async () => {
    const home = await app.close({ keepHome: true });
    keptHome = home;
    // The background mode holds the instance lock for one write of a dose;
    // here flock holds it for a second while the window starts.
    const lockFile = path.join(home, ".local/share/org.kinfolio.Mendora/kinfolio.db.lock");
    const holder = spawn("flock", ["--exclusive", lockFile, "sleep", "1"], { stdio: "ignore" });
    await waitFor(async () => (await promisify(execFile)("flock", ["--nonblock", "--shared", lockFile, "true"]).then(() => false, () => true)), {
      what: "the lock to be held",
    });
    app = await startApp({ home, env: { GTK_THEME: "Adwaita:dark" } });
    await exited(holder);
    assert.equal(await lockScreenHeading(app.driver), "输入密码解锁");
    await (await inputWithPlaceholder(app.driver, "输入密码")).sendKeys(password);
    await clickButton(app.driver, "解锁");
    await mainLayoutShown(app.driver);
    await openPage(app.driver, "设置");
    await shown(app.driver, "登录后在后台提醒", "label");
    await showCard(app.driver, "reminder-settings-dark");
  });
});
