// Where saved files go, in the real window: 导出 and 保存为 PDF ask where to
// save. The save dialog cannot be driven under WebDriver, so the test
// executable's stand-in answers it (the file named by
// KINFOLIO_TEST_SAVE_CHOICE: a folder, a file, or "cancel"), written before
// each save as the user's choice. After a save "打开文件夹" asks the desktop's
// file manager (here a stand-in on the private session bus) to show the file.
// One app serves the file; each step starts where the last ended.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, describe, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";

import { invoke, screenshot } from "../lib/page.js";
import { buildDir } from "../lib/paths.js";
import { killGroup, waitFor } from "../lib/processes.js";
import { localDate, memberRecord, seed, vitalRecord } from "../lib/records.js";
import { startApp } from "../lib/session.js";
import { clickButton, dialog, expectNoToast, localToday, openPage, setUpPassword, uiTimeoutMs } from "../lib/ui.js";

const fileManagerStub = path.join(buildDir, "tests/shell/kinfolio-test-file-manager");

describe("where saved files go", () => {
  let folder;
  let usb;
  let choice;
  let shownLog;
  let fileManager;
  let app;
  let driver;
  before(async () => {
    folder = await fs.mkdtemp(path.join(os.tmpdir(), "kinfolio-save-"));
    usb = path.join(folder, "media", "U盘");
    await fs.mkdir(usb, { recursive: true });
    choice = path.join(folder, "save-choice");
    shownLog = path.join(folder, "shown-items");
    fileManager = spawn(fileManagerStub, [shownLog], { detached: true, stdio: ["ignore", "pipe", "inherit"] });
    let out = "";
    fileManager.stdout.on("data", (chunk) => (out += chunk));
    await waitFor(async () => out.includes("ready"), { what: "the stand-in file manager" });
    app = await startApp({ env: { KINFOLIO_TEST_SAVE_CHOICE: choice } });
    driver = app.driver;
  });
  after(async () => {
    await app?.close();
    if (fileManager) killGroup(fileManager);
    await fs.rm(folder, { recursive: true, force: true });
  });

  // The user's answer to the next save dialog.
  const answer = (text) => fs.writeFile(choice, text);
  // The card's or toolbar's status line once it says `start`…
  const statusStarting = (start) =>
    waitFor(
      async () => {
        for (const line of await driver.findElements(By.css("[role=status]"))) {
          const text = await line.getText();
          if (text.startsWith(start)) return text;
        }
        return undefined;
      },
      { timeoutMs: uiTimeoutMs, what: `a status line starting ${start}` },
    );
  const openFolderButtons = () => driver.findElements(By.xpath('//button[normalize-space(.)="打开文件夹"]'));
  const plainExport = async () => {
    const encrypt = await driver.findElement(By.xpath('//label[normalize-space(.)="加密备份"]/input'));
    if (await encrypt.isSelected()) await encrypt.click();
    await clickButton(driver, "导出数据备份");
  };

  test("导出 saves into the folder chosen (a USB stick), says where, and 打开文件夹 shows that file", async () => {
    await setUpPassword(driver, "family-pass");
    await seed(driver, { members: [memberRecord({ id: "m-wang", name: "王芳", is_default: true })] });
    await openPage(driver, "设置");
    await answer(`${usb}/`);
    await plainExport();
    const saved = path.join(usb, `health_backup_${localToday()}.json`);
    assert.equal(await statusStarting("已保存到"), `已保存到 ${saved}`);
    assert.equal(await fs.readFile(saved, "utf8"), (await invoke(driver, "export_data")).value);
    // Nothing went to the download folder.
    assert.deepEqual((await fs.readdir(app.home)).filter((name) => name.startsWith("health_backup")), []);

    const [button] = await openFolderButtons();
    await button.click();
    const shown = await waitFor(async () => (await fs.readFile(shownLog, "utf8").catch(() => "")) || undefined, {
      timeoutMs: uiTimeoutMs,
      what: "the file manager to be asked",
    });
    assert.equal(shown, `${pathToFileURL(saved).href}\n`);
    await screenshot(driver, "settings-saved-open-folder");
    await expectNoToast(driver);
  });

  test("a file chosen over an existing one replaces it: the dialog asked first", async () => {
    const chosen = path.join(usb, "我的备份.json");
    await fs.writeFile(chosen, "an older backup");
    await answer(chosen);
    await plainExport();
    assert.equal(await statusStarting("已保存到"), `已保存到 ${chosen}`);
    assert.equal(await fs.readFile(chosen, "utf8"), (await invoke(driver, "export_data")).value);
  });

  test("a cancelled dialog saves nothing and says it was cancelled, not that something failed", async () => {
    const before = (await fs.readdir(usb)).sort();
    await answer("cancel");
    await plainExport();
    assert.equal(await statusStarting("已取消"), "已取消保存，未保存任何文件。");
    assert.deepEqual((await fs.readdir(usb)).sort(), before);
    assert.equal((await openFolderButtons()).length, 0);
    await expectNoToast(driver);
    await screenshot(driver, "settings-save-cancelled");
  });

  test("保存为 PDF goes where chosen too (over an older PDF when chosen), and a cancelled dialog saves no PDF", async () => {
    await openPage(driver, "家庭成员");
    await clickButton(driver, "生成就诊摘要");
    await dialog(driver, "就诊摘要");
    await driver.wait(until.elementLocated(By.xpath('//h1[normalize-space(.)="就诊摘要 · 王芳"]')), uiTimeoutMs);
    await answer(`${usb}/`);
    await clickButton(driver, "保存为 PDF");
    const pdf = path.join(usb, `就诊摘要-王芳-${localToday()}.pdf`);
    assert.equal(await statusStarting("已保存到"), `已保存到 ${pdf}`);
    assert.equal((await fs.readFile(pdf)).subarray(0, 5).toString(), "%PDF-");
    assert.equal((await openFolderButtons()).length, 1);
    await screenshot(driver, "report-saved-open-folder");

    // A PDF chosen over an older one replaces it.
    const older = path.join(usb, "上次的摘要.pdf");
    await fs.writeFile(older, "an older summary");
    await answer(older);
    await clickButton(driver, "保存为 PDF");
    assert.equal(await statusStarting(`已保存到 ${older}`), `已保存到 ${older}`);
    assert.equal((await fs.readFile(older)).subarray(0, 5).toString(), "%PDF-");

    const before = (await fs.readdir(usb)).sort();
    await answer("cancel");
    await clickButton(driver, "保存为 PDF");
    assert.equal(await statusStarting("已取消"), "已取消保存，未保存任何文件。");
    assert.deepEqual((await fs.readdir(usb)).sort(), before);
    await expectNoToast(driver);
  });
});

