// 最近删除 in the real window: a measurement deleted on its page is put back
// from Settings after its 撤销 toast has gone, and a member deleted after the
// question that counts what goes with her comes back with every measurement
// and record, exactly as stored. Then screenshots of the changed screens
// (the Settings card, the member question) in both themes at 800×560 and
// 1280×800.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By } from "selenium-webdriver";

import { invoke, screenshot } from "../lib/page.js";
import { waitFor } from "../lib/processes.js";
import { localDate, medicalRecord, memberRecord, seed, vitalRecord } from "../lib/records.js";
import { startApp } from "../lib/session.js";
import {
  clickButton,
  dialogClosed,
  expectNoToast,
  expectNotice,
  openPage,
  question,
  rowWith,
  setUpPassword,
  shown,
  uiTimeoutMs,
  waitForRows,
} from "../lib/ui.js";

// 李国强 (the default member) with one reading; 外婆 with twelve readings and two records.
const grandpaReading = vitalRecord({
  id: "v-grandpa",
  member_id: "m-grandpa",
  date: localDate(2),
  time: "07:30",
  systolic: 128,
  diastolic: 82,
  created_at: "2026-06-01T00:30:00.000Z",
  updated_at: "2026-06-02T01:00:00.000Z",
});
const family = {
  members: [
    memberRecord({ id: "m-grandpa", name: "李国强", is_default: true, relationship: "parent", updated_at: "2026-01-02T00:00:00.000Z" }),
    memberRecord({
      id: "m-grandma",
      name: "外婆",
      gender: "female",
      relationship: "parent",
      birth_date: "1948-03-08",
      created_at: "2026-01-03T00:00:00.000Z",
      updated_at: "2026-02-04T00:00:00.000Z",
    }),
  ],
  vitals: [
    grandpaReading,
    ...Array.from({ length: 12 }, (_, day) =>
      vitalRecord({
        id: `v-grandma-${day}`,
        member_id: "m-grandma",
        date: localDate(day + 1),
        heart_rate: 70 + day,
        weight: 52.5,
        created_at: `2026-03-${String(day + 10).padStart(2, "0")}T00:00:00.000Z`,
        updated_at: `2026-04-${String(day + 10).padStart(2, "0")}T00:00:00.000Z`,
      }),
    ),
  ],
  records: [
    medicalRecord({ id: "r-grandma-1", member_id: "m-grandma", record_type: "allergy", title: "青霉素", date: "2020-05-01" }),
    medicalRecord({ id: "r-grandma-2", member_id: "m-grandma", record_type: "medication", title: "氨氯地平", date: "2025-09-09" }),
  ],
};

// The 最近删除 card and its rows' texts.
async function deletedCard(driver) {
  await openPage(driver, "设置");
  await shown(driver, "设置", "h2");
  const heading = await shown(driver, "最近删除", "h3");
  const card = await heading.findElement(By.xpath("./ancestor::section[1]"));
  await driver.executeScript("arguments[0].scrollIntoView({ block: 'start' });", card);
  return card;
}

async function deletedRows(card) {
  return Promise.all((await card.findElements(By.css("li"))).map((row) => row.getText()));
}

// Everything stored of the family, read through the core.
async function storedFamily(driver) {
  const members = (await invoke(driver, "get_all_members")).value;
  const rows = { members, vitals: {}, records: {} };
  for (const member of members) {
    rows.vitals[member.id] = (await invoke(driver, "get_vitals", { memberId: member.id })).value;
    rows.records[member.id] = (await invoke(driver, "get_records", { memberId: member.id, recordType: "" })).value;
  }
  return rows;
}

