// Getting data back in the real window: backups exported from Settings
// (plain and encrypted) are chosen in the page's file input, previewed and
// restored by merge and by replace; a wipe leaves a safety copy that Settings
// lists and restores. The file is handed to the input the way WebDriver
// hands files to a page (element send keys with the path), which fills the
// same FileList the GTK chooser would.
// One app (fresh HOME) serves the first part; each step starts where the last ended.
import assert from "node:assert/strict";
import fs from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";

import { invoke, screenshot } from "../lib/page.js";
import { waitFor } from "../lib/processes.js";
import { localDate, medicalRecord, memberRecord, seed, vitalRecord } from "../lib/records.js";
import { startApp, waitForPage } from "../lib/session.js";
import {
  choose,
  clickButton,
  dialog,
  dialogClosed,
  expectNoToast,
  lockScreenHeading,
  openPage,
  question,
  setUpPassword,
  shown,
  uiTimeoutMs,
  waitForRows,
} from "../lib/ui.js";

const password = "family-pass";
const backupPassword = "备份-pass-2026";

const wangFang = memberRecord({ id: "7b0c5a4e-2f61-4c1e-9d3a-52f0c8e1a001", name: "王芳", gender: "female", is_default: true });
const family = {
  members: [wangFang],
  vitals: [
    vitalRecord({ id: "v-1", member_id: wangFang.id, date: localDate(30), systolic: 128, diastolic: 82 }),
    vitalRecord({ id: "v-2", member_id: wangFang.id, date: localDate(10), systolic: 131, diastolic: 84 }),
    vitalRecord({ id: "v-3", member_id: wangFang.id, date: localDate(1), systolic: 126, diastolic: 80 }),
  ],
  records: [
    medicalRecord({ id: "r-1", member_id: wangFang.id, record_type: "checkup", title: "年度体检", date: localDate(60) }),
    medicalRecord({ id: "r-2", member_id: wangFang.id, record_type: "allergy", title: "青霉素过敏", date: localDate(5) }),
  ],
};

// The names of the family as the core holds it, sorted.
async function memberNames(driver) {
  const answer = await invoke(driver, "get_all_members");
  assert.equal(answer.ok, true, JSON.stringify(answer));
  return answer.value.map((m) => m.name).sort();
}

// Starts listening for the shell's download outcomes (window event kinfolio-download).
async function listenForDownloads(driver) {
  await driver.executeScript(`
    window.savedDownloads = [];
    window.addEventListener("kinfolio-download", (e) => window.savedDownloads.push(e.detail));`);
}

// The path of the `index`th download saved since listenForDownloads, once it has been saved.
async function savedDownload(driver, index) {
  const saved = await waitFor(() => driver.executeScript(`return window.savedDownloads[${index}];`), {
    timeoutMs: uiTimeoutMs,
    what: `download ${index} to finish`,
  });
  assert.equal(saved.ok, true, JSON.stringify(saved));
  return saved.path;
}

// Hands `file` to the page's backup file input and returns the restore dialog it opens.
async function chooseBackupFile(driver, file, title = "从备份恢复") {
  const input = await driver.findElement(By.css('input[type="file"]'));
  // WebKitWebDriver hands files only to an input inside the window's view.
  await driver.executeScript('arguments[0].scrollIntoView({ block: "center" });', input);
  await input.sendKeys(file);
  return dialog(driver, title);
}

// The texts of the preview's member rows, white space between the row's parts taken out.
async function previewRows(restore) {
  const list = await restore.findElement(By.css('ul[aria-label="备份中的成员"]'));
  return Promise.all((await list.findElements(By.css("li"))).map(async (row) => (await row.getText()).replace(/\s*\n\s*/g, "")));
}

// 王芳's row in the preview of the family's backup.
const wangFangPreview = `王芳体征 3 条 · 档案 2 条 · ${localDate(60)} 至 ${localDate(1)}`;

// Waits for the card's result line after a restore and returns it.
async function resultLine(driver) {
  return waitFor(
    async () => {
      for (const line of await driver.findElements(By.css("section [role=status]"))) {
        const text = await line.getText();
        if (text.startsWith("已恢复")) return text;
      }
      return undefined;
    },
    { timeoutMs: uiTimeoutMs, what: "the restore's result line" },
  );
}

