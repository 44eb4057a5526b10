// A year's 体检 report from paper to search, in the real window: a 血脂
// block pasted on 化验 is reviewed and saved linked to the 体检报告 record,
// the list flags ↑ and the trend is drawn; the report's PDF, chosen in the
// record's file input (handed over the way WebDriver hands files to a page,
// which fills the same FileList the GTK chooser would), shows its first page
// in the viewer; then "血脂" typed in the search box finds the record and a
// click opens it, "ＴＣ" in full-width letters finds the panel by its test's
// abbreviation, and the file's name finds the file, whose hit opens its
// record. Screenshots of the box with its results in both themes, at
// 800×560 and 1280×800.
import assert from "node:assert/strict";
import fs from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";

import { darkShare, loadedImage } from "../lib/images.js";
import { invoke, screenshot } from "../lib/page.js";
import { samplePdf } from "../lib/pdf.js";
import { waitFor } from "../lib/processes.js";
import { medicalRecord, memberRecord, seed } from "../lib/records.js";
import { startApp } from "../lib/session.js";
import {
  choose,
  clickButton,
  clickNamed,
  dialog,
  dialogClosed,
  expectNoToast,
  openPage,
  retype,
  setUpPassword,
  shown,
  uiTimeoutMs,
  waitForRows,
} from "../lib/ui.js";

const wang = memberRecord({ id: "m-wang", name: "王芳", gender: "female", is_default: true });
const checkup = medicalRecord({
  id: "r-checkup",
  member_id: wang.id,
  record_type: "checkup",
  title: "体检报告",
  date: "2024-03-08",
  hospital: "协和医院",
  content: "年度体检：血脂偏高，建议低脂饮食，三个月后复查。",
});
const cold = medicalRecord({ id: "r-cold", member_id: wang.id, record_type: "outpatient", title: "感冒", date: "2024-01-15", content: "咽痛。" });

// As a hospital app's report reads when copied: a heading, column names, full-width digits, wide gaps.
const pasted = [
  "血脂四项  检验日期：2024年3月8日",
  "项目 结果 单位 参考区间",
  "总胆固醇 TC ５.８ mmol/L 3.1-5.2 ↑",
  "甘油三酯(TG)    1.45    mmol/L    0～1.7",
  "高密度脂蛋白胆固醇 HDL-C 1.32 mmol/L 1.04-1.55",
  "低密度脂蛋白胆固醇 LDL-C 3.62 mmol/L <3.4",
];

const searchBox = (driver) => driver.findElement(By.css('input[aria-label="搜索"]'));

// Types `text` into the search box (replacing what it held) and returns the texts of the hits, once `check` holds.
async function search(driver, text, check, what) {
  await retype(driver, await searchBox(driver), text);
  let texts = [];
  await waitFor(
    async () => {
      const panels = await driver.findElements(By.css('[role="region"][aria-label="搜索结果"]'));
      if (panels.length === 0) return false;
      texts = await Promise.all((await panels[0].findElements(By.css("li"))).map((hit) => hit.getAttribute("textContent")));
      return check(texts);
    },
    { timeoutMs: uiTimeoutMs, what },
  );
  return texts;
}

// Clicks the listed hit whose text starts with `start`.
async function openHit(driver, start) {
  const hits = await driver.findElements(By.css('[role="region"][aria-label="搜索结果"] li button'));
  for (const hit of hits) {
    if ((await hit.getAttribute("textContent")).startsWith(start)) {
      await hit.click();
      return;
    }
  }
  assert.fail(`no hit starting with ${start}`);
}

async function resultsClosed(driver) {
  await waitFor(async () => (await driver.findElements(By.css('[role="region"][aria-label="搜索结果"]'))).length === 0, {
    timeoutMs: uiTimeoutMs,
    what: "the results to close",
  });
}

