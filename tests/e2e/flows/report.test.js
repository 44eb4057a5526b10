// Taking a member's data out of the app: CSV files of the measurements and
// the records, read back with Python's csv module as a spreadsheet would,
// and the visit summaries of a grandparent and of a child with a fever saved
// as PDFs through the shell, checked with poppler's tools (pdftotext,
// pdfinfo; pages 1 and 2 rendered with pdftoppm into test-artifacts/ for
// review).
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By, until } from "selenium-webdriver";

import { screenshot } from "../lib/page.js";
import { coloursIn, decodePng } from "../lib/png.js";
import { artifactsDir } from "../lib/paths.js";
import { localDate, medicalRecord, memberRecord, seed, vitalRecord } from "../lib/records.js";
import { waitFor } from "../lib/processes.js";
import { choose, clickButton, expectNoToast, openPage, startWithPassword, uiTimeoutMs } from "../lib/ui.js";

const memberId = "5d1c0e7a-8a4b-4f0e-9c61-0b7e2f3a4c01";
const childId = "5d1c0e7a-8a4b-4f0e-9c61-0b7e2f3a4c02";

// A child's fever visit: temperatures and SpO₂ over three days, a weight two days ago, a height months ago.
const childVitals = [
  { daysAgo: 2, time: "20:00", temperature: 39.1, oxygen_saturation: 96 },
  { daysAgo: 1, time: "08:00", temperature: 38.4 },
  { daysAgo: 1, time: "20:00", temperature: 38.0, oxygen_saturation: 97 },
  { daysAgo: 0, time: "08:00", temperature: 37.2 },
  { daysAgo: 2, time: "09:00", weight: 18.6 },
  { daysAgo: 200, time: "", height: 112.5, weight: 17.9 },
].map(({ daysAgo, ...fields }, index) =>
  vitalRecord({ id: `00000000-0000-4000-9000-${String(index).padStart(12, "0")}`, member_id: childId, date: localDate(daysAgo), ...fields }),
);

/** The rows of a CSV file as Python's csv module reads it, and whether it starts with a UTF-8 BOM. */
function pythonCsv(file) {
  const script = `
import csv, json, sys
raw = open(sys.argv[1], "rb").read()
with open(sys.argv[1], newline="", encoding="utf-8-sig") as f:
    rows = list(csv.reader(f))
print(json.dumps({"bom": raw.startswith(b"\\xef\\xbb\\xbf"), "crlf": b"\\r\\n" in raw, "rows": rows}, ensure_ascii=False))
`;
  const run = spawnSync("python3", ["-c", script, file], { encoding: "utf8" });
  assert.equal(run.status, 0, run.stderr);
  return JSON.parse(run.stdout);
}

function tool(command, args) {
  const run = spawnSync(command, args, { encoding: "utf8" });
  assert.equal(run.status, 0, `${command}: ${run.stderr}`);
  return run.stdout;
}

