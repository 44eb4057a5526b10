// What a family and its doctor read, in the real window, in both themes at
// the window's smallest size (800×560) and a common one (1280×800): the
// dashboard (the allergies in view without scrolling, the family's count
// apart from the member's, the latest blood sugar with its context), the
// vitals chart with blood sugar drawn per context, a long note clamped, a
// member switch landing on a tab with readings, and the visit summary.
// Screenshots go to test-artifacts/ for a person to look at.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By, until } from "selenium-webdriver";

import { screenshot } from "../lib/page.js";
import { localDate, medicalRecord, memberRecord, seed, vitalRecord } from "../lib/records.js";
import { startApp } from "../lib/session.js";
import { choose, clickButton, openPage, setUpPassword, shown, uiTimeoutMs } from "../lib/ui.js";
import { waitFor } from "../lib/processes.js";

const grandpa = "7b2f4c1a-0000-4000-8000-000000000001";
const grandma = "7b2f4c1a-0000-4000-8000-000000000002";
const uncle = "7b2f4c1a-0000-4000-8000-000000000003";
const longNote = "今天早上起床后感觉头晕，量了血压偏高，休息半小时后再量。".repeat(120).slice(0, 3300);

function seedFamily(driver) {
  const vitals = Array.from({ length: 30 }, (_, day) =>
    vitalRecord({
      id: `7b2f4c1a-1000-4000-8000-${String(day).padStart(12, "0")}`,
      member_id: grandpa,
      date: localDate(day),
      time: "07:30",
      systolic: 128 + (day % 7) * 3,
      diastolic: 78 + (day % 4) * 2,
      heart_rate: 68 + (day % 5),
      notes: day === 1 ? longNote : "",
    }),
  );
  // Blood sugar twice a day: fasting in the morning, two hours after lunch; the newest is after a meal.
  const sugar = Array.from({ length: 14 }, (_, day) => [
    vitalRecord({
      id: `7b2f4c1a-2000-4000-8000-${String(day).padStart(12, "0")}`,
      member_id: grandpa,
      date: localDate(day),
      time: "06:50",
      context: "fasting",
      blood_sugar: [5.6, 6.3, 7.1, 5.9][day % 4],
    }),
    vitalRecord({
      id: `7b2f4c1a-3000-4000-8000-${String(day).padStart(12, "0")}`,
      member_id: grandpa,
      date: localDate(day),
      time: "13:30",
      context: "after_meal",
      blood_sugar: [11.2, 8.4, 9.6, 7.2][day % 4],
    }),
  ]).flat();
  // Grandma only measured her SpO₂, weeks ago.
  const spo2 = [45, 50, 55].map((daysAgo, i) =>
    vitalRecord({ id: `7b2f4c1a-4000-4000-8000-00000000000${i}`, member_id: grandma, date: localDate(daysAgo), oxygen_saturation: 96 + i }),
  );
  // One weight, heavy enough for a four-digit axis label.
  const weight = vitalRecord({ id: "7b2f4c1a-6000-4000-8000-000000000001", member_id: uncle, date: localDate(3), time: "09:00", weight: 142.4 });
  return seed(driver, {
    members: [
      memberRecord({ id: grandpa, name: "李国强", birth_date: "1948-05-02", relationship: "parent", is_default: true }),
      memberRecord({ id: grandma, name: "张秀英", birth_date: "1950-09-12", relationship: "parent", gender: "female" }),
      memberRecord({ id: uncle, name: "王磊", birth_date: "1980-03-08", relationship: "other" }),
    ],
    vitals: [...vitals, ...sugar, ...spo2, weight],
    records: [
      medicalRecord({ id: "7b2f4c1a-5000-4000-8000-000000000001", member_id: grandpa, record_type: "allergy", title: "青霉素", date: localDate(400) }),
      medicalRecord({ id: "7b2f4c1a-5000-4000-8000-000000000002", member_id: grandpa, record_type: "allergy", title: "磺胺类", date: localDate(300) }),
    ],
  });
}

const sizes = [
  [800, 560],
  [1280, 800],
];

async function selectMember(driver, name) {
  await choose(await driver.findElement(By.css('select[aria-label="成员"]')), name);
}

