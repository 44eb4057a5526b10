// Lab results in the real window: a 血脂 block pasted from a report is read
// by the core, reviewed, saved; the list shows the ↑ flag, the trend charts
// total cholesterol over its report's range. A test the family adds, saved
// from a panel's row, is read from pasted text and charted in its own unit.
// Screenshots of the panel view, the trend and the family's own tests in
// both themes, at 1280×800 and 800×560.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";

import { invoke, screenshot } from "../lib/page.js";
import { localDate, memberRecord, seed } from "../lib/records.js";
import { waitFor } from "../lib/processes.js";
import { startApp } from "../lib/session.js";
import { clickButton, dialog, dialogClosed, expectNoToast, openPage, retype, setUpPassword, shown, startWithPassword, uiTimeoutMs, waitForRows } from "../lib/ui.js";

const memberId = "7c1d2e30-5a6b-4c7d-8e9f-0a1b2c3d4e5f";

// An earlier panel, so the trend has a history.
const earlier = {
  id: "2b9f8c70-1111-4222-8333-444455556666",
  member_id: memberId,
  date: "2023-03-10",
  title: "血脂四项",
  hospital: "社区医院",
  record_id: "",
  results: [
    { test: "tc", value: "5.0", unit: "mmol/L", range_text: "3.1-5.2", flag: "" },
    { test: "tg", value: "1.9", unit: "mmol/L", range_text: "0-1.7", flag: "high" },
    { test: "hdl_c", value: "1.2", unit: "mmol/L", range_text: "1.04-1.55", flag: "" },
    { test: "ldl_c", value: "3.1", unit: "mmol/L", range_text: "0-3.4", flag: "" },
  ],
  created_at: "2023-03-10T08:00:00.000Z",
  updated_at: "2023-03-10T08:00:00.000Z",
};

// As a hospital app's report reads when copied: a heading, column names, full-width digits, wide gaps.
const pasted = [
  "血脂四项  检验日期：2024年3月8日",
  "项目 结果 单位 参考区间",
  "总胆固醇 TC ５.８ mmol/L 3.1-5.2 ↑",
  "甘油三酯(TG)    1.45    mmol/L    0～1.7",
  "高密度脂蛋白胆固醇 HDL-C 1.32 mmol/L 1.04-1.55",
  "低密度脂蛋白胆固醇 LDL-C 3.62 mmol/L <3.4",
  "审核者：李医生",
];

async function seedFamily(driver) {
  await seed(driver, { members: [memberRecord({ id: memberId, name: "王芳", is_default: true })] });
  const answer = await invoke(driver, "create_lab_panel", { panel: earlier });
  assert.equal(answer.ok, true, JSON.stringify(answer));
  await openPage(driver, "家庭成员");
}

async function chartLabel(driver) {
  await driver.wait(until.elementLocated(By.css("[data-testid=trend-canvas] canvas")), uiTimeoutMs);
  return (await driver.findElement(By.css('[aria-label="化验趋势"] [role=img]'))).getAttribute("aria-label");
}

async function canvasColours(driver) {
  return driver.executeScript(`
    const canvas = document.querySelector("[data-testid=trend-canvas] canvas");
    const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const colours = new Set();
    for (let i = 0; i < pixels.length; i += 16) colours.add(pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]);
    return colours.size;`);
}

// The lab page with the newest panel open, at both sizes, as `theme`-labs-….png.
async function screenshotLabs(driver, theme) {
  for (const [width, height] of [
    [1280, 800],
    [800, 560],
  ]) {
    await driver.manage().window().setRect({ width, height });
    await chartLabel(driver);
    await screenshot(driver, `${theme}-labs-panel-${width}x${height}`);
    const trend = await driver.findElement(By.css('[aria-label="化验趋势"]'));
    await driver.executeScript("arguments[0].scrollIntoView({block: 'end'});", trend);
    await screenshot(driver, `${theme}-labs-trend-${width}x${height}`);
  }
}

