// The 用药 page in the real window: a grandfather's plans seeded through the
// core (one stopped, one taken as needed, one 常用药 record not yet a plan),
// a month of recorded doses, a dose of today pressed 已服用 on the page and
// found recorded by the core, and screenshots in both themes at the
// smallest window and a large one (test-artifacts/<theme>-<width>-medications-*.png).
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By, until } from "selenium-webdriver";

import { invoke, screenshot } from "../lib/page.js";
import { localDate, medicalRecord, memberRecord, seed } from "../lib/records.js";
import { startApp } from "../lib/session.js";
import { clickButton, dialog, dialogClosed, openPage, setUpPassword, shown, uiTimeoutMs } from "../lib/ui.js";
import { waitFor } from "../lib/processes.js";

const grandfather = memberRecord({ id: "m-grandpa", name: "李国强", relationship: "parent", is_default: true });

function plan(fields) {
  return {
    member_id: grandfather.id,
    dose: "",
    times: ["08:00"],
    every_days: 1,
    weekdays: [],
    as_needed: false,
    stop_date: "",
    stop_reason: "",
    reason: "",
    prescriber: "",
    notes: "",
    reminders: true,
    created_at: "2026-01-01T08:00:00.000Z",
    updated_at: "2026-01-01T08:00:00.000Z",
    source_record_id: "",
    ...fields,
  };
}

const plans = [
  plan({ id: "p-amlodipine", name: "苯磺酸氨氯地平片", dose: "5 mg", times: ["08:00", "20:00"], start_date: localDate(40), reason: "高血压", prescriber: "刘医生" }),
  plan({ id: "p-metformin", name: "二甲双胍", dose: "0.5 g", times: ["07:30", "12:00", "18:30"], start_date: localDate(20), reason: "2 型糖尿病" }),
  plan({ id: "p-nifedipine", name: "硝苯地平", dose: "10 mg", start_date: localDate(90), stop_date: localDate(41), stop_reason: "换用氨氯地平" }),
  plan({ id: "p-ibuprofen", name: "布洛芬", dose: "1 片", times: [], as_needed: true, start_date: localDate(90), reason: "关节痛" }),
];

async function seedMedicines(driver) {
  await seed(driver, {
    members: [grandfather],
    records: [
      medicalRecord({ id: "r-calcium", member_id: grandfather.id, record_type: "medication", title: "钙尔奇 D", date: localDate(200), doctor: "陈医生" }),
    ],
  });
  for (const medication of plans) {
    const answer = await invoke(driver, "create_medication", { medication });
    assert.equal(answer.ok, true, JSON.stringify(answer));
  }
  // A month of doses: most taken, every fifth evening dose skipped, some never recorded (missed).
  for (let daysAgo = 29; daysAgo >= 1; daysAgo -= 1) {
    const date = localDate(daysAgo);
    for (const [id, time, recordIt] of [
      ["p-amlodipine", "08:00", daysAgo % 7 !== 3],
      ["p-amlodipine", "20:00", daysAgo % 5 !== 0],
      ["p-metformin", "07:30", daysAgo <= 20 && daysAgo % 9 !== 4],
      ["p-metformin", "12:00", daysAgo <= 20],
      ["p-metformin", "18:30", daysAgo <= 20 && daysAgo !== 2],
    ]) {
      if (!recordIt) continue;
      const status = id === "p-amlodipine" && time === "20:00" && daysAgo % 6 === 0 ? "skipped" : "taken";
      const answer = await invoke(driver, "record_dose", { medicationId: id, scheduledAt: `${date}T${time}`, status });
      assert.equal(answer.ok, true, JSON.stringify(answer));
    }
  }
}

async function screenshots(driver, theme) {
  for (const [width, height] of [
    [800, 560],
    [1280, 800],
  ]) {
    const name = (step) => `${theme}-${width}-medications-${step}`;
    await driver.manage().window().setRect({ width, height });
    await openPage(driver, "用药");
    await shown(driver, "今日服药", "h3");
    const scrollTo = (top) =>
      driver.executeScript(`document.querySelector('section[aria-label="今日服药"]').parentElement.scrollTop = ${top};`);
    await scrollTo(0);
    await screenshot(driver, name("page"));
    await scrollTo(10000);
    await screenshot(driver, name("page-end"));
    await clickButton(driver, "新增用药计划");
    const editor = await dialog(driver, "为 李国强 新增用药计划");
    await (await editor.findElement(By.xpath('.//label[normalize-space(text())="第 1 次"]/following-sibling::input'))).clear();
    await (await editor.findElement(By.xpath('.//label[normalize-space(text())="第 1 次"]/following-sibling::input'))).sendKeys("２５:００");
    await clickButton(driver, "保存", editor);
    await shown(driver, "请输入有效的时间，如 08:00", "p");
    await screenshot(driver, name("editor"));
    await clickButton(driver, "取消", editor);
    await dialogClosed(driver);
  }
}

