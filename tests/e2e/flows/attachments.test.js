// A report attached in the real window: a PDF chosen in a record's (and a
// lab panel's) file input (handed over the way WebDriver hands files to a
// page, which fills the same FileList the GTK chooser would) is stored by
// the core, its first page shows as the preview, and the viewer shows it
// page by page with zoom; Settings says the space it takes. In both themes, at the
// window's smallest size (800×560) and a common one (1280×800).
import assert from "node:assert/strict";
import fs from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By, until } from "selenium-webdriver";

import { darkShare, loadedImage } from "../lib/images.js";
import { invoke, screenshot } from "../lib/page.js";
import { samplePdf } from "../lib/pdf.js";
import { localDate, medicalRecord, memberRecord, seed } from "../lib/records.js";
import { startApp } from "../lib/session.js";
import { clickButton, clickNamed, dialog, openPage, setUpPassword, shown, uiTimeoutMs } from "../lib/ui.js";
import { waitFor } from "../lib/processes.js";

const zhao = memberRecord({ id: "m-zhao", name: "赵建国", is_default: true });
const checkup = medicalRecord({
  id: "r-checkup",
  member_id: zhao.id,
  record_type: "checkup",
  title: "年度体检",
  date: localDate(20),
  hospital: "市第一人民医院",
});

// When the only deleted item was deleted, as the 最近删除 card says it ("2027-01-02 08:15").
async function deletedWhen(driver) {
  const [item] = (await invoke(driver, "list_deleted_items")).value;
  const when = new Date(item.deleted_at);
  const pad = (n) => String(n).padStart(2, "0");
  return `${when.getFullYear()}-${pad(when.getMonth() + 1)}-${pad(when.getDate())} ${pad(when.getHours())}:${pad(when.getMinutes())}`;
}