// The input under the label `label` inside `scope` (a text field of an editor dialog).
function labelledInput(scope, label) {
  return scope.findElement(By.xpath(`.//label[normalize-space(text())="${label}"]/following-sibling::input`));
}

// The open dialog titled `title` gone (another dialog may stay open under it).
async function dialogGone(driver, title) {
  await waitFor(async () => (await driver.findElements(By.css(`[role=dialog][aria-label="${title}"]`))).length === 0, {
    timeoutMs: uiTimeoutMs,
    what: `the dialog ${title} to close`,
  });
}

// The family's own tests dialog and the dialog adding one, at both sizes, as `theme`-labs-….png.
async function screenshotOwnTests(driver, theme) {
  for (const [width, height] of [
    [800, 560],
    [1280, 800],
  ]) {
    await driver.manage().window().setRect({ width, height });
    const entry = await shown(driver, "自定义检验项目", "button");
    await driver.executeScript("arguments[0].scrollIntoView({block: 'center'});", entry);
    await screenshot(driver, `${theme}-labs-own-tests-entry-${width}x${height}`);
  }
  await clickButton(driver, "自定义检验项目");
  const manager = await dialog(driver, "自定义检验项目");
  for (const [width, height] of [
    [1280, 800],
    [800, 560],
  ]) {
    await driver.manage().window().setRect({ width, height });
    await screenshot(driver, `${theme}-labs-own-tests-${width}x${height}`);
  }
  await clickButton(driver, "添加检验项目", manager);
  const adding = await dialog(driver, "添加检验项目");
  // A name the catalogue has is refused by the core, in its words, and the dialog stays.
  const name = await labelledInput(adding, "项目名称");
  await name.sendKeys("白细胞");
  await clickButton(driver, "保存", adding);
  const refusal = await driver.wait(async () => (await adding.findElements(By.css("[role=alert]")))[0], uiTimeoutMs);
  await driver.wait(until.elementTextIs(refusal, "名称“白细胞”已是目录中的检验项目“白细胞计数”，请直接选用"), uiTimeoutMs);
  // In view also in the small window, where it is below the fold of the fields.
  assert.equal(await driver.executeScript(
    "const box = arguments[0].getBoundingClientRect(); return box.top >= 0 && box.bottom <= innerHeight;", refusal), true);
  await screenshot(driver, `${theme}-labs-add-test-refused-800x560`);
  await retype(driver, name, "铁蛋白");
  await clickButton(driver, "添加其他单位", adding);
  for (const [width, height] of [
    [800, 560],
    [1280, 800],
  ]) {
    await driver.manage().window().setRect({ width, height });
    await screenshot(driver, `${theme}-labs-add-test-${width}x${height}`);
  }
  await clickButton(driver, "取消", adding);
  await dialogGone(driver, "添加检验项目");
  await clickButton(driver, "完成", manager);
  await dialogClosed(driver);
}

