// The lock screen and the settings page in the real window, as one user's
// session: first start and password setup, a reload that asks again, the
// auto-lock minutes (and a draft that survives the auto-lock), locking at
// once with 锁定 and Ctrl+L, the backup
// download and the wipe, which asks for the master password, back to setup
// mode.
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
  clickButton,
  dialog,
  dialogClosed,
  expectNoToast,
  expectToast,
  gone,
  inputWithPlaceholder,
  lockScreenHeading,
  mainLayoutShown,
  openPage,
  question,
  retype,
  shown,
  uiTimeoutMs,
  localToday,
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

  test("a reload asks for the password again; a wrong one is refused and its toast goes with the successful unlock", async () => {
    await driver.navigate().refresh();
    await waitForPage(driver);
    assert.equal(await lockScreenHeading(driver), "输入密码解锁");
    assert.equal((await driver.findElements(By.css('input[placeholder="确认密码"]'))).length, 0);
    await screenshot(driver, "lock-unlock");

    const field = await inputWithPlaceholder(driver, "输入密码");
    // The password field has the focus as soon as the lock screen shows.
    assert.equal(await (await driver.switchTo().activeElement()).getAttribute("placeholder"), "输入密码");
    await field.sendKeys("wrong password");
    await clickButton(driver, "解锁");
    await expectToast(driver, "密码错误", { dismiss: false });
    await shown(driver, "输入密码解锁", "span");

    await retype(driver, field, password);
    await field.sendKeys(Key.ENTER); // Enter in the password field submits in unlock mode
    await mainLayoutShown(driver);
    // The failure is over: its toast went with the unlock.
    await expectNoToast(driver);
  });

  test("the auto-lock minutes are typed and saved on Enter; an emptied field goes back to the saved number", async () => {
    await openPage(driver, "设置");
    await shown(driver, "设置", "h2");
    await fieldShows("5");

    // Cleared, then typed: nothing is saved before Enter, so "10" is 10 (not 510).
    await retype(driver, await minutesField(), "");
    await fieldShows("");
    await (await minutesField()).sendKeys("10");
    await fieldShows("10");
    assert.equal(await storedMinutes(), 5);
    await (await minutesField()).sendKeys(Key.ENTER);
    await waitFor(async () => (await storedMinutes()) === 10, { timeoutMs: uiTimeoutMs, what: "10 to be stored" });
    await shown(driver, "已保存：10 分钟无操作后自动锁定。", "p");

    // A new visit of the page shows what the core holds.
    await openPage(driver, "总览");
    await gone(driver, "自动锁定", "h3");
    await openPage(driver, "设置");
    await fieldShows("10");
    await screenshot(driver, "settings");

    await retype(driver, await minutesField(), "");
    await (await driver.findElement(By.xpath('//h2[text()="设置"]'))).click(); // leaves the field
    await fieldShows("10");
    assert.equal(await storedMinutes(), 10);
    assert.equal((await invoke(driver, "get_settings")).value.default_member_id, "");
  });

  test("the auto-lock keeps an open editor's draft: after the unlock the page, the member and the draft are back", async () => {
    const member = {
      id: "0d6c1f7e-8a52-4c8e-b1b7-3f0e6b1d2a11",
      name: "李国强",
      gender: "male",
      birth_date: "1948-05-02",
      relationship: "parent",
      is_default: true,
      created_at: "2026-01-01T08:00:00.000Z",
    };
    assert.equal((await invoke(driver, "create_member", { member })).ok, true);
    await retype(driver, await minutesField(), "1");
    await (await minutesField()).sendKeys(Key.ENTER);
    await waitFor(async () => (await storedMinutes()) === 1, { timeoutMs: uiTimeoutMs, what: "1 to be stored" });

    await openPage(driver, "体征记录");
    await clickButton(driver, "记录体征");
    const editor = await dialog(driver, "为 李国强 记录体征");
    await (await editor.findElement(By.xpath('.//label[span[normalize-space(text())="收缩压（mmHg）"]]//input'))).sendKeys("138");
    // A minute without input locks the app.
    await waitFor(async () => (await driver.findElements(By.xpath('//span[text()="输入密码解锁"]'))).length === 1, {
      timeoutMs: 120000,
      what: "the auto-lock",
    });
    await shown(driver, "已自动锁定", "p");
    assert.equal(await (await driver.switchTo().activeElement()).getAttribute("placeholder"), "输入密码");
    assert.equal((await invoke(driver, "get_all_members")).error, "应用已锁定");
    await screenshot(driver, "lock-auto-locked");

    await (await driver.switchTo().activeElement()).sendKeys(password, Key.ENTER);
    const back = await dialog(driver, "为 李国强 记录体征");
    const systolic = await back.findElement(By.xpath('.//label[span[normalize-space(text())="收缩压（mmHg）"]]//input'));
    assert.equal(await systolic.getAttribute("value"), "138");
    await clickButton(driver, "取消", back);
    await dialogClosed(driver);
    await shown(driver, "体征记录", "h2");

    // Back to a long idle limit for the rest of the session.
    await openPage(driver, "设置");
    await retype(driver, await minutesField(), "60");
    await (await minutesField()).sendKeys(Key.ENTER);
    await waitFor(async () => (await storedMinutes()) === 60, { timeoutMs: uiTimeoutMs, what: "60 to be stored" });
    assert.equal((await invoke(driver, "delete_member", { id: member.id })).ok, true);
  });

  test("锁定 and Ctrl+L lock at once: Ctrl+L in an editor's field types nothing, and the unlock brings the draft back", async () => {
    await openPage(driver, "家庭成员");
    await clickButton(driver, "添加成员");
    let editor = await dialog(driver, "添加成员");
    const name = await editor.findElement(By.css('input[placeholder="姓名"]'));
    await name.sendKeys("王小");
    await driver.actions().keyDown(Key.CONTROL).sendKeys("l").keyUp(Key.CONTROL).perform();
    await waitFor(async () => (await driver.findElements(By.xpath('//span[text()="输入密码解锁"]'))).length === 1, {
      timeoutMs: uiTimeoutMs,
      what: "Ctrl+L to lock",
    });
    await shown(driver, "已锁定", "p");
    assert.equal((await invoke(driver, "get_all_members")).error, "应用已锁定");
    await screenshot(driver, "lock-locked-now");

    // On the lock screen Ctrl+L is no shortcut: the password field takes what is typed.
    const field = await driver.switchTo().activeElement();
    await driver.actions().keyDown(Key.CONTROL).sendKeys("l").keyUp(Key.CONTROL).perform();
    await field.sendKeys(password, Key.ENTER);
    editor = await dialog(driver, "添加成员");
    assert.equal(await (await editor.findElement(By.css('input[placeholder="姓名"]'))).getAttribute("value"), "王小");
    await clickButton(driver, "取消", editor);
    await dialogClosed(driver);

    await openPage(driver, "设置");
    await screenshot(driver, "settings-lock-button");
    await clickButton(driver, "锁定");
    await waitFor(async () => (await driver.findElements(By.xpath('//span[text()="输入密码解锁"]'))).length === 1, {
      timeoutMs: uiTimeoutMs,
      what: "锁定 to lock",
    });
    assert.equal((await invoke(driver, "get_all_members")).error, "应用已锁定");
    await (await driver.switchTo().activeElement()).sendKeys(password, Key.ENTER);
    // Back where the lock left it.
    await shown(driver, "设置", "h2");
    await expectNoToast(driver);
  });

  test("the plain backup is saved into the download folder as health_backup_<local date>.json, and the page says where", async () => {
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

    const before = localToday();
    // A readable backup: 加密备份 is on until unticked.
    const encrypt = await driver.findElement(By.xpath('//label[normalize-space(.)="加密备份"]/input'));
    assert.equal(await encrypt.isSelected(), true);
    await encrypt.click();
    await clickButton(driver, "导出数据备份");
    const saved = await waitFor(() => driver.executeScript("return window.savedDownloads[0];"), {
      timeoutMs: uiTimeoutMs,
      what: "the download to finish",
    });
    const dates = [...new Set([before, localToday()])]; // the page took the date in between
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
    await shown(driver, `已保存到 ${saved.path}`, "p");
    await expectNoToast(driver);
  });

  test("the wipe asks for the master password in the page; a wrong one erases nothing; the right one returns to setup mode", async () => {
    await clickButton(driver, "清除所有数据");
    let ask = await question(driver, "清除所有数据");
    assert.match(await ask.getText(), /确定清除全家的所有健康记录和设置？/);
    const field = await driver.switchTo().activeElement();
    assert.equal(await field.getAttribute("type"), "password");
    // Enter alone never erases anything.
    await field.sendKeys(Key.ENTER);
    await shown(driver, "请输入主密码", "p");
    await field.sendKeys("not the password", Key.ENTER);
    await shown(driver, "密码错误，未清除任何数据。", "p");
    assert.equal((await invoke(driver, "get_all_members")).value.length, 1);
    await screenshot(driver, "settings-wipe-question");
    await (await driver.switchTo().activeElement()).sendKeys(Key.ESCAPE);
    await dialogClosed(driver);
    await shown(driver, "设置", "h2");
    assert.equal((await invoke(driver, "get_all_members")).value.length, 1);

    await clickButton(driver, "清除所有数据");
    ask = await question(driver, "清除所有数据");
    await (await driver.switchTo().activeElement()).sendKeys(password, Key.ENTER);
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