describe("a lab report from paper to search", () => {
  let app;
  let driver;
  let pdfFile;
  before(async () => {
    app = await startApp();
    driver = app.driver;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await setUpPassword(driver, "family-pass");
    await seed(driver, { members: [wang], records: [cold, checkup] });
    pdfFile = path.join(app.home, "血脂化验单.pdf");
    await fs.writeFile(pdfFile, samplePdf(2));
  });
  after(() => app?.close());

  test("a pasted 血脂 block is reviewed, saved linked to the 体检报告, flagged ↑ and charted", async () => {
    await openPage(driver, "化验");
    await clickButton(driver, "粘贴化验单");
    const review = await dialog(driver, "粘贴化验单");
    const box = await review.findElement(By.css("textarea"));
    // Typed line by line: WebKitWebDriver drops a "\n" inside the text, an Enter key makes the line break.
    for (const line of pasted) await box.sendKeys(line, Key.ENTER);
    await clickButton(driver, "识别");
    await driver.wait(until.elementLocated(By.css('table[aria-label="识别结果"]')), uiTimeoutMs);
    await clickButton(driver, "填入化验单（4 项）");
    const editor = await dialog(driver, "为 王芳 新增化验单");
    const date = await editor.findElement(By.xpath('.//label[normalize-space(text())="日期"]/following-sibling::input'));
    await retype(driver, date, "2024年3月8日");
    const hospital = await editor.findElement(By.xpath('.//label[normalize-space(text())="医院"]/following-sibling::input'));
    await hospital.sendKeys("协和医院");
    await choose(await editor.findElement(By.xpath('.//label[span[normalize-space(text())="关联体检报告"]]//select')), "2024-03-08 体检报告");
    await clickButton(driver, "保存", editor);
    await dialogClosed(driver);
    await expectNoToast(driver);

    const [saved] = await waitForRows(driver, (rows) => rows.length === 1, "the saved panel");
    assert.match(saved, /血脂四项/);
    assert.match(saved, /总胆固醇 TC 5\.8↑/);
    const [stored] = (await invoke(driver, "get_lab_panels", { memberId: wang.id })).value;
    assert.equal(stored.record_id, checkup.id);
    await driver.wait(until.elementLocated(By.css("[data-testid=trend-canvas] canvas")), uiTimeoutMs);
    const chart = await driver.findElement(By.css('[aria-label="化验趋势"] [role=img]'));
    assert.equal(await chart.getAttribute("aria-label"), "总胆固醇 TC：1 次结果，最近一次 5.8 mmol/L，参考范围 3.1-5.2，1 次超出范围");
  });

  test("the report's PDF, chosen for the 体检报告 record, shows its first page in the viewer", async () => {
    await openPage(driver, "健康档案");
    await clickNamed(driver, "展开“体检报告”");
    const section = await driver.wait(until.elementLocated(By.css('section[aria-label="“体检报告”的附件"]')), uiTimeoutMs);
    const input = await section.findElement(By.css('input[type="file"]'));
    await driver.executeScript('arguments[0].style.display = "block"; arguments[0].scrollIntoView({ block: "center" });', input);
    await input.sendKeys(pdfFile);
    await driver.executeScript('arguments[0].style.display = "";', input);
    await shown(driver, "附件（1）", "span");
    await loadedImage(driver, section, 'img[alt="“血脂化验单.pdf”的预览"]');
    await clickNamed(driver, "查看“血脂化验单.pdf”");
    const viewer = await dialog(driver, "查看附件“血脂化验单.pdf”");
    const first = await loadedImage(driver, viewer, 'img[alt="第 1 页"]');
    assert.ok((await darkShare(driver, first, { x: 0.1, y: 0.3, w: 0.3, h: 0.4 })) > 0.95, "the first page's black block is drawn");
    await clickButton(driver, "关闭", viewer);
    await dialogClosed(driver);
    await clickNamed(driver, "收起“体检报告”");
  });

  test("血脂 typed in the search box finds the record, and a click opens it", async () => {
    await openPage(driver, "总览");
    const hits = await search(driver, "血脂", (texts) => texts.length === 3, "the record, the panel and the file");
    assert.deepEqual(hits, [
      "档案体检报告2024-03-08年度体检：血脂偏高，建议低脂饮食，三个月后复查。",
      "化验血脂四项2024-03-08",
      "附件血脂化验单.pdf2024-03-08",
    ]);
    await openHit(driver, "档案体检报告");
    await resultsClosed(driver);
    await shown(driver, "健康档案", "h2");
    await waitForRows(driver, (rows) => rows.length === 2, "王芳's two records");
    const opened = await driver.findElement(By.css('button[aria-label="收起“体检报告”"]'));
    assert.equal(await opened.getAttribute("aria-expanded"), "true");
    await shown(driver, "附件（1）", "span");
  });

  test("ＴＣ in full-width letters finds the panel by its test; the file's name finds the file, which opens its record", async () => {
    const byTest = await search(driver, "ＴＣ", (texts) => texts.length === 1 && texts[0].startsWith("化验"), "the panel by ＴＣ");
    assert.match(byTest[0], /^化验血脂四项2024-03-08总胆固醇 TC（/);
    await openHit(driver, "化验血脂四项");
    await resultsClosed(driver);
    await shown(driver, "化验", "h2");
    const panel = await driver.wait(until.elementLocated(By.css('button[aria-label="收起“血脂四项”（2024-03-08）"]')), uiTimeoutMs);
    assert.equal(await panel.getAttribute("aria-expanded"), "true");

    const byName = await search(driver, "化验单", (texts) => texts.length === 1 && texts[0].startsWith("附件"), "the file by its name");
    assert.match(byName[0], /^附件血脂化验单\.pdf2024-03-08/);
    await openHit(driver, "附件血脂化验单.pdf");
    await resultsClosed(driver);
    await shown(driver, "健康档案", "h2");
    const record = await driver.wait(until.elementLocated(By.css('button[aria-label="收起“体检报告”"]')), uiTimeoutMs);
    assert.equal(await record.getAttribute("aria-expanded"), "true");
  });
});

