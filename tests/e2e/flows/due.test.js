// What is due, in the real window on the real core and clock: a child's
// vaccination schedule matched to her 疫苗接种 records, a recurring item of her
// mother's, the dashboard's 近期待办 across the family, 不适用 and 改日期 on a dose,
// and a record added on the records page doing a dose; screenshots of the
// dashboard and the 待办事项 page in both themes at 800×560 and 1280×800.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By } from "selenium-webdriver";

import { invoke, screenshot, xpathLiteral } from "../lib/page.js";
import { localDate, medicalRecord, memberRecord, seed } from "../lib/records.js";
import { startApp } from "../lib/session.js";
import { clickButton, dialog, dialogClosed, openPage, setUpPassword, shown } from "../lib/ui.js";
import { waitFor } from "../lib/processes.js";

// The local date `months` calendar months after `date` (YYYY-MM-DD), clamped to the month's end.
function addMonths(date, months) {
  const [year, month, day] = date.split("-").map(Number);
  const index = year * 12 + (month - 1) + months;
  const last = new Date(Date.UTC(Math.floor(index / 12), (index % 12) + 1, 0)).getUTCDate();
  const pad = (n) => String(n).padStart(2, "0");
  return `${Math.floor(index / 12)}-${pad((index % 12) + 1)}-${pad(Math.min(day, last))}`;
}

// Born 80 days ago: the 2-month doses are overdue by about three weeks, the 3-month one is due
// within two weeks, the 4-month ones later.
const birth = localDate(80);
const mother = memberRecord({ id: "d0e1f2a3-0000-4000-8000-000000000001", name: "王芳", relationship: "self", gender: "female", birth_date: "1988-04-12", is_default: true });
const child = memberRecord({ id: "d0e1f2a3-0000-4000-8000-000000000002", name: "李小雨", relationship: "child", gender: "female", birth_date: birth });

async function seedFamily(driver) {
  const vaccination = (id, title, date) =>
    medicalRecord({ id: `d0e1f2a3-1000-4000-8000-00000000000${id}`, member_id: child.id, record_type: "vaccine", title, date });
  await seed(driver, {
    members: [mother, child],
    records: [
      vaccination(1, "乙肝疫苗 第1针", birth),
      vaccination(2, "卡介苗", birth),
      vaccination(3, "乙肝疫苗 第２针", addMonths(birth, 1)),
    ],
  });
  const dental = {
    id: "d0e1f2a3-2000-4000-8000-000000000001",
    member_id: mother.id,
    title: "牙科检查",
    every_months: 6,
    in_month: 0,
    start_date: localDate(3),
    created_at: "2026-12-01T08:00:00.000Z",
    updated_at: "2026-12-01T08:00:00.000Z",
  };
  assert.equal((await invoke(driver, "create_recurring_item", { item: dental })).ok, true);
}

// The row of the schedule titled `title` on the 待办事项 page.
function scheduleRow(driver, title) {
  return driver.findElement(
    By.xpath(`//section[@aria-label="接种计划"]//div[@role="listitem"][.//div[normalize-space(text())=${xpathLiteral(title)}]]`),
  );
}

async function badgeOf(driver, title) {
  return (await scheduleRow(driver, title)).findElement(By.css("[data-state]")).getText();
}

async function waitForBadge(driver, title, text) {
  await waitFor(async () => (await badgeOf(driver, title)) === text, { what: `${title} to show ${text}` });
}

async function screenshots(driver, theme) {
  for (const [width, height] of [
    [800, 560],
    [1280, 800],
  ]) {
    await driver.manage().window().setRect({ width, height });
    await openPage(driver, "总览");
    await shown(driver, "近期待办", "h3");
    await screenshot(driver, `${theme}-due-dashboard-${width}`);
    // The child's 待办事项, from her item.
    await (await shown(driver, "百白破疫苗 第1剂", "span")).click();
    await shown(driver, "参考国家免疫规划程序，以接种单位通知为准", "p");
    await screenshot(driver, `${theme}-due-page-${width}`);
  }
  await clickButton(driver, "新增定期事项");
  await dialog(driver, "为 李小雨 新增定期事项");
  await screenshot(driver, `${theme}-due-recurring-editor`);
  await clickButton(driver, "取消");
  await dialogClosed(driver);
}