// Without a file manager on the bus, 打开文件夹 opens the folder with the
// default application for folders: here a script the fresh HOME names as
// the handler of inode/directory, which notes what it was asked to open.
describe("打开文件夹 without a file manager on the bus", () => {
  let folder;
  let opened;
  let app;
  before(async () => {
    folder = await fs.mkdtemp(path.join(os.tmpdir(), "kinfolio-save-"));
    opened = path.join(folder, "opened");
    const opener = path.join(folder, "open-folder");
    await fs.writeFile(opener, `#!/bin/sh\necho "$1" >> "${opened}"\n`, { mode: 0o755 });
    await fs.mkdir(path.join(folder, "usb"));
    await fs.writeFile(path.join(folder, "choice"), `${path.join(folder, "usb")}/`);
    app = await startApp({
      env: { KINFOLIO_TEST_SAVE_CHOICE: path.join(folder, "choice") },
      seedHome: async (home) => {
        const applications = path.join(home, ".local/share/applications");
        await fs.mkdir(applications, { recursive: true });
        await fs.writeFile(
          path.join(applications, "kinfolio-test-folder.desktop"),
          `[Desktop Entry]\nType=Application\nName=Folder opener\nExec=${opener} %u\nMimeType=inode/directory;\nNoDisplay=true\n`,
        );
        await fs.mkdir(path.join(home, ".config"), { recursive: true });
        await fs.writeFile(path.join(home, ".config/mimeapps.list"), "[Default Applications]\ninode/directory=kinfolio-test-folder.desktop\n");
      },
    });
  });
  after(async () => {
    await app?.close();
    await fs.rm(folder, { recursive: true, force: true });
  });

  test("the saved file's folder is opened", async () => {
    const driver = app.driver;
    await setUpPassword(driver, "family-pass");
    await openPage(driver, "设置");
    const encrypt = await driver.findElement(By.xpath('//label[normalize-space(.)="加密备份"]/input'));
    if (await encrypt.isSelected()) await encrypt.click();
    await clickButton(driver, "导出数据备份");
    const button = await driver.wait(until.elementLocated(By.xpath('//button[normalize-space(.)="打开文件夹"]')), uiTimeoutMs);
    await button.click();
    const asked = await waitFor(async () => (await fs.readFile(opened, "utf8").catch(() => "")) || undefined, {
      timeoutMs: uiTimeoutMs,
      what: "the folder to be opened",
    });
    // GLib hands a local folder to the handler as its path.
    assert.equal(asked, `${path.join(folder, "usb")}\n`);
    assert.equal((await driver.findElements(By.css("[role=alert]"))).length, 0);
  });
});