function flow(theme, env) {
  describe(`${theme} theme`, () => {
    let app;
    let driver;
    let pdfFile;
    before(async () => {
      app = await startApp({ env });
      driver = app.driver;
      await setUpPassword(driver, "family-pass");
      await seed(driver, { members: [zhao], records: [checkup] });
      pdfFile = path.join(app.home, "体检报告.pdf");
      await fs.writeFile(pdfFile, samplePdf(2));
    });
    after(() => app?.close());

    test("a PDF chosen for a record is stored, its first page shows as the preview and in the viewer, page by page", async () => {
      await driver.manage().window().setRect({ width: 1280, height: 800 });
      await openPage(driver, "健康档案");
      await clickNamed(driver, "展开“年度体检”");
      const section = await driver.wait(until.elementLocated(By.css('section[aria-label="“年度体检”的附件"]')), uiTimeoutMs);
      const input = await section.findElement(By.css('input[type="file"]'));
      await driver.executeScript('arguments[0].style.display = "block"; arguments[0].scrollIntoView({ block: "center" });', input);
      await input.sendKeys(pdfFile);
      await driver.executeScript('arguments[0].style.display = "";', input);  // hidden again, as the page has it
      await shown(driver, "附件（1）", "span");

      // Stored whole, with the record's list naming it.
      const [record] = (await invoke(driver, "get_records", { memberId: zhao.id, recordType: "" })).value;
      const ids = JSON.parse(record.attachments);
      assert.equal(ids.length, 1);
      const stored = await invoke(driver, "get_attachment", { id: ids[0] });
      assert.equal(stored.ok, true, JSON.stringify(stored));
      assert.equal(stored.value.file_name, "体检报告.pdf");
      assert.equal(stored.value.mime_type, "application/pdf");
      assert.equal(Buffer.from(stored.value.data, "base64").equals(await fs.readFile(pdfFile)), true);

      // The preview is the first page: dark on its left half, white at the right middle.
      const preview = await loadedImage(driver, section, 'img[alt="“体检报告.pdf”的预览"]');
      assert.ok((await darkShare(driver, preview, { x: 0.1, y: 0.3, w: 0.3, h: 0.4 })) > 0.95);
      assert.ok((await darkShare(driver, preview, { x: 0.55, y: 0.4, w: 0.4, h: 0.2 })) < 0.05);
      await screenshot(driver, `attachments-${theme}-1280-record`);

      await clickNamed(driver, "查看“体检报告.pdf”");
      const viewer = await dialog(driver, "查看附件“体检报告.pdf”");
      await shown(driver, "第 1 / 2 页", "span");
      const first = await loadedImage(driver, viewer, 'img[alt="第 1 页"]');
      assert.ok((await darkShare(driver, first, { x: 0.1, y: 0.3, w: 0.3, h: 0.4 })) > 0.95);
      assert.equal(await driver.executeScript("return arguments[0].naturalHeight;", first), 1600);
      await screenshot(driver, `attachments-${theme}-1280-viewer`);

      await clickNamed(driver, "下一页", viewer);
      await shown(driver, "第 2 / 2 页", "span");
      const second = await loadedImage(driver, viewer, 'img[alt="第 2 页"]');
      // The page number stands in the top right: "2" draws more ink there than "1".
      assert.ok((await darkShare(driver, second, { x: 0.55, y: 0.1, w: 0.35, h: 0.1 })) > 0.02);

      await clickNamed(driver, "放大", viewer);
      await clickNamed(driver, "放大", viewer);
      const zoomed = await viewer.findElement(By.css('img[alt="第 2 页"]'));
      const widths = await driver.executeScript(
        "return [arguments[0].getBoundingClientRect().width, arguments[0].parentElement.clientWidth];",
        zoomed,
      );
      assert.ok(widths[0] > widths[1] * 1.5, JSON.stringify(widths));
      await screenshot(driver, `attachments-${theme}-1280-viewer-zoomed`);
      await clickButton(driver, "关闭", viewer);
    });

    test("at 800×560 the record's files and the viewer fit; Settings says the space files take", async () => {
      await driver.manage().window().setRect({ width: 800, height: 560 });
      const section = await driver.findElement(By.css('section[aria-label="“年度体检”的附件"]'));
      await driver.executeScript('arguments[0].scrollIntoView({ block: "center" });', section);
      await screenshot(driver, `attachments-${theme}-800-record`);
      await clickNamed(driver, "查看“体检报告.pdf”");
      const viewer = await dialog(driver, "查看附件“体检报告.pdf”");
      await loadedImage(driver, viewer, 'img[alt="第 1 页"]');
      const rect = await driver.executeScript("const r = arguments[0].getBoundingClientRect(); return [r.bottom, window.innerHeight];", viewer);
      assert.ok(rect[0] <= rect[1], JSON.stringify(rect));
      await screenshot(driver, `attachments-${theme}-800-viewer`);
      await clickButton(driver, "关闭", viewer);

      await openPage(driver, "设置");
      const size = (await fs.stat(pdfFile)).size;
      await shown(driver, `附件占用空间：1 个文件，共 ${size < 1024 ? `${size} 字节` : `${Math.round(size / 1024)} KB`}`, "p");
    });

    test("a PDF chosen for a lab panel is stored with it, its first page shows as the preview and in the viewer", async () => {
      const panel = {
        id: "p-lipids",
        member_id: zhao.id,
        date: localDate(10),
        title: "血脂四项",
        hospital: "市第一人民医院",
        record_id: "",
        results: [{ test: "tc", value: "5.8", unit: "mmol/L", range_text: "3.1-5.2", flag: "high" }],
        created_at: "2025-01-01T08:00:00.000Z",
        updated_at: "2025-01-01T08:00:00.000Z",
      };
      const created = await invoke(driver, "create_lab_panel", { panel });
      assert.equal(created.ok, true, JSON.stringify(created));
      await driver.manage().window().setRect({ width: 1280, height: 800 });
      await openPage(driver, "化验");
      await clickNamed(driver, `展开“血脂四项”（${panel.date}）`);
      const section = await driver.wait(until.elementLocated(By.css('section[aria-label="“血脂四项”的附件"]')), uiTimeoutMs);
      const input = await section.findElement(By.css('input[type="file"]'));
      await driver.executeScript('arguments[0].style.display = "block"; arguments[0].scrollIntoView({ block: "center" });', input);
      await input.sendKeys(pdfFile);
      await driver.executeScript('arguments[0].style.display = "";', input);
      await shown(driver, "附件（1）", "span");

      // Stored whole with the panel, which lists it; the record keeps only its own file.
      const [stored] = (await invoke(driver, "get_lab_panels", { memberId: zhao.id })).value;
      const ids = JSON.parse(stored.attachments);
      assert.equal(ids.length, 1);
      const file = await invoke(driver, "get_attachment", { id: ids[0] });
      assert.equal(file.value.file_name, "体检报告.pdf");
      assert.equal(Buffer.from(file.value.data, "base64").equals(await fs.readFile(pdfFile)), true);
      const listed = (await invoke(driver, "list_attachments", { labPanelId: panel.id })).value;
      assert.deepEqual(listed.map((f) => [f.owner_kind, f.owner_id]), [["lab_panel", panel.id]]);
      const [record] = (await invoke(driver, "get_records", { memberId: zhao.id, recordType: "" })).value;
      assert.equal(JSON.parse(record.attachments).length, 1);
      assert.notEqual(JSON.parse(record.attachments)[0], ids[0]);

      const preview = await loadedImage(driver, section, 'img[alt="“体检报告.pdf”的预览"]');
      assert.ok((await darkShare(driver, preview, { x: 0.1, y: 0.3, w: 0.3, h: 0.4 })) > 0.95);
      assert.ok((await darkShare(driver, preview, { x: 0.55, y: 0.4, w: 0.4, h: 0.2 })) < 0.05);
      await driver.executeScript('arguments[0].scrollIntoView({ block: "center" });', section);
      await screenshot(driver, `attachments-${theme}-1280-panel`);

      await clickNamed(driver, "查看“体检报告.pdf”", section);
      let viewer = await dialog(driver, "查看附件“体检报告.pdf”");
      await shown(driver, "第 1 / 2 页", "span");
      const first = await loadedImage(driver, viewer, 'img[alt="第 1 页"]');
      assert.ok((await darkShare(driver, first, { x: 0.1, y: 0.3, w: 0.3, h: 0.4 })) > 0.95);
      await screenshot(driver, `attachments-${theme}-1280-panel-viewer`);
      await clickButton(driver, "关闭", viewer);

      await driver.manage().window().setRect({ width: 800, height: 560 });
      await driver.executeScript('arguments[0].scrollIntoView({ block: "center" });', section);
      await screenshot(driver, `attachments-${theme}-800-panel`);
      await clickNamed(driver, "查看“体检报告.pdf”", section);
      viewer = await dialog(driver, "查看附件“体检报告.pdf”");
      await loadedImage(driver, viewer, 'img[alt="第 1 页"]');
      const rect = await driver.executeScript("const r = arguments[0].getBoundingClientRect(); return [r.bottom, window.innerHeight];", viewer);
      assert.ok(rect[0] <= rect[1], JSON.stringify(rect));
      await screenshot(driver, `attachments-${theme}-800-panel-viewer`);
      await clickButton(driver, "关闭", viewer);

      // A deleted panel's file waits in 最近删除: Settings still counts it, and says so.
      const deleted = await invoke(driver, "delete_lab_panel", { id: panel.id });
      assert.equal(deleted.ok, true, JSON.stringify(deleted));
      const size = (await fs.stat(pdfFile)).size;
      const sizeText = (bytes) => (bytes < 1024 ? `${bytes} 字节` : `${Math.round(bytes / 1024)} KB`);
      await openPage(driver, "设置");
      await shown(driver, `附件占用空间：2 个文件，共 ${sizeText(2 * size)}（其中最近删除 1 个，${sizeText(size)}）`, "p");
      // 最近删除 names the panel's file with it.
      const kept = await shown(driver, `赵建国 · 删除于 ${await deletedWhen(driver)} · 还剩 30 天 · 含附件 1 个（${sizeText(size)}）`, "span");
      await driver.executeScript('arguments[0].scrollIntoView({ block: "center" });', kept);
      await screenshot(driver, `attachments-${theme}-800-settings-deleted-panel`);
    });
  });
}