describe("最近删除", () => {
  let app;
  let driver;
  let before_;
  before(async () => {
    app = await startApp();
    driver = app.driver;
    await setUpPassword(driver, "family-pass");
    await seed(driver, family);
    before_ = await storedFamily(driver);
  });
  after(() => app?.close());

  test("a reading deleted on its page comes back from Settings after the 撤销 toast has gone", async () => {
    await openPage(driver, "体征记录");
    await waitForRows(driver, (rows) => rows.length === 1 && rows[0].includes("128/82"), "李国强's reading");
    const row = await driver.findElement(By.css("[role=listitem]"));
    await (await row.findElement(By.css('button[aria-label="删除"]'))).click();
    await waitForRows(driver, (rows) => rows.length === 0, "the reading to go");
    await expectNotice(driver, `已删除 ${grandpaReading.date} 的体征记录。`);
    // The toast passes after its 8 seconds; the chance to undo there with it.
    await waitFor(async () => (await driver.findElements(By.xpath('//main//button[normalize-space(text())="撤销"]'))).length === 0, {
      timeoutMs: 20000,
      what: "the 撤销 toast to pass",
    });
    assert.deepEqual((await invoke(driver, "get_vitals", { memberId: "m-grandpa" })).value, []);

    const card = await deletedCard(driver);
    const rows = await deletedRows(card);
    assert.equal(rows.length, 1);
    assert.match(rows[0], new RegExp(`^体征记录 ${grandpaReading.date} 07:30：血压：128/82 mmHg`));
    assert.match(rows[0], /李国强 · 删除于 \d{4}-\d\d-\d\d \d\d:\d\d · 还剩 30 天/);
    await clickButton(driver, "恢复", card);
    await shown(driver, `已恢复：体征记录 ${grandpaReading.date} 07:30：血压：128/82 mmHg`, "p");
    await shown(driver, "最近 30 天内没有删除的内容", "p");
    // Back exactly as stored: same id, same times, every field.
    assert.deepEqual(await storedFamily(driver), before_);
    await openPage(driver, "体征记录");
    await waitForRows(driver, (rows) => rows.length === 1 && rows[0].includes("128/82"), "the reading back in its list");
    await expectNoToast(driver);
  });

  test("a deleted member says what goes with her, and comes back from Settings with all of it", async () => {
    await openPage(driver, "家庭成员");
    await waitForRows(driver, (rows) => rows.length === 2, "two members");
    await (await (await rowWith(driver, "外婆")).findElement(By.css('button[aria-label="删除"]'))).click();
    const ask = await question(driver, "删除成员");
    await waitFor(async () => (await ask.getText()).includes("将同时删除 12 条体征记录和 2 条健康档案"), {
      timeoutMs: uiTimeoutMs,
      what: "the counts in the question",
    });
    assert.match(await ask.getText(), /删除成员 外婆 及其全部记录？将同时删除 12 条体征记录和 2 条健康档案。删除后 30 天内可在“设置 › 最近删除”中恢复。/);
    await clickButton(driver, "删除", ask);
    await dialogClosed(driver);
    await waitForRows(driver, (rows) => rows.length === 1 && rows[0].includes("李国强"), "only 李国强 left");
    assert.deepEqual((await invoke(driver, "get_vitals", { memberId: "m-grandma" })).value, []);
    assert.deepEqual((await invoke(driver, "get_records", { memberId: "m-grandma", recordType: "" })).value, []);
    // Gone from the backup too.
    const backup = (await invoke(driver, "export_data")).value;
    assert.doesNotMatch(backup, /外婆|m-grandma|v-grandma/);

    const card = await deletedCard(driver);
    const rows = await deletedRows(card);
    assert.equal(rows.length, 1);
    assert.match(rows[0], /^成员 外婆（12 条体征记录、2 条健康档案）/);
    await clickButton(driver, "恢复", card);
    await shown(driver, "已恢复：成员 外婆（12 条体征记录、2 条健康档案）", "p");
    assert.deepEqual(await storedFamily(driver), before_);
    await openPage(driver, "家庭成员");
    await waitForRows(driver, (rows) => rows.length === 2 && rows.some((r) => r.includes("外婆")), "外婆 back in the family");
    await expectNoToast(driver);
  });
});

// The changed screens, each theme in a window of its own.
for (const theme of ["light", "dark"]) {
  describe(`最近删除 screens, ${theme}`, () => {
    let app;
    let driver;
    before(async () => {
      app = await startApp(theme === "dark" ? { env: { GTK_THEME: "Adwaita:dark" } } : {});
      driver = app.driver;
      await setUpPassword(driver, "family-pass");
      await seed(driver, family);
      for (const [cmd, id] of [
        ["delete_record", "r-grandma-1"],
        ["delete_vital", "v-grandpa"],
        ["delete_vital", "v-grandma-3"],
      ]) {
        assert.equal((await invoke(driver, cmd, { id })).ok, true);
      }
    });
    after(() => app?.close());

    test("the Settings card and the member question at 800×560 and 1280×800", async () => {
      for (const [width, height] of [
        [800, 560],
        [1280, 800],
      ]) {
        await driver.manage().window().setRect({ width, height });
        const card = await deletedCard(driver);
        assert.equal((await deletedRows(card)).length, 3);
        await screenshot(driver, `${theme}-recently-deleted-${width}x${height}`);
        await openPage(driver, "家庭成员");
        await (await (await rowWith(driver, "外婆")).findElement(By.css('button[aria-label="删除"]'))).click();
        const ask = await question(driver, "删除成员");
        await waitFor(async () => (await ask.getText()).includes("将同时删除 11 条体征记录和 1 条健康档案"), {
          timeoutMs: uiTimeoutMs,
          what: "the counts in the question",
        });
        await screenshot(driver, `${theme}-member-delete-question-${width}x${height}`);
        await clickButton(driver, "取消", ask);
        await dialogClosed(driver);
      }
    });
  });
}