describe("what is due", () => {
  let app;
  let driver;
  before(async () => {
    app = await startApp();
    driver = app.driver;
    await setUpPassword(driver, "family-pass");
    await seedFamily(driver);
    // The pages read the family when they open: away and back.
    await openPage(driver, "待办事项");
  });
  after(() => app?.close());

  test("the dashboard's 近期待办 lists the family's overdue and soon-due items, the overdue first", async () => {
    await openPage(driver, "总览");
    const panel = await driver.wait(async () => {
      const found = await driver.findElements(By.css('section[aria-label="近期待办"]'));
      return found[0];
    }, 20000);
    await shown(driver, "百白破疫苗 第1剂", "span");
    const rows = await panel.findElements(By.css("li"));
    const texts = await Promise.all(rows.map((row) => driver.executeScript("return arguments[0].textContent;", row)));
    // Overdue: the two-month doses (no record) and the mother's dental check (due 3 days ago); due
    // soon: the three-month dose.
    assert.match(texts[0], /^已逾期/);
    assert.ok(texts.some((text) => text.includes("王芳") && text.includes("牙科检查")), texts.join(" | "));
    assert.ok(texts.some((text) => text.includes("李小雨") && text.includes("百白破疫苗 第1剂")), texts.join(" | "));
    assert.ok(!texts.some((text) => text.includes("乙肝疫苗 第2剂")), "a dose recorded as 第２针 is done");
  });

  test("screenshots in the light theme", async () => {
    await screenshots(driver, "light");
  });

  test("the 待办事项 page marks a dose 不适用, gives one another date typed in Chinese, and a new record does one", async () => {
    await openPage(driver, "总览");
    await (await shown(driver, "脊灰灭活疫苗 第1剂", "span")).click();
    await shown(driver, "参考国家免疫规划程序，以接种单位通知为准", "p");
    assert.equal(await badgeOf(driver, "乙肝疫苗 第2剂"), "已完成");
    assert.equal(await badgeOf(driver, "脊灰灭活疫苗 第1剂"), "已逾期");

    await (await scheduleRow(driver, "脊灰灭活疫苗 第1剂")).findElement(By.xpath('.//button[text()="不适用"]')).click();
    await waitForBadge(driver, "脊灰灭活疫苗 第1剂", "不适用");

    await (await scheduleRow(driver, "百白破疫苗 第1剂")).findElement(By.xpath('.//button[text()="改日期"]')).click();
    const moving = await dialog(driver, "改日期：百白破疫苗 第1剂");
    const field = await moving.findElement(By.xpath('.//label[normalize-space(text())="新的日期"]/following-sibling::input'));
    await driver.executeScript("arguments[0].select();", field);
    const target = localDate(-40);
    const [year, month, day] = target.split("-").map(Number);
    await field.sendKeys(`${year}年${month}月${day}日`);
    await clickButton(driver, "保存", moving);
    await dialogClosed(driver);
    await waitForBadge(driver, "百白破疫苗 第1剂", "以后");
    assert.match(await (await scheduleRow(driver, "百白破疫苗 第1剂")).getText(), new RegExp(`${target}（已改期）`));

    // A 疫苗接种 record titled with Chinese numerals does the 3-month dose.
    await openPage(driver, "健康档案");
    await clickButton(driver, "新增记录");
    const editor = await dialog(driver, "为 李小雨 新增记录");
    await (await editor.findElement(By.css('input[placeholder="标题"]'))).sendKeys("脊灰灭活疫苗 第二剂");
    await (await editor.findElement(By.css('select[aria-label="类型"]'))).findElement(By.xpath('./option[text()="疫苗接种"]')).click();
    await clickButton(driver, "保存", editor);
    await dialogClosed(driver);
    await openPage(driver, "待办事项");
    await waitForBadge(driver, "脊灰灭活疫苗 第2剂", "已完成");
  });

  test("a recurring item added from the editor is stored for the member and listed", async () => {
    await openPage(driver, "待办事项");
    await clickButton(driver, "新增定期事项");
    const editor = await dialog(driver, "为 李小雨 新增定期事项");
    await clickButton(driver, "流感疫苗", editor);
    await clickButton(driver, "保存", editor);
    await dialogClosed(driver);
    await shown(driver, "每年 9 月", "span");
    const stored = await invoke(driver, "get_recurring_items", { memberId: child.id });
    assert.equal(stored.ok, true);
    assert.deepEqual(
      stored.value.map(({ title, every_months, in_month }) => ({ title, every_months, in_month })),
      [{ title: "流感疫苗", every_months: 12, in_month: 9 }],
    );
  });

});

describe("what is due, dark theme", () => {
  let app;
  let driver;
  before(async () => {
    app = await startApp({ env: { GTK_THEME: "Adwaita:dark" } });
    driver = app.driver;
    await setUpPassword(driver, "family-pass");
    await seedFamily(driver);
  });
  after(() => app?.close());

  test("screenshots in the dark theme", async () => {
    await openPage(driver, "待办事项");
    await openPage(driver, "总览");
    await screenshots(driver, "dark");
  });
});