// The sizes, views and checks shared by both themes.
function views(theme, env) {
  describe(`${theme} theme`, () => {
    let app;
    let driver;
    before(async () => {
      app = await startApp({ env });
      driver = app.driver;
      await setUpPassword(driver, "family-pass");
      await seedFamily(driver);
      await openPage(driver, "家庭成员");
      await openPage(driver, "总览");
    });
    after(() => app?.close());

    for (const [width, height] of sizes) {
      test(`${width}×${height}: the dashboard, the vitals chart per context, a long note, the summary`, async () => {
        await driver.manage().window().setRect({ width, height });
        await openPage(driver, "总览");
        await selectMember(driver, "李国强");
        const latest = await driver.wait(until.elementLocated(By.css('section[aria-label="最近体征"]')), uiTimeoutMs);
        await screenshot(driver, `views-${theme}-${width}-dashboard`);
        const sugar = await latest.findElement(By.css('[data-measurement="blood_sugar"]'));
        const bare = (text) => text.replace(/\s+/g, "");
        assert.equal(bare(await sugar.getText()), `血糖餐后11.2mmol/L高${localDate(0)}13:30`);
        const textOf = (selector) => driver.executeScript("return document.querySelector(arguments[0]).textContent;", selector);
        const family = await textOf('[role=group][aria-label="全家"]');
        const own = await textOf('[role=group][aria-label="李国强的记录"]');
        assert.equal(bare(family), "全家3全家成员");
        assert.equal(bare(own), "李国强的记录58体征记录2健康档案2过敏项");
        // The allergies are in view without scrolling.
        const allergyBottom = await driver.executeScript(
          `const panel = document.querySelector('section[aria-label="过敏"]');
           return panel.getBoundingClientRect().bottom <= window.innerHeight ? panel.textContent : null;`,
        );
        assert.equal(allergyBottom, "过敏磺胺类青霉素");
        await screenshot(driver, `views-${theme}-${width}-dashboard`);

        await openPage(driver, "体征记录");
        await clickButton(driver, "血糖");
        const parts = await waitFor(
          async () => {
            const titles = await Promise.all((await driver.findElements(By.css('section[aria-label="趋势图"] h4'))).map((h) => h.getText()));
            return titles.length === 2 ? titles : undefined;
          },
          { timeoutMs: uiTimeoutMs, what: "a chart per context" },
        );
        assert.deepEqual(parts, ["血糖（空腹）", "血糖（餐后）"]);
        const drawn = await waitFor(
          async () => {
            const n = await driver.executeScript(`return document.querySelectorAll('section[aria-label="趋势图"] [data-testid=trend-canvas] canvas').length;`);
            return n === 2 ? n : undefined;
          },
          { timeoutMs: uiTimeoutMs, what: "both charts drawn" },
        );
        assert.equal(drawn, 2);
        await screenshot(driver, `views-${theme}-${width}-vitals-sugar`);

        // The 3,300-character note is clamped in the list and opens in full.
        const note = await driver.wait(until.elementLocated(By.xpath('//button[normalize-space(text())="展开全文"]')), uiTimeoutMs);
        await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' });", note);
        const row = await note.findElement(By.xpath('./ancestor::*[@role="listitem"]'));
        const clampedHeight = (await row.getRect()).height;
        assert.ok(clampedHeight < 200, `a clamped row is ${clampedHeight} px high`);
        await screenshot(driver, `views-${theme}-${width}-vitals-note`);
        await note.click();
        const collapse = await shown(driver, "收起", "button");
        assert.equal(await collapse.getAttribute("aria-expanded"), "true");
        assert.ok((await row.getRect()).height > clampedHeight * 2, "the row grows to show the whole note");

        // Grandma's readings are all weeks old: her chart opens on them, not on an empty tab.
        await selectMember(driver, "张秀英");
        await waitFor(
          async () => (await driver.findElement(By.css('[role=tab][aria-selected="true"]')).getText()) === "血氧",
          { timeoutMs: uiTimeoutMs, what: "grandma's SpO₂ tab" },
        );
        assert.equal(await driver.findElement(By.css("button[aria-pressed=true]")).getText(), "90天");
        // Her page starts at its top, the chart in view, whatever the scroll of grandpa's list.
        const tabsTop = await driver.executeScript(`return document.querySelector('[role=tablist]').getBoundingClientRect().top;`);
        assert.ok(tabsTop > 0 && tabsTop < 200, `the chart's tabs stand at ${tabsTop} px`);
        assert.equal((await driver.findElements(By.xpath('//*[starts-with(normalize-space(text()), "这段时间没有")]'))).length, 0);
        await screenshot(driver, `views-${theme}-${width}-vitals-grandma`);
        // A lone weight: its own tab, drawn on a window of days around it.
        await selectMember(driver, "王磊");
        await waitFor(
          async () => (await driver.findElement(By.css('[role=tab][aria-selected="true"]')).getText()) === "体重",
          { timeoutMs: uiTimeoutMs, what: "the weight tab" },
        );
        await driver.wait(until.elementLocated(By.css("[data-testid=trend-canvas] canvas")), uiTimeoutMs);
        await screenshot(driver, `views-${theme}-${width}-vitals-lone-weight`);
        await selectMember(driver, "李国强");

        await openPage(driver, "总览");
        await clickButton(driver, "生成就诊摘要");
        const sheet = await driver.wait(until.elementLocated(By.css('article[aria-label="就诊摘要"]')), uiTimeoutMs);
        await driver.wait(until.elementTextContains(sheet, "血糖（餐后）"), uiTimeoutMs);
        const text = await sheet.getText();
        for (const words of ["收缩压", "心率", "血糖（空腹）", "血糖（餐后）"]) assert.ok(text.includes(words), `${words} in ${text}`);
        assert.doesNotMatch(text, /体温|血氧|最近体重/);
        await screenshot(driver, `views-${theme}-${width}-summary`);
        await driver.executeScript(`document.querySelector('article[aria-label="就诊摘要"] figure')?.scrollIntoView();`);
        await screenshot(driver, `views-${theme}-${width}-summary-charts`);
        await clickButton(driver, "返回");
      });
    }
  });
}

views("light", {});
views("dark", { GTK_THEME: "Adwaita:dark" });
