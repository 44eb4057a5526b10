// The lock screen and the settings page in the real window, as one user's
// session: first start and password setup, a reload that asks again, the
// auto-lock minutes, the backup download and the wipe back to setup mode.
// One app (fresh HOME) serves the file; each step starts where the last ended.
import assert from "node:assert/strict";
import fs from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";

import { invoke, screenshot } from "../lib/page.js";
import { waitFor } from "../lib/processes.js";
import { startApp, waitForPage } from "../lib/session.js";
import {
  answerConfirm,
  clickButton,
  expectNoToast,
  expectToast,
  gone,
  inputWithPlaceholder,
  lockScreenHeading,
  mainLayoutShown,
  openPage,
  retype,
  shown,
  uiTimeoutMs,
  utcToday,
} from "../lib/ui.js";

const password = "s3cret-пароль";

describe("lock screen and settings", () => {
  let app;
  let driver;
  before(async () => {
    app = await startApp();
    driver = app.driver;
  });
  after(() => app?.close());

  // The minutes the core holds.
  const storedMinutes = async () => (await invoke(driver, "get_settings")).value?.auto_lock_minutes;
  const minutesField = () => driver.findElement(By.css('input[aria-label="自动锁定分钟"]'));
  const fieldShows = (text) =>
    waitFor(async () => (await (await minutesField()).getAttribute("value")) === text, {
      timeoutMs: uiTimeoutMs,
      what: `the minutes field to show ${text}`,
    });

  test("first start: setup mode refuses a short password, then a mismatch, then sets up", async () => {
    assert.equal(await lockScreenHeading(driver), "设置主密码");
    await shown(driver, "Mendora", "h1");
    const first = await inputWithPlaceholder(driver, "输入密码");
    const second = await inputWithPlaceholder(driver, "确认密码");
    assert.equal(await first.getAttribute("type"), "password");
    assert.equal(await second.getAttribute("type"), "password");
    await screenshot(driver, "lock-setup");

    await first.sendKeys("abc");
    await second.sendKeys("abc");
    await clickButton(driver, "创建");
    await expectToast(driver, "密码至少4位");

    await retype(driver, first, "abcd");
    await retype(driver, second, "abce");
    await clickButton(driver, "创建");
    await expectToast(driver, "两次密码不一致");
    // Neither attempt reached the core.
    assert.deepEqual(await invoke(driver, "check_has_master_password"), { ok: true, value: false });

    await retype(driver, first, password);
    await retype(driver, second, password);
    assert.equal(await first.getAttribute("value"), password);
    await clickButton(driver, "创建");
    await mainLayoutShown(driver);
    await shown(driver, "暂无数据，请先添加家庭成员", "div");
    await expectNoToast(driver);
    assert.deepEqual(await invoke(driver, "check_has_master_password"), { ok: true, value: true });
    await screenshot(driver, "dashboard-empty");
  });

  test("a reload asks for the password again; a wrong one is refused and its toast stays until clicked", async () => {
    await driver.navigate().refresh();
    await waitForPage(driver);
    assert.equal(await lockScreenHeading(driver), "输入密码解锁");
    assert.equal((await driver.findElements(By.css('input[placeholder="确认密码"]'))).length, 0);
    await screenshot(driver, "lock-unlock");

    const field = await inputWithPlaceholder(driver, "输入密码");
    await field.sendKeys("wrong password");
    await clickButton(driver, "解锁");
    await expectToast(driver, "密码错误", { dismiss: false });
    await shown(driver, "输入密码解锁", "span");

    await retype(driver, field, password);
    await field.sendKeys(Key.ENTER); // Enter in the password field submits in unlock mode
    await mainLayoutShown(driver);
    // The failure's toast stays over the main layout until it is clicked.
    await expectToast(driver, "密码错误");
  });

  test("the auto-lock minutes are saved on every change; an emptied field saves 5", async () => {
    await openPage(driver, "设置");
    await shown(driver, "设置", "h2");
    await fieldShows("5");

    await retype(driver, await minutesField(), "90");
    await waitFor(async () => (await storedMinutes()) === 90, { timeoutMs: uiTimeoutMs, what: "90 to be stored" });
    await fieldShows("90");

    // A new visit of the page shows what the core holds.
    await openPage(driver, "总览");
    await gone(driver, "自动锁定", "span");
    await openPage(driver, "设置");
    await fieldShows("90");
    await screenshot(driver, "settings");

    await retype(driver, await minutesField(), "");
    await waitFor(async () => (await storedMinutes()) === 5, { timeoutMs: uiTimeoutMs, what: "5 to be stored" });
    await fieldShows("5");
    assert.equal((await invoke(driver, "get_settings")).value.default_member_id, "");
    await expectNoToast(driver);
  });

  test("the backup is saved into the download folder as health_backup_<UTC date>.json", async () => {
    const member = {
      id: "7b0c5a4e-2f61-4c1e-9d3a-52f0c8e1a001",
      name: "王芳",
      gender: "female",
      birth_date: "1980-02-29",
      relationship: "self",
      is_default: true,
      created_at: "2026-01-01T08:00:00.000Z",
    };
    assert.equal((await invoke(driver, "create_member", { member })).ok, true);
    // The shell tells the page where each download went.
    await driver.executeScript(`
      window.savedDownloads = [];
      window.addEventListener("kinfolio-download", (e) => window.savedDownloads.push(e.detail));`);

    const before = utcToday();
    await clickButton(driver, "导出数据备份");
    const saved = await waitFor(() => driver.executeScript("return window.savedDownloads[0];"), {
      timeoutMs: uiTimeoutMs,
      what: "the download to finish",
    });
    const dates = [...new Set([before, utcToday()])]; // the page took the date in between
    assert.equal(saved.ok, true, JSON.stringify(saved));
    // A fresh HOME has no configured download folder, so the home folder takes the file.
    assert.ok(
      dates.some((date) => saved.path === path.join(app.home, `health_backup_${date}.json`)),
      `saved as ${saved.path}, expected ${dates.join(" or ")} in ${app.home}`,
    );

    const exported = await invoke(driver, "export_data");
    assert.equal(exported.ok, true);
    assert.equal(await fs.readFile(saved.path, "utf8"), exported.value);
    assert.match(exported.value, /"name": "王芳"/);
    await expectNoToast(driver);
  });

  test("the wipe asks first; confirmed, it returns the page to setup mode", async () => {
    await clickButton(driver, "清除所有数据");
    assert.equal(await answerConfirm(driver, false), "确定清除所有数据？此操作不可逆！");
    await shown(driver, "设置", "h2");
    assert.equal((await invoke(driver, "get_all_members")).value.length, 1);

    await clickButton(driver, "清除所有数据");
    assert.equal(await answerConfirm(driver, true), "确定清除所有数据？此操作不可逆！");
    await waitForPage(driver);
    await waitFor(async () => (await lockScreenHeading(driver)) === "设置主密码", {
      timeoutMs: uiTimeoutMs,
      what: "setup mode after the wipe",
    });
    assert.deepEqual(await invoke(driver, "check_has_master_password"), { ok: true, value: false });
    await expectNoToast(driver);
    await screenshot(driver, "lock-after-wipe");
  });
});
