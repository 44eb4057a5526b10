// The page as a family sees it in the real window: dates proposed in the
// local calendar (a UTC+8 morning before 08:00 is still yesterday in UTC),
// native controls that follow the dark theme, and a screenshot of every
// page in both themes at the window's smallest size, 800×560, under
// test-artifacts/ for a person to look at.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By } from "selenium-webdriver";

import { screenshot } from "../lib/page.js";
import { medicalRecord, memberRecord, seed, vitalRecord } from "../lib/records.js";
import { startApp } from "../lib/session.js";
import { clickButton, dialog, dialogClosed, openPage, question, setUpPassword, shown, waitForRows } from "../lib/ui.js";

const grandfather = memberRecord({
  id: "5f0c1d1e-0000-4000-8000-000000000001",
  name: "李国强",
  birth_date: "1948-05-02",
  relationship: "parent",
  is_default: true,
  created_at: "2026-09-01T08:00:00.000Z",
});
const family = [
  grandfather,
  { ...grandfather, id: "5f0c1d1e-0000-4000-8000-000000000002", name: "李娜", birth_date: "1982-11-20", relationship: "self", gender: "female", is_default: false },
  { ...grandfather, id: "5f0c1d1e-0000-4000-8000-000000000003", name: "王磊", birth_date: "1980-03-08", relationship: "spouse", is_default: false },
  { ...grandfather, id: "5f0c1d1e-0000-4000-8000-000000000004", name: "王小雨", birth_date: "2015-07-01", relationship: "child", gender: "female", is_default: false },
];

// Three months of the grandparent's morning blood pressure, a weight now and then, and records of every type.
function seedFamily(driver) {
  const vitals = Array.from({ length: 90 }, (_, day) => {
    const date = new Date(Date.UTC(2026, 8, 17 + day)).toISOString().slice(0, 10);
    return vitalRecord({
      id: `5f0c1d1e-1000-4000-8000-${String(day).padStart(12, "0")}`,
      member_id: grandfather.id,
      date,
      weight: day % 14 === 0 ? 68.5 : null,
      systolic: 128 + (day % 9),
      diastolic: 78 + (day % 5),
      heart_rate: 66 + (day % 7),
      blood_sugar: day % 10 === 0 ? 6.1 : null,
      notes: day % 30 === 0 ? "晨起，服药前" : "",
      created_at: `${date}T00:05:00.000Z`,
    });
  });
  const records = [
    ["checkup", "年度体检", "市第一人民医院", "陈医生", "血脂偏高，三个月后复查。"],
    ["allergy", "青霉素过敏", "", "", "皮疹，2010 年确诊。"],
    ["medication", "苯磺酸氨氯地平片", "社区卫生服务中心", "刘医生", "每日早晨一片。"],
    ["vaccine", "流感疫苗", "社区卫生服务中心", "", ""],
  ].map(([type, title, hospital, doctor, content], index) =>
    medicalRecord({
      id: `5f0c1d1e-2000-4000-8000-00000000000${index}`,
      member_id: grandfather.id,
      record_type: type,
      title,
      date: `2026-1${index % 3}-0${index + 1}`,
      hospital,
      doctor,
      content,
      created_at: "2026-12-01T08:00:00.000Z",
      updated_at: "2026-12-01T08:00:00.000Z",
    }),
  );
  return seed(driver, { members: family, vitals, records });
}

// Makes the page's clock read `iso` (the core keeps its own).
function freezePageClock(driver, iso) {
  return driver.executeScript(
    `const Real = window.__realDate ?? Date;
     const fixed = Real.parse(arguments[0]);
     window.__realDate = Real;
     window.Date = class extends Real {
       constructor(...args) { if (args.length === 0) super(fixed); else super(...args); }
       static now() { return fixed; }
     };`,
    iso,
  );
}

