// Taking a member's data out of the app: CSV files of the measurements and
// the records, read back with Python's csv module as a spreadsheet would,
// and the visit summary saved as a PDF through the shell, checked with
// poppler's tools (pdftotext, pdfinfo; page 1 rendered with pdftoppm into
// test-artifacts/ for review).
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By, until } from "selenium-webdriver";

import { screenshot } from "../lib/page.js";
import { artifactsDir } from "../lib/paths.js";
import { localDate, medicalRecord, memberRecord, seed, vitalRecord } from "../lib/records.js";
import { waitFor } from "../lib/processes.js";
import { clickButton, expectNoToast, openPage, startWithPassword, uiTimeoutMs } from "../lib/ui.js";

const memberId = "5d1c0e7a-8a4b-4f0e-9c61-0b7e2f3a4c01";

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
      }),
    );
    const record = (id, record_type, title, content) =>
      medicalRecord({ id, member_id: memberId, record_type, title, date: localDate(5), hospital: "协和医院", content });
    await seed(driver, {
      members: [
        memberRecord({ id: memberId, name: "李国强", birth_date: "1950-03-08", relationship: "parent", is_default: true }),
      ],
      vitals,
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
    const info = tool("pdfinfo", [file]);
    assert.match(info, /Page size:\s+595(\.\d+)? x 842(\.\d+)? pts \(A4\)/);
    await fs.mkdir(artifactsDir, { recursive: true });
    tool("pdftoppm", ["-png", "-r", "60", "-f", "1", "-l", "1", file, path.join(artifactsDir, "report-summary-pdf")]);
    await clickButton(driver, "返回");
  });
});