// The screens these steps changed, in both themes at a large window and at
// the smallest one (<theme>-<width>-*.png): the sidebar's 锁定 and the
// settings page after a save with 打开文件夹, the wipe card, the lock
// screen after 锁定, the same-name question and the report's toolbar after
// a saved PDF. Every button must stay inside the window.
for (const theme of ["light", "dark"]) {
  describe(`saved files and locking now, ${theme} theme`, () => {
    let folder;
    let app;
    let driver;
    before(async () => {
      folder = await fs.mkdtemp(path.join(os.tmpdir(), "kinfolio-save-"));
      await fs.writeFile(path.join(folder, "choice"), `${folder}/`);
      app = await startApp({
        env: { KINFOLIO_TEST_SAVE_CHOICE: path.join(folder, "choice"), ...(theme === "dark" ? { GTK_THEME: "Adwaita:dark" } : {}) },
      });
      driver = app.driver;
    });
    after(async () => {
      await app?.close();
      await fs.rm(folder, { recursive: true, force: true });
    });

    // Fails when a visible button is outside the window.
    async function buttonsInView(what) {
      const outside = await driver.executeScript(`
        return [...document.querySelectorAll("button")]
          .filter((b) => b.offsetParent !== null)
          .filter((b) => { const r = b.getBoundingClientRect(); return r.left < 0 || r.right > innerWidth; })
          .map((b) => b.textContent);`);
      assert.deepEqual(outside, [], `${what}: buttons outside the window`);
    }

    test("the changed screens fit at 1280×800 and 800×560", async () => {
      await setUpPassword(driver, "family-pass");
      await seed(driver, {
        members: [memberRecord({ id: "m-wang", name: "王芳", is_default: true })],
        vitals: [0, 3, 6].map((days) =>
          vitalRecord({ id: `v-${days}`, member_id: "m-wang", date: localDate(days), systolic: 126 + days, diastolic: 80 }),
        ),
      });
      for (const [width, height] of [
        [1280, 800],
        [800, 560],
      ]) {
        const name = (step) => `${theme}-${width}-${step}`;
        await driver.manage().window().setRect({ width, height });

        await openPage(driver, "设置");
        const encrypt = await driver.findElement(By.xpath('//label[normalize-space(.)="加密备份"]/input'));
        if (await encrypt.isSelected()) await encrypt.click();
        await clickButton(driver, "导出数据备份");
        await waitFor(async () => (await driver.findElements(By.xpath('//button[normalize-space(.)="打开文件夹"]'))).length === 1, {
          timeoutMs: uiTimeoutMs,
          what: "打开文件夹",
        });
        const lock = await driver.findElement(By.xpath('//nav//button[starts-with(normalize-space(.), "锁定")]'));
        const box = await lock.getRect();
        assert.ok(box.y + box.height <= height, `锁定 inside the window: ${JSON.stringify(box)}`);
        await buttonsInView("settings");
        await driver.executeScript(
          'arguments[0].scrollIntoView({ block: "center" });',
          await driver.findElement(By.xpath('//button[normalize-space(.)="打开文件夹"]')),
        );
        await screenshot(driver, name("settings-saved"));
        await driver.executeScript('document.querySelector("[aria-label=清除数据]").scrollIntoView({ block: "end" });');
        await screenshot(driver, name("settings-wipe-card"));

        await openPage(driver, "体征记录");
        const csv = await driver.wait(until.elementLocated(By.xpath('//button[starts-with(normalize-space(.), "导出 CSV")]')), uiTimeoutMs);
        await csv.click();
        const csvFolder = await driver.wait(until.elementLocated(By.xpath('//button[normalize-space(.)="打开文件夹"]')), uiTimeoutMs);
        await driver.executeScript('arguments[0].scrollIntoView({ block: "center" });', csvFolder);
        await buttonsInView("the measurements after a CSV export");
        await screenshot(driver, name("vitals-csv-saved"));

        await openPage(driver, "家庭成员");
        await clickButton(driver, "添加成员");
        const editor = await dialog(driver, "添加成员");
        await editor.findElement(By.css('input[placeholder="姓名"]')).sendKeys("王芳");
        await clickButton(driver, "保存", editor);
        const ask = await driver.wait(until.elementLocated(By.css('[role=alertdialog][aria-label="同名成员"]')), uiTimeoutMs);
        assert.match(await ask.getText(), /已有同名成员“王芳”，仍要添加？/);
        await buttonsInView("the same-name question");
        await screenshot(driver, name("members-same-name"));
        await clickButton(driver, "取消", ask);
        await clickButton(driver, "取消", editor);

        await clickButton(driver, "生成就诊摘要");
        const report = await dialog(driver, "就诊摘要");
        await driver.wait(until.elementLocated(By.xpath('//h1[normalize-space(.)="就诊摘要 · 王芳"]')), uiTimeoutMs);
        await clickButton(driver, "保存为 PDF");
        await waitFor(async () => (await report.findElements(By.xpath('.//button[normalize-space(.)="打开文件夹"]'))).length === 1, {
          timeoutMs: uiTimeoutMs,
          what: "打开文件夹 in the report",
        });
        await buttonsInView("the report's toolbar");
        await screenshot(driver, name("report-saved"));
        await clickButton(driver, "返回", report);

        await clickButton(driver, "锁定");
        await driver.wait(until.elementLocated(By.xpath('//span[text()="输入密码解锁"]')), uiTimeoutMs);
        await screenshot(driver, name("lock-locked-now"));
        await (await driver.switchTo().activeElement()).sendKeys("family-pass", Key.ENTER);
        await driver.wait(until.elementLocated(By.xpath('//h2[text()="家庭成员"]')), uiTimeoutMs);
      }
      await expectNoToast(driver);
    });
  });
}