// Screenshots of the lock screen and every page (with an open editor and a question) as `theme`-NAME.png.
async function screenshotEveryPage(driver, theme) {
  await driver.manage().window().setRect({ width: 800, height: 560 });
  await openPage(driver, "总览");
  await shown(driver, "最近体征", "h3");
  await screenshot(driver, `${theme}-dashboard`);
  await openPage(driver, "体征记录");
  await waitForRows(driver, (rows) => rows.length > 3, "the measurements");
  await screenshot(driver, `${theme}-vitals`);
  await clickButton(driver, "记录体征");
  const editor = await dialog(driver, "为 李国强 记录体征");
  await (await editor.findElement(By.xpath('.//label[span[normalize-space(text())="收缩压（mmHg）"]]//input'))).sendKeys("1380");
  await clickButton(driver, "保存", editor);
  await shown(driver, "收缩压应在 50–260 mmHg 之间", "p");
  await screenshot(driver, `${theme}-vitals-editor`);
  await clickButton(driver, "取消", editor);
  await dialogClosed(driver);
  await openPage(driver, "健康档案");
  await waitForRows(driver, (rows) => rows.length === 4, "the records");
  await (await driver.findElement(By.css('button[aria-label="展开“年度体检”"]'))).click();
  await screenshot(driver, `${theme}-records`);
  await openPage(driver, "家庭成员");
  await waitForRows(driver, (rows) => rows.length === 4, "the family");
  await screenshot(driver, `${theme}-members`);
  await (await driver.findElements(By.css('button[aria-label="删除"]')))[1].click();
  await question(driver, "删除成员");
  await screenshot(driver, `${theme}-members-question`);
  await clickButton(driver, "取消");
  await dialogClosed(driver);
  await openPage(driver, "设置");
  await shown(driver, "设置", "h2");
  await screenshot(driver, `${theme}-settings`);
  await driver.executeScript(`window.dispatchEvent(new CustomEvent("kinfolio-lock", { detail: { reason: "desktop" } }));`);
  await shown(driver, "已自动锁定：桌面已锁定", "p");
  await screenshot(driver, `${theme}-lock`);
}

describe("light theme in UTC+8", () => {
  let app;
  let driver;
  before(async () => {
    app = await startApp({ env: { TZ: "Asia/Shanghai" } });
    driver = app.driver;
    await setUpPassword(driver, "family-pass");
    await seedFamily(driver);
  });
  after(() => app?.close());

  test("before 08:00 local time a new measurement and a new record are dated with the local day", async () => {
    assert.equal(await driver.executeScript("return Intl.DateTimeFormat().resolvedOptions().timeZone;"), "Asia/Shanghai");
    // 07:30 on 16 December in UTC+8 is still 15 December in UTC.
    await freezePageClock(driver, "2026-12-15T23:30:00.000Z");
    await openPage(driver, "体征记录");
    await clickButton(driver, "记录体征");
    const vitalEditor = await dialog(driver, "为 李国强 记录体征");
    const vitalDate = await vitalEditor.findElement(By.xpath('.//label[normalize-space(text())="日期"]/following-sibling::input'));
    assert.equal(await vitalDate.getAttribute("value"), "2026-12-16");
    await clickButton(driver, "取消", vitalEditor);
    await dialogClosed(driver);

    await openPage(driver, "健康档案");
    await clickButton(driver, "新增记录");
    const recordEditor = await dialog(driver, "为 李国强 新增记录");
    const recordDate = await recordEditor.findElement(By.xpath('.//label[normalize-space(text())="日期"]/following-sibling::input'));
    assert.equal(await recordDate.getAttribute("value"), "2026-12-16");
    await clickButton(driver, "取消", recordEditor);
    await dialogClosed(driver);
    await driver.executeScript("window.Date = window.__realDate;");
  });

  test("screenshots of every page at 800×560", async () => {
    await screenshotEveryPage(driver, "light");
  });
});

describe("dark theme", () => {
  let app;
  let driver;
  before(async () => {
    app = await startApp({ env: { GTK_THEME: "Adwaita:dark" } });
    driver = app.driver;
    await setUpPassword(driver, "family-pass");
    await seedFamily(driver);
  });
  after(() => app?.close());

  test("native controls follow the theme: a select's text stands out from its background", async () => {
    assert.equal(await driver.executeScript('return matchMedia("(prefers-color-scheme: dark)").matches;'), true);
    await openPage(driver, "家庭成员");
    await clickButton(driver, "添加成员");
    const editor = await dialog(driver, "添加成员");
    const select = await editor.findElement(By.css('select[aria-label="关系"]'));
    const [text, background, scheme] = await driver.executeScript(
      `const style = getComputedStyle(arguments[0]);
       return [style.color, style.backgroundColor, getComputedStyle(document.documentElement).colorScheme];`,
      select,
    );
    assert.equal(scheme, "dark");
    assert.notEqual(text, background);
    // Light text on a dark field.
    const brightness = (rgb) => rgb.match(/\d+/g).slice(0, 3).map(Number).reduce((a, b) => a + b, 0);
    assert.ok(brightness(text) > brightness(background) + 300, `${text} on ${background}`);
    await screenshot(driver, "dark-members-editor");
    await clickButton(driver, "取消", editor);
    await dialogClosed(driver);
  });

  test("screenshots of every page at 800×560", async () => {
    await screenshotEveryPage(driver, "dark");
  });
});