for (const theme of ["light", "dark"]) {
  describe(`用药 page, ${theme} theme`, () => {
    let app;
    let driver;
    before(async () => {
      app = await startApp(theme === "dark" ? { env: { GTK_THEME: "Adwaita:dark" } } : {});
      driver = app.driver;
      await setUpPassword(driver, "family-pass");
      await seedMedicines(driver);
    });
    after(() => app?.close());

    if (theme === "light") {
      test("today's doses are listed; 已服用 on the page records the dose in the core", async () => {
        await openPage(driver, "用药");
        const today = await driver.findElement(By.css('section[aria-label="今日服药"]'));
        const rows = await today.findElements(By.css("li"));
        assert.equal(rows.length, 5, "two doses of one plan and three of the other");
        await (await today.findElement(By.css('button[aria-label="二甲双胍 12:00 已服用"]'))).click();
        const entry = await waitFor(
          async () => {
            const answer = await invoke(driver, "get_dose_log", { memberId: grandfather.id, from: localDate(0), to: localDate(0) });
            return answer.value.find((e) => e.medication_id === "p-metformin" && e.scheduled_at.endsWith("12:00") && e.recorded_at !== "");
          },
          { what: "the dose to be recorded" },
        );
        assert.ok(["taken", "late"].includes(entry.status), entry.status);
        await waitFor(
          async () =>
            (await (await today.findElement(By.css('button[aria-label="二甲双胍 12:00 已服用"]'))).getAttribute("disabled")) !== null,
          { what: "the pressed button to be done" },
        );
        // The stopped plan is listed apart, the 常用药 record offered as a plan.
        await shown(driver, "已停用", "h3");
        await shown(driver, "钙尔奇 D", "span");
      });

      test("the emergency card lists the current plans, not the stopped one, and the 常用药 record apart; the summary lists the stop", async () => {
        await driver.manage().window().setRect({ width: 1280, height: 800 });
        await openPage(driver, "总览");
        await clickButton(driver, "紧急信息卡");
        const card = await driver.wait(until.elementLocated(By.css('article[aria-label="紧急信息卡"]')), uiTimeoutMs);
        const text = await card.getText();
        const current = text.slice(text.indexOf("当前用药："), text.indexOf("健康档案中的常用药记录"));
        for (const plan of ["二甲双胍 0.5 g（每天 07:30、12:00、18:30）", "苯磺酸氨氯地平片 5 mg（每天 08:00、20:00）", "布洛芬 1 片（按需服用）"]) {
          assert.ok(current.includes(plan), `${plan} in ${text}`);
        }
        assert.match(text, /健康档案中的常用药记录，未注明是否仍在服用：钙尔奇 D/);
        assert.doesNotMatch(text, /硝苯地平/);
        await screenshot(driver, "light-1280-medications-emergency-card");
        await clickButton(driver, "返回");
        await clickButton(driver, "生成就诊摘要");
        const sheet = await driver.wait(until.elementLocated(By.css('article[aria-label="就诊摘要"]')), uiTimeoutMs);
        await waitFor(async () => (await sheet.getText()).includes("近 90 天停用"), { what: "the summary's stopped plans" });
        assert.match(await sheet.getText(), /近 90 天停用.*硝苯地平10 mg · 每天 08:00.*换用氨氯地平/);
        await driver.executeScript(`arguments[0].querySelector("h2")?.scrollIntoView();`, await sheet.findElement(By.xpath('.//h2[normalize-space(text())="当前用药"]/..')));
        await screenshot(driver, "light-1280-medications-summary");
        await clickButton(driver, "返回");
      });
    }

    test("screenshots at 800×560 and 1280×800", async () => {
      await screenshots(driver, theme);
    });
  });
}