// The password field that has the focus, once one has it (a field the dialog shows takes it a frame later).
function focusedPasswordField(driver) {
  return waitFor(
    async () => {
      const active = await driver.switchTo().activeElement();
      return (await active.getAttribute("type")) === "password" ? active : undefined;
    },
    { timeoutMs: uiTimeoutMs, what: "a password field to take the focus" },
  );
}

// Chooses 替换 in the restore dialog, scrolled into the dialog's view first.
async function chooseReplace(driver, restore) {
  const label = await restore.findElement(By.xpath('.//label[span[text()="替换"]]'));
  await driver.executeScript('arguments[0].scrollIntoView({ block: "nearest" });', label);
  await label.click();
}

// The texts of the safety copies listed in Settings.
async function safetyCopyRows(driver) {
  const lists = await driver.findElements(By.css('ul[aria-label="安全副本"]'));
  if (lists.length === 0) return [];
  return Promise.all((await lists[0].findElements(By.css("li"))).map((row) => row.getText()));
}

describe("restoring backups and safety copies", () => {
  let app;
  let driver;
  let plainFile;
  let encryptedFile;
  let exportedBefore;
  before(async () => {
    app = await startApp();
    driver = app.driver;
  });
  after(() => app?.close());

  test("the backup is exported plain (加密备份 unticked) and encrypted (the default, with a backup password)", async () => {
    await setUpPassword(driver, password);
    await seed(driver, family);
    await openPage(driver, "设置");
    await listenForDownloads(driver);

    const encrypt = await driver.findElement(By.xpath('//label[normalize-space(.)="加密备份"]/input'));
    assert.equal(await encrypt.isSelected(), true);
    await encrypt.click();
    await clickButton(driver, "导出数据备份");
    plainFile = await savedDownload(driver, 0);
    assert.match(plainFile, /\/health_backup_\d{4}-\d{2}-\d{2}\.json$/);
    const plainText = await fs.readFile(plainFile, "utf8");
    exportedBefore = (await invoke(driver, "export_data")).value;
    assert.equal(plainText, exportedBefore);
    assert.equal(JSON.parse(plainText).format_version, 5);

    await encrypt.click();
    await clickButton(driver, "导出数据备份");
    const ask = await dialog(driver, "加密备份");
    const fields = await ask.findElements(By.css('input[type="password"]'));
    await fields[0].sendKeys(backupPassword);
    await fields[1].sendKeys(backupPassword.slice(0, -1));
    await clickButton(driver, "导出", ask);
    await shown(driver, "两次密码不一致", "p");
    await fields[1].sendKeys(backupPassword.slice(-1), Key.ENTER);
    await dialogClosed(driver);
    encryptedFile = await savedDownload(driver, 1);
    assert.match(encryptedFile, /\/health_backup_\d{4}-\d{2}-\d{2}_encrypted\.json$/);
    const envelope = JSON.parse(await fs.readFile(encryptedFile, "utf8"));
    assert.equal(envelope.format, "kinfolio-encrypted-backup");
    assert.equal(JSON.stringify(envelope).includes("王芳"), false);
    await shown(driver, `已保存到 ${encryptedFile}`, "p");
    await expectNoToast(driver);
  });

  test("a plain backup chosen in the file input is previewed and merged back: what was deleted returns, what is new stays", async () => {
    // The family changes after the backup: 王芳 is deleted (with her entries), 张三 is added.
    assert.equal((await invoke(driver, "delete_member", { id: wangFang.id })).ok, true);
    await seed(driver, { members: [memberRecord({ id: "m-zhang", name: "张三", is_default: true })] });
    await openPage(driver, "家庭成员");
    await waitForRows(driver, (rows) => rows.length === 1 && rows[0].includes("张三"), "张三 alone");
    await openPage(driver, "设置");

    const restore = await chooseBackupFile(driver, plainFile);
    await shown(driver, "恢复方式", "legend");
    const text = await restore.getText();
    assert.match(text, /格式版本 5 · 1 位成员、3 条体征、2 条档案/);
    assert.deepEqual(await previewRows(restore), [wangFangPreview]);
    assert.equal(await memberNames(driver).then((names) => names.join()), "张三");
    await screenshot(driver, "restore-preview");

    await clickButton(driver, "合并恢复", restore);
    await dialogClosed(driver);
    const line = await resultLine(driver);
    assert.match(line, /^已恢复（合并）。成员：新增 1；体征：新增 3；档案：新增 2。/);
    assert.deepEqual(await memberNames(driver), ["张三", "王芳"]);

    // The page shows the data back.
    await openPage(driver, "家庭成员");
    await waitForRows(driver, (rows) => rows.length === 2 && rows.some((row) => row.includes("王芳")), "王芳 back");
    await openPage(driver, "健康档案");
    await expectNoToast(driver);
  });

  test("an encrypted backup asks for its password, refuses a wrong one, and replace (with the master password) leaves exactly the backup", async () => {
    // Rows the backup does not hold: 张三's (he is not in it either) and a new one of 王芳's.
    await seed(driver, {
      vitals: [
        vitalRecord({ id: "v-zhang-1", member_id: "m-zhang", date: localDate(3), systolic: 142, diastolic: 91 }),
        vitalRecord({ id: "v-zhang-2", member_id: "m-zhang", date: localDate(2), systolic: 139, diastolic: 88 }),
        vitalRecord({ id: "v-wang-new", member_id: wangFang.id, date: localDate(0), systolic: 124, diastolic: 79 }),
      ],
      records: [medicalRecord({ id: "r-zhang", member_id: "m-zhang", record_type: "checkup", title: "血常规", date: localDate(7) })],
    });
    await openPage(driver, "设置");
    const restore = await chooseBackupFile(driver, encryptedFile);
    await shown(driver, "此备份已加密。请输入导出时设置的备份密码。", "p");
    await (await focusedPasswordField(driver)).sendKeys("not the password", Key.ENTER);
    await shown(driver, "备份密码错误或文件已被改动", "p");
    const field = await focusedPasswordField(driver);
    await driver.executeScript("arguments[0].select();", field);
    await field.sendKeys(backupPassword, Key.ENTER);
    await shown(driver, "恢复方式", "legend");
    assert.match(await restore.getText(), /格式版本 5 · 已加密 · 1 位成员/);
    // Everything in the file is here already after the merge.
    assert.match(await restore.getText(), /其中 6 项（成员、体征或档案）本机已有/);

    assert.equal((await restore.findElements(By.css('ul[aria-label="替换将删除的本机数据"]'))).length, 0);
    await chooseReplace(driver, restore);
    // Replace names what it deletes here, member by member in the members list's order (张三 is the default).
    const losses = await restore.findElement(By.css('ul[aria-label="替换将删除的本机数据"]'));
    assert.deepEqual(await Promise.all((await losses.findElements(By.css("li"))).map((row) => row.getText())), [
      "张三（备份中没有此成员，成员也将被删除）：本机 2 条体征记录、1 条健康档案将被删除",
      "王芳：本机 1 条体征记录将被删除",
    ]);
    const master = await focusedPasswordField(driver);
    await master.sendKeys("wrong", Key.ENTER);
    await shown(driver, "主密码错误，未做任何改动。", "p");
    assert.deepEqual(await memberNames(driver), ["张三", "王芳"]);
    await screenshot(driver, "restore-replace-wrong-password");
    await driver.executeScript("arguments[0].select();", master);
    await master.sendKeys(password);
    await clickButton(driver, "替换恢复", restore);
    await dialogClosed(driver);
    const line = await resultLine(driver);
    // The restore removed what the preview named.
    assert.match(line, /^已恢复（替换）。成员：更新 1、删除 1；体征：更新 3、删除 3；档案：更新 2、删除 1。/);
    assert.deepEqual(await memberNames(driver), ["王芳"]);
    const exported = (await invoke(driver, "export_data")).value;
    assert.equal(exported, exportedBefore);
  });

  test("each restore left a safety copy, listed newest first and named in the result line", async () => {
    assert.match(await resultLine(driver), /恢复前的数据已存为安全副本“kinfolio-[^”]+\.db”。$/);
    const rows = await waitFor(async () => ((await safetyCopyRows(driver)).length === 2 ? safetyCopyRows(driver) : undefined), {
      timeoutMs: uiTimeoutMs,
      what: "two safety copies",
    });
    assert.ok(rows.every((row) => /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\s*恢复备份前 · \d+\.\d (KB|MB)\s*恢复…$/.test(row)), rows.join(" | "));
    assert.ok(rows[0] >= rows[1], "newest first");
    await screenshot(driver, "settings-safety-copies");
  });

  test("a backup cut short, a PDF and a picture chosen by mistake are said in plain words, the detail smaller", async () => {
    const cut = path.join(app.home, "health_backup_cut.json");
    await fs.writeFile(cut, exportedBefore.slice(0, Math.floor(exportedBefore.length / 2)));
    const pdf = path.join(app.home, "体检报告.pdf");
    await fs.writeFile(pdf, "%PDF-1.7\n%\u00e2\u00e3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n");
    const png = path.join(app.home, "化验单.png");
    await fs.writeFile(png, Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]));
    for (const [file, plain, detail] of [
      [cut, "备份文件有误: 文件不完整，可能未复制完。", /^详细信息：不是有效的 JSON（第 \d+ 行第 \d+ 列）$/],
      [pdf, "备份文件有误: 所选文件是 PDF 文档，不是 Mendora 的备份。", /^详细信息：文件格式：PDF；不是有效的 JSON（第 1 行第 1 列）$/],
      [png, "备份文件有误: 所选文件是图片，不是 Mendora 的备份。", /^详细信息：文件格式：PNG；不是有效的 JSON（第 1 行第 1 列）$/],
    ]) {
      const refused = await chooseBackupFile(driver, file);
      const alert = await waitFor(async () => (await refused.findElements(By.css("[role=alert] p")))[0], {
        timeoutMs: uiTimeoutMs,
        what: `the refusal of ${path.basename(file)}`,
      });
      const parts = await refused.findElements(By.css("[role=alert] p"));
      assert.equal(await alert.getText(), plain);
      assert.match(await parts[1].getText(), detail);
      const [plainSize, detailSize] = await Promise.all(parts.map((p) => p.getCssValue("font-size")));
      assert.ok(parseFloat(plainSize) > parseFloat(detailSize), `${plainSize} > ${detailSize}`);
      if (file === pdf) await screenshot(driver, "restore-wrong-file");
      await clickButton(driver, "关闭", refused);
      await dialogClosed(driver);
    }
  });

  test("the wipe leaves a safety copy; after a new setup Settings lists it and 恢复… brings the family back", async () => {
    // Starts from Settings whatever the steps before left open.
    for (const open of await driver.findElements(By.css("[role=dialog]"))) {
      await (await open.findElement(By.xpath('.//button[normalize-space(text())="取消" or normalize-space(text())="关闭"]'))).click();
    }
    await dialogClosed(driver);
    await openPage(driver, "设置");
    const beforeWipe = (await invoke(driver, "export_data")).value;
    const copiesBefore = (await safetyCopyRows(driver)).length;
    await clickButton(driver, "清除所有数据");
    await question(driver, "清除所有数据");
    await (await driver.switchTo().activeElement()).sendKeys(password, Key.ENTER);
    await waitForPage(driver);
    await waitFor(async () => (await lockScreenHeading(driver)) === "设置主密码", {
      timeoutMs: uiTimeoutMs,
      what: "setup mode after the wipe",
    });
    const newPassword = "new-family-pass";
    await setUpPassword(driver, newPassword);
    assert.deepEqual(await memberNames(driver), []);

    await openPage(driver, "设置");
    const rows = await waitFor(
      async () => ((await safetyCopyRows(driver)).length === copiesBefore + 1 ? safetyCopyRows(driver) : undefined),
      { timeoutMs: uiTimeoutMs, what: "the wipe's safety copy" },
    );
    assert.match(rows[0], /\d\s*清除数据前 · /);
    await (await driver.findElement(By.xpath('//ul[@aria-label="安全副本"]/li[1]//button'))).click();
    const restore = await dialog(driver, "从安全副本恢复");
    await shown(driver, "恢复方式", "legend");
    assert.ok((await previewRows(restore)).includes(wangFangPreview));
    await screenshot(driver, "restore-safety-copy-preview");
    await chooseReplace(driver, restore);
    await (await focusedPasswordField(driver)).sendKeys(newPassword, Key.ENTER);
    await dialogClosed(driver);
    assert.match(await resultLine(driver), /^已恢复（替换）。成员：新增 \d；体征：新增 3；档案：新增 2。/);
    assert.equal((await invoke(driver, "export_data")).value, beforeWipe);
    await openPage(driver, "体征记录");
    await choose(await driver.findElement(By.css('select[aria-label="成员"]')), "王芳");
    await waitForRows(driver, (rows) => rows.length === 3, "王芳's three measurements");
    await expectNoToast(driver);
  });
});