flow("light", {});
flow("dark", { GTK_THEME: "Adwaita:dark" });

// "用其他应用打开" with a stand-in PDF viewer registered as the desktop's
// program for PDFs: it records the path it was given and the modes of the
// file and its folder; the copy is the stored bytes, owner-only, inside a
// private folder of the runtime directory, and gone once the app has exited.
describe("opening a file in another program", () => {
  let app;
  let driver;
  let runtime;
  let seen;
  before(async () => {
    runtime = await fs.mkdtemp(path.join((await import("node:os")).tmpdir(), "kinfolio-runtime-"));
    await fs.chmod(runtime, 0o700);
    seen = path.join(runtime, "..", `${path.basename(runtime)}-seen.txt`);
    app = await startApp({
      env: { XDG_RUNTIME_DIR: runtime },
      seedHome: async (home) => {
        const viewer = path.join(home, "fake-viewer");
        await fs.writeFile(
          viewer,
          `#!/bin/sh\nprintf '%s\\n' "$1" "$(stat -c %a "$1")" "$(stat -c %a "$(dirname "$(dirname "$1")")")" > "${seen}.part"\nmv "${seen}.part" "${seen}"\n`,
          { mode: 0o755 },
        );
        await fs.mkdir(path.join(home, ".local/share/applications"), { recursive: true });
        await fs.writeFile(
          path.join(home, ".local/share/applications/fake-viewer.desktop"),
          `[Desktop Entry]\nType=Application\nName=Fake viewer\nExec=${viewer} %f\nMimeType=application/pdf;\n`,
        );
        await fs.mkdir(path.join(home, ".config"), { recursive: true });
        await fs.writeFile(
          path.join(home, ".config/mimeapps.list"),
          "[Default Applications]\napplication/pdf=fake-viewer.desktop\n",
        );
      },
    });
    driver = app.driver;
    await setUpPassword(driver, "family-pass");
    await seed(driver, { members: [zhao], records: [checkup] });
  });
  after(async () => {
    await app?.close();
    await fs.rm(runtime, { recursive: true, force: true });
    await fs.rm(seen, { force: true });
  });

  test("the copy is the stored file, 0600 in a 0700 folder of the runtime directory, and is removed at exit", async () => {
    const pdf = samplePdf(1);
    const [record] = (await invoke(driver, "get_records", { memberId: zhao.id, recordType: "" })).value;
    const added = await invoke(driver, "add_attachment", {
      recordId: record.id,
      fileName: "化验单.pdf",
      mimeType: "application/pdf",
      data: pdf.toString("base64"),
    });
    assert.equal(added.ok, true, JSON.stringify(added));
    await openPage(driver, "健康档案");
    await clickNamed(driver, "展开“年度体检”");
    await clickNamed(driver, "查看“化验单.pdf”");
    const viewer = await dialog(driver, "查看附件“化验单.pdf”");
    await clickButton(driver, "用其他应用打开", viewer);
    const [copy, fileMode, folderMode] = (
      await waitFor(() => fs.readFile(seen, "utf8").catch(() => undefined), { timeoutMs: uiTimeoutMs, what: "the viewer to run" })
    )
      .trim()
      .split("\n");
    assert.equal(path.basename(copy), "化验单.pdf");
    assert.equal(path.dirname(path.dirname(path.dirname(copy))), runtime);
    assert.equal(fileMode, "600");
    assert.equal(folderMode, "700");
    assert.equal((await fs.readFile(copy)).equals(pdf), true);
    await app.close();
    app = undefined;
    await assert.rejects(fs.stat(copy));
    // The private folder is gone too (dconf keeps its own folder there).
    assert.deepEqual((await fs.readdir(runtime)).filter((name) => name !== "dconf"), []);
  });
});