describe("lab results", () => {
  let app;
  let driver;
  before(async () => {
    app = await startWithPassword("family-pass");
    driver = app.driver;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await seedFamily(driver);
  });
  after(() => app?.close());

  test("a pasted 血脂 block: reviewed, saved, flagged ↑ and charted", async () => {
    await openPage(driver, "化验");
    await waitForRows(driver, (rows) => rows.length === 1, "the earlier panel");
    await clickButton(driver, "粘贴化验单");
    const review = await dialog(driver, "粘贴化验单");
    const box = await review.findElement(By.css("textarea"));
    // Typed line by line: WebKitWebDriver drops a "\n" inside the text, an Enter key makes the line break.
    for (const line of pasted) await box.sendKeys(line, Key.ENTER);
    await clickButton(driver, "识别");
    const table = await driver.wait(until.elementLocated(By.css('table[aria-label="识别结果"]')), uiTimeoutMs);
    const rows = await table.findElements(By.css("tbody tr"));
    const read = await Promise.all(rows.map(async (row) => (await row.findElements(By.css("td"))).slice(1, 6)));
    const cells = await Promise.all(read.map((tds) => Promise.all(tds.map((td) => td.getText()))));
    assert.deepEqual(cells, [
      ["总胆固醇 TC", "5.8", "mmol/L", "3.1-5.2", "↑"],
      ["甘油三酯 TG", "1.45", "mmol/L", "0-1.7", ""],
      ["高密度脂蛋白胆固醇 HDL-C", "1.32", "mmol/L", "1.04-1.55", ""],
      ["低密度脂蛋白胆固醇 LDL-C", "3.62", "mmol/L", "<3.4", "↑"],
    ]);
    await screenshot(driver, "light-labs-review-1280x800");
    // Nothing is stored by reading the text.
    assert.equal((await invoke(driver, "get_lab_panels", { memberId })).value.length, 1);

    await clickButton(driver, "填入化验单（4 项）");
    const editor = await dialog(driver, "为 王芳 新增化验单");
    const title = await editor.findElement(By.xpath('.//label[normalize-space(text())="化验单名称"]/following-sibling::input'));
    assert.equal(await title.getAttribute("value"), "血脂四项");
    const date = await editor.findElement(By.xpath('.//label[normalize-space(text())="日期"]/following-sibling::input'));
    await retype(driver, date, "2024年3月8日");
    const hospital = await editor.findElement(By.xpath('.//label[normalize-space(text())="医院"]/following-sibling::input'));
    await hospital.sendKeys("协和医院");
    await screenshot(driver, "light-labs-editor-1280x800");
    await clickButton(driver, "保存", editor);
    await dialogClosed(driver);
    await expectNoToast(driver);

    const [newest] = await waitForRows(driver, (texts) => texts.length === 2, "the saved panel");
    assert.match(newest, /血脂四项/);
    assert.match(newest, /有异常/);
    assert.match(newest, /2024-03-08 · 协和医院 · 4 项/);
    assert.match(newest, /总胆固醇 TC 5\.8↑/);
    const stored = (await invoke(driver, "get_lab_panels", { memberId })).value[0];
    assert.deepEqual(
      stored.results.map((r) => [r.test, r.value, r.flag]),
      [
        ["tc", "5.8", "high"],
        ["tg", "1.45", ""],
        ["hdl_c", "1.32", ""],
        ["ldl_c", "3.62", "high"],
      ],
    );

    // The saved panel is open: each test's results side by side, this one first.
    const sideBySide = await driver.findElement(By.css('table[aria-label="血脂四项 最近三次结果"]'));
    const tcCells = await sideBySide.findElements(By.xpath(".//tbody/tr[1]/td"));
    const tcTexts = await Promise.all(tcCells.map((td) => td.getText()));
    assert.equal(tcTexts[0], "总胆固醇 TC");
    assert.match(tcTexts[2], /5\.8 ↑/);
    assert.match(tcTexts[3], /5\.0/);

    assert.equal(await chartLabel(driver), "总胆固醇 TC：2 次结果，最近一次 5.8 mmol/L，参考范围 3.1-5.2，1 次超出范围");
    const colours = await waitFor(async () => {
      const count = await canvasColours(driver);
      return count > 10 ? count : undefined;
    }, { timeoutMs: uiTimeoutMs, what: "the trend canvas to be drawn" });
    assert.ok(colours > 10);
    await screenshotLabs(driver, "light");
  });

  test("a 24-row 血常规 typed from its template, Tab going from each value to the next", async () => {
    await driver.manage().window().setRect({ width: 800, height: 560 });
    await openPage(driver, "化验");
    await clickButton(driver, "新增化验单");
    const editor = await dialog(driver, "为 王芳 新增化验单");
    const template = await editor.findElement(By.xpath('.//label[span[normalize-space(text())="模板"]]//select'));
    await template.findElement(By.xpath('./option[starts-with(normalize-space(text()), "血常规")]')).click();
    const values = await driver.wait(async () => {
      const found = await editor.findElements(By.css("input[aria-label$='的结果']"));
      return found.length === 24 ? found : undefined;
    }, uiTimeoutMs);
    // As a person types them off the paper: full-width digits here and there, Tab after each.
    const typed = ["６.２", "58.1", "32.4", "6.8", "2.1", "0.6", "3.6", "2.0", "0.42", "0.13", "0.04", "４.６５",
      "138", "41.2", "88.6", "29.7", "335", "12.8", "42", "231", "10.1", "12.3", "0.23", "28.5"];
    const started = Date.now();
    await values[0].click();
    for (const value of typed) await driver.switchTo().activeElement().sendKeys(value, Key.TAB);
    console.log(`typed 24 values in ${((Date.now() - started) / 1000).toFixed(1)} s`);
    await screenshot(driver, "light-labs-blood-count-800x560");
    const date = await editor.findElement(By.xpath('.//label[normalize-space(text())="日期"]/following-sibling::input'));
    await retype(driver, date, "２０２４年３月８日");
    await clickButton(driver, "保存", editor);
    await dialogClosed(driver);
    await expectNoToast(driver);
    const saved = (await invoke(driver, "get_lab_panels", { memberId })).value.find((p) => p.title === "血常规");
    assert.ok(saved, "the 血常规 panel is stored");
    assert.equal(saved.date, "2024-03-08");
    // Stored in half-width form, as parse_lab_text gives values.
    assert.deepEqual(saved.results.map((r) => r.value), typed.map((v) => v.replace(/[０-９．]/g, (c) => String.fromCharCode(c.charCodeAt(0) - 0xfee0))));
    assert.deepEqual(saved.results.slice(0, 3).map((r) => r.test), ["wbc", "neut_pct", "lymph_pct"]);
    // 12.8 % RDW-CV is within 11.5-14.5; 6.2 WBC within 3.5-9.5; 0.42 EOS# within its default 0.02-0.52.
    assert.deepEqual(saved.results.filter((r) => r.flag !== "").map((r) => r.test), []);
  });

  test("the visit summary lists the period's flagged results and its lab results last", async () => {
    const recent = {
      ...earlier,
      id: "2b9f8c70-1111-4222-8333-444455558888",
      date: localDate(5),
      title: "肝功能",
      results: [
        { test: "alt", value: "65", unit: "U/L", range_text: "9-50", flag: "high" },
        { test: "ast", value: "30", unit: "U/L", range_text: "15-40", flag: "" },
      ],
      created_at: `${localDate(5)}T08:00:00.000Z`,
      updated_at: `${localDate(5)}T08:00:00.000Z`,
    };
    assert.equal((await invoke(driver, "create_lab_panel", { panel: recent })).ok, true);
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await openPage(driver, "总览");
    await clickButton(driver, "生成就诊摘要");
    const sheet = await driver.wait(until.elementLocated(By.css('article[aria-label="就诊摘要"]')), uiTimeoutMs);
    const abnormal = await driver.wait(until.elementLocated(By.css('table[aria-label="近期化验异常"]')), uiTimeoutMs);
    const abnormalRows = await abnormal.findElements(By.css("tbody tr"));
    const abnormalCells = await Promise.all(
      abnormalRows.map(async (row) => Promise.all((await row.findElements(By.css("td"))).map((td) => td.getText()))),
    );
    assert.deepEqual(abnormalCells, [[localDate(5), "丙氨酸氨基转移酶 ALT", "65 ↑", "U/L", "9-50"]]);
    const period = await sheet.findElement(By.css('table[aria-label="近 30 天化验结果"]'));
    assert.equal((await period.findElements(By.css("tbody tr"))).length, 2);
    // The 2024 panels are older than the period.
    assert.doesNotMatch(await sheet.getText(), /总胆固醇/);
    await driver.executeScript("arguments[0].scrollIntoView({block: 'center'});", abnormal);
    await screenshot(driver, "light-labs-summary-1280x800");
    await clickButton(driver, "返回");
  });

  test("a test the family adds: saved from a panel's row, read from pasted text and charted in its own unit", async () => {
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await openPage(driver, "化验");
    await clickButton(driver, "新增化验单");
    const editor = await dialog(driver, "为 王芳 新增化验单");
    await (await labelledInput(editor, "化验单名称")).sendKeys("心血管风险");
    await retype(driver, await labelledInput(editor, "日期"), "2024年3月9日");
    await clickButton(driver, "添加一项", editor);
    await (await editor.findElement(By.css('input[aria-label="第 1 项的项目名称"]'))).sendKeys("同型半胱氨酸");
    await (await editor.findElement(By.css('input[aria-label="同型半胱氨酸的结果"]'))).sendKeys("１８.２");
    await (await editor.findElement(By.css('input[aria-label="第 1 项的单位"]'))).sendKeys("μmol/L");
    await (await editor.findElement(By.css('input[aria-label="第 1 项的参考范围"]'))).sendKeys("５－１５");
    for (const [width, height] of [
      [800, 560],
      [1280, 800],
    ]) {
      await driver.manage().window().setRect({ width, height });
      await screenshot(driver, `light-labs-row-own-name-${width}x${height}`);
    }
    await clickButton(driver, "保存为检验项目", editor);

    const adding = await dialog(driver, "添加检验项目");
    assert.equal(await (await labelledInput(adding, "项目名称")).getAttribute("value"), "同型半胱氨酸");
    assert.equal(await (await labelledInput(adding, "标准单位")).getAttribute("value"), "μmol/L");
    await (await labelledInput(adding, "缩写（可不填）")).sendKeys("HCY");
    await clickButton(driver, "添加其他单位", adding);
    await (await adding.findElement(By.css('input[aria-label="第 1 个其他单位"]'))).sendKeys("mg/L");
    await (await adding.findElement(By.css('input[aria-label="第 1 个其他单位的换算数"]'))).sendKeys("7.397");
    await screenshot(driver, "light-labs-save-row-as-test-1280x800");
    await clickButton(driver, "保存", adding);
    await dialogGone(driver, "添加检验项目");
    const [stored] = (await invoke(driver, "get_lab_catalogue", {})).value.added_tests;
    assert.deepEqual(
      [stored.name, stored.abbreviation, stored.group_name, stored.unit, stored.range_text, stored.units],
      ["同型半胱氨酸", "HCY", "其他", "μmol/L", "5-15", [{ unit: "mg/L", amount: 1, canonical_amount: 7.397 }]],
    );
    // The row now names the test, chosen under 其他.
    const choice = await editor.findElement(By.css('select[aria-label="第 1 项的项目"]'));
    assert.equal(await choice.getAttribute("value"), "同型半胱氨酸");
    await clickButton(driver, "保存", editor);
    await dialogClosed(driver);
    await expectNoToast(driver);

    // A later report prints it in mg/L: the paste reader knows its abbreviation.
    await clickButton(driver, "粘贴化验单");
    const review = await dialog(driver, "粘贴化验单");
    const box = await review.findElement(By.css("textarea"));
    for (const line of ["心血管风险评估 2024年3月10日", "HCY 同型半胱氨酸 ２.２ mg/L"]) await box.sendKeys(line, Key.ENTER);
    await clickButton(driver, "识别");
    const table = await driver.wait(until.elementLocated(By.css('table[aria-label="识别结果"]')), uiTimeoutMs);
    const cells = await Promise.all(
      (await table.findElements(By.css("tbody tr td"))).slice(1, 6).map((td) => td.getText()),
    );
    // Flagged against its default range in its own unit: 2.2 mg/L is 16.27 μmol/L, above 5-15.
    assert.deepEqual(cells, ["同型半胱氨酸 HCY", "2.2", "mg/L", "", "↑"]);
    await clickButton(driver, "填入化验单（1 项）");
    const second = await dialog(driver, "为 王芳 新增化验单");
    await retype(driver, await labelledInput(second, "日期"), "2024年3月10日");
    await clickButton(driver, "保存", second);
    await dialogClosed(driver);
    await expectNoToast(driver);

    const panels = (await invoke(driver, "get_lab_panels", { memberId })).value;
    assert.deepEqual(
      panels.filter((p) => p.results.some((r) => r.test === "同型半胱氨酸")).map((p) => [p.date, p.results[0].value, p.results[0].unit]),
      [
        ["2024-03-10", "2.2", "mg/L"],
        ["2024-03-09", "18.2", "μmol/L"],
      ],
    );
    // Charted in μmol/L: 2.2 mg/L × 7.397 = 16.27, above the default range 5-15.
    const select = await driver.findElement(By.css('[aria-label="化验趋势"] select'));
    await select.findElement(By.xpath('./option[normalize-space(text())="同型半胱氨酸 HCY"]')).click();
    assert.match(await chartLabel(driver), /^同型半胱氨酸 HCY：2 次结果，最近一次 16\.27 μmol\/L/);
    await screenshotOwnTests(driver, "light");
  });
});