// The backup dialogs in both themes at a large window and at the smallest
// one: each is screenshotted (<theme>-<width>-restore-*.png) and its buttons
// must stay in view, the rest of the dialog scrolling under its title.
for (const theme of ["light", "dark"]) {
  describe(`backup dialogs, ${theme} theme`, () => {
    let app;
    let driver;
    before(async () => {
      app = await startApp(theme === "dark" ? { env: { GTK_THEME: "Adwaita:dark" } } : {});
      driver = app.driver;
    });
    after(() => app?.close());

    // Fails when a button of the open dialog is outside the window.
    async function buttonsInView(what) {
      const outside = await driver.executeScript(`
        const dialog = document.querySelector("[role=dialog]");
        return [...dialog.querySelectorAll("button")]
          .filter((b) => { const r = b.getBoundingClientRect(); return r.top < 0 || r.bottom > innerHeight || r.left < 0 || r.right > innerWidth; })
          .map((b) => b.textContent);`);
      assert.deepEqual(outside, [], `${what}: buttons outside the window`);
    }

    test("the export, password, preview and replace steps fit at 1280×800 and 800×560", async () => {
      await setUpPassword(driver, password);
      const relatives = ["李国强", "李小明", "张秀英", "李建华", "王小红"].map((name, index) =>
        memberRecord({ id: `m-${index}`, name, is_default: index === 0 }),
      );
      await seed(driver, { ...family, members: [...family.members, ...relatives] });
      const exported = await invoke(driver, "export_encrypted_backup", { password: backupPassword });
      assert.equal(exported.ok, true, JSON.stringify(exported));
      const file = path.join(app.home, "family_encrypted.json");
      await fs.writeFile(file, exported.value);
      const pdf = path.join(app.home, "体检报告.pdf");
      await fs.writeFile(pdf, "%PDF-1.7\n1 0 obj\n<< /Type /Catalog >>\nendobj\n");
      // Here after the backup: a grandfather with a year of readings, whom a replace would delete.
      await seed(driver, {
        members: [memberRecord({ id: "m-grandpa", name: "张爷爷" })],
        vitals: Array.from({ length: 12 }, (_, index) =>
          vitalRecord({ id: `v-grandpa-${index}`, member_id: "m-grandpa", date: localDate(index * 30), systolic: 140 + index, diastolic: 88 }),
        ),
      });

      for (const [width, height] of [
        [1280, 800],
        [800, 560],
      ]) {
        const name = (step) => `${theme}-${width}-restore-${step}`;
        await driver.manage().window().setRect({ width, height });
        await openPage(driver, "总览");
        await openPage(driver, "设置");
        await clickButton(driver, "导出数据备份");
        const ask = await dialog(driver, "加密备份");
        await clickButton(driver, "导出", ask);
        await shown(driver, "密码至少4位", "p");
        await buttonsInView("the export dialog");
        await screenshot(driver, name("export"));
        await clickButton(driver, "取消", ask);
        await dialogClosed(driver);

        const restore = await chooseBackupFile(driver, file);
        await (await focusedPasswordField(driver)).sendKeys(backupPassword, Key.ENTER);
        await shown(driver, "恢复方式", "legend");
        assert.equal((await previewRows(restore)).length, 6);
        await buttonsInView("the preview");
        await screenshot(driver, name("preview"));
        await chooseReplace(driver, restore);
        await (await focusedPasswordField(driver)).sendKeys("wrong", Key.ENTER);
        const refusal = await shown(driver, "主密码错误，未做任何改动。", "p");
        // The refusal under the field is scrolled into the dialog's view.
        await waitFor(
          () =>
            driver.executeScript(
              `const r = arguments[0].getBoundingClientRect();
               const box = arguments[0].closest("[aria-busy]").getBoundingClientRect();
               return r.top >= box.top && r.bottom <= box.bottom;`,
              refusal,
            ),
          { timeoutMs: uiTimeoutMs, what: "the refusal to be in view" },
        );
        await buttonsInView("the replace step");
        await screenshot(driver, name("replace"));
        await driver.executeScript(
          'arguments[0].scrollIntoView({ block: "nearest" });',
          await restore.findElement(By.css('ul[aria-label="替换将删除的本机数据"]')),
        );
        await screenshot(driver, name("replace-losses"));
        await clickButton(driver, "取消", restore);
        await dialogClosed(driver);

        const refused = await chooseBackupFile(driver, pdf);
        await shown(driver, "备份文件有误: 所选文件是 PDF 文档，不是 Mendora 的备份。", "p");
        await buttonsInView("the refusal");
        await screenshot(driver, name("wrong-file"));
        await clickButton(driver, "关闭", refused);
        await dialogClosed(driver);
      }
      await expectNoToast(driver);
    });
  });
}