for (const theme of ["light", "dark"]) {
  describe(`the search box with results, ${theme}`, () => {
    let app;
    let driver;
    before(async () => {
      app = await startApp(theme === "dark" ? { env: { GTK_THEME: "Adwaita:dark" } } : {});
      driver = app.driver;
      await setUpPassword(driver, "family-pass");
      await seed(driver, { members: [wang], records: [cold, checkup] });
      const answer = await invoke(driver, "create_lab_panel", {
        panel: {
          id: "p-lipids",
          member_id: wang.id,
          date: "2024-03-08",
          title: "血脂四项",
          hospital: "协和医院",
          record_id: checkup.id,
          results: [{ test: "tc", value: "5.8", unit: "mmol/L", range_text: "3.1-5.2", flag: "high" }],
          created_at: "2024-03-08T08:00:00.000Z",
          updated_at: "2024-03-08T08:00:00.000Z",
        },
      });
      assert.equal(answer.ok, true, JSON.stringify(answer));
      await openPage(driver, "健康档案");
    });
    after(() => app?.close());

    test("at 800×560 and 1280×800", async () => {
      assert.equal(await driver.executeScript('return matchMedia("(prefers-color-scheme: dark)").matches;'), theme === "dark");
      await search(driver, "血", (texts) => texts.length === 2, "the record and the panel");
      await (await driver.findElement(By.xpath('//*[@aria-label="搜索范围"]/button[normalize-space(text())="全家"]'))).click();
      for (const [width, height] of [
        [800, 560],
        [1280, 800],
      ]) {
        await driver.manage().window().setRect({ width, height });
        await screenshot(driver, `${theme}-search-results-${width}x${height}`);
      }
    });
  });
}