describe("lab results in the dark theme", () => {
  let app;
  let driver;
  before(async () => {
    app = await startApp({ env: { GTK_THEME: "Adwaita:dark" } });
    driver = app.driver;
    await setUpPassword(driver, "family-pass");
    await seedFamily(driver);
    const latest = {
      ...earlier,
      id: "2b9f8c70-1111-4222-8333-444455557777",
      date: "2024-03-08",
      hospital: "协和医院",
      results: [
        { test: "tc", value: "5.8", unit: "mmol/L", range_text: "3.1-5.2", flag: "high" },
        { test: "tg", value: "1.45", unit: "mmol/L", range_text: "0-1.7", flag: "" },
        { test: "hdl_c", value: "0.92", unit: "mmol/L", range_text: "1.04-1.55", flag: "low" },
        { test: "ldl_c", value: "140", unit: "mg/dL", range_text: "<130", flag: "high" },
      ],
      created_at: "2024-03-08T08:00:00.000Z",
      updated_at: "2024-03-08T08:00:00.000Z",
    };
    assert.equal((await invoke(driver, "create_lab_panel", { panel: latest })).ok, true);
  });
  after(() => app?.close());

  test("the panel view and the trend", async () => {
    assert.equal(await driver.executeScript('return matchMedia("(prefers-color-scheme: dark)").matches;'), true);
    await openPage(driver, "化验");
    await waitForRows(driver, (rows) => rows.length === 2, "both panels");
    await (await driver.findElement(By.css('button[aria-label="展开“血脂四项”（2024-03-08）"]'))).click();
    await driver.wait(until.elementLocated(By.css('table[aria-label="血脂四项 最近三次结果"]')), uiTimeoutMs);
    // LDL-C printed in mg/dL is charted in mmol/L: 140 / 38.67 = 3.62.
    const select = await driver.findElement(By.css('[aria-label="化验趋势"] select'));
    await select.findElement(By.xpath('./option[normalize-space(text())="低密度脂蛋白胆固醇 LDL-C"]')).click();
    assert.equal(await chartLabel(driver), "低密度脂蛋白胆固醇 LDL-C：2 次结果，最近一次 3.62 mmol/L，参考范围 <130 mg/dL，1 次超出范围");
    await select.findElement(By.xpath('./option[normalize-space(text())="总胆固醇 TC"]')).click();
    await screenshotLabs(driver, "dark");
    await expectNoToast(driver);
  });

  test("the family's own tests", async () => {
    const test = {
      id: "5e0c9a10-2222-4333-8444-555566667777",
      name: "同型半胱氨酸",
      abbreviation: "HCY",
      group_name: "其他",
      unit: "μmol/L",
      units: [{ unit: "mg/L", amount: 1, canonical_amount: 7.397 }],
      range_text: "5-15",
      created_at: "2024-03-01T08:00:00.000Z",
      updated_at: "2024-03-01T08:00:00.000Z",
    };
    assert.equal((await invoke(driver, "add_lab_test", { test })).ok, true);
    await openPage(driver, "总览");
    await openPage(driver, "化验");
    await screenshotOwnTests(driver, "dark");
    await expectNoToast(driver);
  });
});