describe("report and CSV", () => {
  let app;
  let driver;
  before(async () => {
    app = await startWithPassword("family-pass");
    driver = app.driver;
    // A month of morning blood pressure; the newest reading carries the awkward note.
    const vitals = Array.from({ length: 30 }, (_, day) =>
      vitalRecord({
        id: `00000000-0000-4000-8000-${String(day).padStart(12, "0")}`,
        member_id: memberId,
        date: localDate(day),
        systolic: 130 + (day % 3) * 5,
        diastolic: 80 + (day % 2) * 4,
        heart_rate: 70,
        notes: day === 0 ? '饭后, 头晕 "轻微"' : day === 1 ? "=1+1" : "",
        // Now and then a blood sugar, fasting or after a meal.
        ...(day % 5 === 2 ? { blood_sugar: day % 10 === 2 ? 6.4 : 9.6, context: day % 10 === 2 ? "fasting" : "after_meal" } : {}),
      }),
    );
    const record = (id, record_type, title, content) =>
      medicalRecord({ id, member_id: memberId, record_type, title, date: localDate(5), hospital: "协和医院", content });
    await seed(driver, {
      members: [
        memberRecord({ id: memberId, name: "李国强", birth_date: "1950-03-08", relationship: "parent", is_default: true }),
        memberRecord({ id: childId, name: "王小雨", birth_date: "2019-07-01", relationship: "child", gender: "female" }),
      ],
      vitals: [...vitals, ...childVitals],
      records: [
        record("a0000000-0000-4000-8000-000000000001", "allergy", "青霉素", "皮疹, 呼吸困难"),
        record("a0000000-0000-4000-8000-000000000002", "medication", "氨氯地平片", '每日一次 "5 mg"'),
        record("a0000000-0000-4000-8000-000000000003", "medication", "-二甲双胍", "随餐"),
      ],
    });
    // The dashboard, shown again, makes the new (default) member current.
    await openPage(driver, "家庭成员");
    await openPage(driver, "总览");
    await driver.wait(until.elementLocated(By.css('section[aria-label="最近体征"]')), uiTimeoutMs);
  });
  after(() => app?.close());

  // Renders pages 1 and 2 of a PDF into test-artifacts/NAME-N.png for a person to look at, the PDF beside them.
  async function pdfPages(file, name) {
    await fs.mkdir(artifactsDir, { recursive: true });
    tool("pdftoppm", ["-png", "-r", "60", "-f", "1", "-l", "2", file, path.join(artifactsDir, name)]);
    await fs.copyFile(file, path.join(artifactsDir, `${name}.pdf`));
  }

  // The lines of each page of a PDF, with the left and bottom of each line in points from the page's corner.
  function pdfLines(file) {
    const layout = tool("pdftotext", ["-bbox-layout", file, "-"]);
    return layout
      .split("<page ")
      .slice(1)
      .map((page) => ({
        height: Number(page.match(/height="([\d.]+)"/)[1]),
        lines: [...page.matchAll(/<line xMin="([\d.]+)"[^>]*yMax="([\d.]+)"[^>]*>([\s\S]*?)<\/line>/g)].map(([, xMin, yMax, words]) => ({
          left: Number(xMin),
          bottom: Number(yMax),
          text: [...words.matchAll(/<word [^>]*>([^<]*)<\/word>/g)].map(([, word]) => word).join(""),
        })),
      }));
  }

  // No heading of the sheet is cut off from what it heads at the foot of a page: a section's heading
  // is never a page's last line, and a chart's caption has the chart's height below it on its page.
  async function expectNoHeadingAlone(sheet, file) {
    const { sections, captions, chartHeight } = await driver.executeScript(
      `const sheet = arguments[0];
       const texts = (selector) => [...sheet.querySelectorAll(selector)].map((h) => h.textContent.replace(/\\s+/g, ""));
       const chart = sheet.querySelector("figure [role=img]");
       return { sections: texts("h2"), captions: texts("figcaption"), chartHeight: chart ? chart.getBoundingClientRect().height : 0 };`,
      sheet,
    );
    assert.ok(sections.length >= 4 && captions.length >= 1, `headings: ${sections} ${captions}`);
    const chartPt = chartHeight * 0.75;
    const seen = new Set();
    pdfLines(file).forEach((page, index) => {
      // The print margins are the same all round: the leftmost line starts at the left one.
      const bottomMarginPt = Math.min(...page.lines.map((line) => line.left));
      page.lines.forEach((line, i) => {
        if (sections.includes(line.text)) {
          seen.add(line.text);
          assert.ok(i < page.lines.length - 1, `page ${index + 1} ends with the heading ${line.text}`);
        }
        if (captions.includes(line.text)) {
          seen.add(line.text);
          const room = page.height - bottomMarginPt - line.bottom;
          assert.ok(room >= chartPt * 0.9, `the caption ${line.text} on page ${index + 1} has ${room} pt below it for a ${chartPt} pt chart`);
        }
      });
    });
    assert.deepEqual([...seen].sort(), [...sections, ...captions].sort(), "every heading found in the PDF's text");
  }

  // The sheet's charts on screen still show a drawing after the PDF was made: each scrolled into
  // view, the window's screenshot holds more than a blank rectangle where it stands.
  async function expectChartsShown(sheet) {
    const count = await driver.executeScript(`return arguments[0].querySelectorAll("[data-testid=trend-canvas]").length;`, sheet);
    assert.ok(count > 0, "the sheet has charts");
    for (let i = 0; i < count; i++) {
      const colours = await waitFor(
        async () => {
          const rect = await driver.executeScript(
            `const host = arguments[0].querySelectorAll("[data-testid=trend-canvas]")[arguments[1]];
             host.scrollIntoView({ block: "center" });
             const { x, y, width, height } = host.getBoundingClientRect();
             return { x, y, width, height };`,
            sheet,
            i,
          );
          await driver.executeAsyncScript("const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()));");
          const n = coloursIn(decodePng(Buffer.from(await driver.takeScreenshot(), "base64")), rect);
          return n > 10 ? n : undefined;
        },
        { timeoutMs: uiTimeoutMs, what: `chart ${i + 1} of the sheet to show a drawing` },
      );
      assert.ok(colours > 10);
    }
  }

  // Clicks `label` and waits for the page to say where the file went.
  async function saveAndWaitForPath(label, { ownerOnly = false } = {}) {
    await clickButton(driver, label);
    const status = await waitFor(
      async () => {
        for (const element of await driver.findElements(By.css("[role=status]"))) {
          const text = await element.getText();
          if (text.startsWith("已保存到 ") || text.startsWith("无法")) return text;
        }
        return undefined;
      },
      { timeoutMs: uiTimeoutMs, what: `the outcome of ${label}` },
    );
    assert.match(status, /^已保存到 /);
    const file = status.slice("已保存到 ".length);
    if (ownerOnly) assert.equal((await fs.stat(file)).mode & 0o777, 0o600, "saved for the owner only");
    return file;
  }

  test("the measurements' CSV: BOM, headers with units, a formula neutralised, a comma and quotes round-trip", async () => {
    await openPage(driver, "体征记录");
    await driver.wait(until.elementLocated(By.css("[role=listitem]")), uiTimeoutMs);
    const file = await saveAndWaitForPath("导出 CSV（近30天）");
    assert.match(path.basename(file), /^体征记录-李国强-\d{4}-\d\d-\d\d\.csv$/);
    const { bom, crlf, rows } = pythonCsv(file);
    assert.equal(bom, true);
    assert.equal(crlf, true);
    assert.deepEqual(rows[0], [
      "日期",
      "时间",
      "收缩压(mmHg)",
      "舒张压(mmHg)",
      "心率(次/分)",
      "血糖(mmol/L)",
      "测量情境",
      "体温(°C)",
      "血氧(%)",
      "体重(kg)",
      "身高(cm)",
      "备注",
    ]);
    assert.equal(rows.length, 31);
    const newest = rows[1];
    assert.deepEqual([newest[0], newest[2], newest[3], newest[4], newest[11]], [localDate(0), "130", "80", "70", '饭后, 头晕 "轻微"']);
    assert.equal(rows[2][11], "'=1+1");
    for (const row of rows.slice(1)) assert.match(row[0], /^\d{4}-\d\d-\d\d$/);
    await expectNoToast(driver);
  });

  test("the records' CSV: every record with its type in words", async () => {
    await openPage(driver, "健康档案");
    await driver.wait(until.elementLocated(By.css("[role=listitem]")), uiTimeoutMs);
    const file = await saveAndWaitForPath("导出 CSV");
    const { bom, rows } = pythonCsv(file);
    assert.equal(bom, true);
    assert.deepEqual(rows[0], ["日期", "类型", "标题", "医院", "医生", "内容"]);
    const byTitle = Object.fromEntries(rows.slice(1).map((row) => [row[2], row]));
    assert.deepEqual(byTitle["青霉素"], [localDate(5), "过敏记录", "青霉素", "协和医院", "", "皮疹, 呼吸困难"]);
    assert.equal(byTitle["氨氯地平片"][5], '每日一次 "5 mg"');
    assert.ok(byTitle["'-二甲双胍"], `a title starting with "-" is neutralised: ${JSON.stringify(rows)}`);
  });

  test("the visit summary as PDF: A4, with the name, the allergy and the average blood pressure", async (t) => {
    const hasShell = await driver.executeScript("return typeof window.kinfolioShell?.savePdf === 'function';");
    if (!hasShell) {
      t.skip("the shell has no savePdf yet");
      return;
    }
    await openPage(driver, "总览");
    await clickButton(driver, "生成就诊摘要");
    const sheet = await driver.wait(until.elementLocated(By.css('article[aria-label="就诊摘要"]')), uiTimeoutMs);
    const text = await sheet.getText();
    const average = text.match(/平均血压 (\d+\/\d+) mmHg/);
    assert.ok(average, text);
    await screenshot(driver, "report-summary-view");
    const file = await saveAndWaitForPath("保存为 PDF", { ownerOnly: true });
    assert.match(path.basename(file), /^就诊摘要-李国强-\d{4}-\d\d-\d\d.*\.pdf$/);

    // The text comes back exactly as printed: no radical code points in place of 血 or 青.
    const pdfText = tool("pdftotext", ["-layout", file, "-"]);
    assert.doesNotMatch(pdfText, /[\u2E80-\u2EF3\u2F00-\u2FD5]/u, pdfText);
    assert.match(pdfText, /李国强/);
    assert.match(pdfText, /青霉素/);
    assert.ok(pdfText.includes(`平均血压 ${average[1]} mmHg`), pdfText);
    assert.doesNotMatch(pdfText, /保存为 PDF|返回/, "no toolbar in the printed output");
    // Blood sugar has a row per context it was taken in; what was not measured has none.
    for (const words of ["血压", "收缩压", "心率", "血糖（空腹）", "血糖（餐后）"]) assert.ok(pdfText.includes(words), `${words} in:\n${pdfText}`);
    assert.doesNotMatch(pdfText, /体温|血氧|最近体重/, pdfText);
    const info = tool("pdfinfo", [file]);
    assert.match(info, /Page size:\s+595(\.\d+)? x 842(\.\d+)? pts \(A4\)/);
    await pdfPages(file, "report-summary-pdf");
    await expectNoHeadingAlone(sheet, file);
    await expectChartsShown(sheet);
    await driver.executeScript(`document.querySelector('article[aria-label="就诊摘要"] figure')?.scrollIntoView();`);
    await screenshot(driver, "report-summary-after-pdf");
    await clickButton(driver, "返回");
  });

  test("a child's fever summary as PDF: temperature, SpO₂ and the latest weight and height with their dates", async (t) => {
    const hasShell = await driver.executeScript("return typeof window.kinfolioShell?.savePdf === 'function';");
    if (!hasShell) {
      t.skip("the shell has no savePdf yet");
      return;
    }
    await openPage(driver, "总览");
    await choose(await driver.findElement(By.css('select[aria-label="成员"]')), "王小雨");
    await driver.wait(until.elementLocated(By.css('[role=group][aria-label="王小雨的记录"]')), uiTimeoutMs);
    await clickButton(driver, "生成就诊摘要");
    const sheet = await driver.wait(until.elementLocated(By.css('article[aria-label="就诊摘要"]')), uiTimeoutMs);
    await driver.wait(until.elementTextContains(sheet, "王小雨"), uiTimeoutMs);
    const growth = await sheet.findElement(By.css('[aria-label="儿童体重身高"]')).getText();
    assert.equal(growth.replace(/\s+/g, ""), `最近体重：18.6kg（${localDate(2)}）最近身高：112.5cm（${localDate(200)}）`);
    await screenshot(driver, "report-child-summary-view");
    const file = await saveAndWaitForPath("保存为 PDF", { ownerOnly: true });
    assert.match(path.basename(file), /^就诊摘要-王小雨-/);

    const pdfText = tool("pdftotext", ["-layout", file, "-"]);
    assert.doesNotMatch(pdfText, /[\u2E80-\u2EF3\u2F00-\u2FD5]/u, pdfText);
    const rows = Object.fromEntries(
      pdfText
        .split("\n")
        .map((line) => line.trim().split(/\s+/))
        .filter((cells) => ["体温", "血氧", "体重"].includes(cells[0]))
        .map((cells) => [cells[0], cells.slice(1)]),
    );
    // 项目 单位 次数 最低 最高 平均 超出范围
    assert.deepEqual(rows, {
      体温: ["°C", "4", "37.2", "39.1", "38.2", "3"],
      血氧: ["%", "2", "96", "97", "96.5", "0"],
      体重: ["kg", "1", "18.6", "18.6", "18.6", "—"],
    });
    assert.ok(pdfText.includes(`最近体重：18.6 kg（${localDate(2)}）`), pdfText);
    assert.ok(pdfText.includes(`最近身高：112.5 cm（${localDate(200)}）`), pdfText);
    // Nothing of what was not measured in the period: no blood pressure, heart rate or sugar rows.
    assert.doesNotMatch(pdfText, /收缩压|心率|血糖/, pdfText);
    await pdfPages(file, "report-child-summary-pdf");
    await expectNoHeadingAlone(sheet, file);
    await expectChartsShown(sheet);
    await clickButton(driver, "返回");
  });
});
