// The four data pages in the real window, as one family's session: two
// members and the default between them, a measurement for the named member
// (and its undone deletion), records of several types under the filter, the
// dashboard's summary of it all and the deletion of a member after the
// in-page question. One app (fresh HOME, password set up first) serves
// the file; each step builds on the data the earlier ones left.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";

import { invoke, screenshot } from "../lib/page.js";
import { waitFor } from "../lib/processes.js";
import {
  choose,
  clickButton,
  dialog,
  dialogClosed,
  expectNoToast,
  expectNotice,
  localToday,
  numberField,
  openPage,
  question,
  rowTexts,
  rowWith,
  shown,
  startWithPassword,
  uiTimeoutMs,
  waitForRows,
} from "../lib/ui.js";

// The row of member `name` carries the default star / offers "设为默认".
async function memberRow(driver, name) {
  const row = await rowWith(driver, name);
  return {
    starred: (await row.findElements(By.css('[aria-label="默认成员"]'))).length === 1,
    offersDefault: (await row.findElements(By.xpath('.//button[normalize-space(text())="设为默认"]'))).length === 1,
  };
}

async function membersByName(driver) {
  const { value } = await invoke(driver, "get_all_members");
  return Object.fromEntries(value.map((member) => [member.name, member]));
}

describe("data pages", () => {
  let app;
  let driver;
  before(async () => {
    app = await startWithPassword("family-pass");
    driver = app.driver;
  });
  after(() => app?.close());

  // Adds a member through the editor; `choices` picks gender and relationship by label.
  async function addMember(name, choices = {}) {
    await clickButton(driver, "添加成员");
    const editor = await dialog(driver, "添加成员");
    await editor.findElement(By.css('input[placeholder="姓名"]')).sendKeys(name);
    if (choices.gender) await choose(await editor.findElement(By.css('select[aria-label="性别"]')), choices.gender);
    if (choices.relationship) {
      await choose(await editor.findElement(By.css('select[aria-label="关系"]')), choices.relationship);
    }
    await clickButton(driver, "保存", editor);
    await dialogClosed(driver);
    await rowWith(driver, name);
  }

  test("members: the first is the default; 设为默认 moves the star", async () => {
    await openPage(driver, "家庭成员");
    await shown(driver, "请添加至少一位家庭成员", "div");

    await addMember("张伟");
    assert.deepEqual(await memberRow(driver, "张伟"), { starred: true, offersDefault: false });
    await addMember("李娜", { gender: "女", relationship: "配偶" });
    assert.deepEqual(await memberRow(driver, "李娜"), { starred: false, offersDefault: true });
    const [, second] = await rowTexts(driver);
    assert.match(second, /李娜\s*配偶/);

    const stored = await membersByName(driver);
    assert.deepEqual(
      [stored.张伟.is_default, stored.李娜.is_default, stored.李娜.gender, stored.李娜.relationship],
      [true, false, "female", "spouse"],
    );

    const row = await rowWith(driver, "李娜");
    await clickButton(driver, "设为默认", row);
    // The default member is listed first.
    await waitForRows(driver, (rows) => rows.length === 2 && rows[0].includes("李娜"), "李娜 to lead the list");
    assert.deepEqual(await memberRow(driver, "李娜"), { starred: true, offersDefault: false });
    assert.deepEqual(await memberRow(driver, "张伟"), { starred: false, offersDefault: true });
    const after = await membersByName(driver);
    assert.deepEqual([after.张伟.is_default, after.李娜.is_default], [false, true]);
    await expectNoToast(driver);
    await screenshot(driver, "members");
  });

  test("vitals: the page and editor name the member; typing 120.7 as systolic stores 120; a delete can be undone", async () => {
    const { 李娜: member } = await membersByName(driver);
    await openPage(driver, "体征记录");
    await shown(driver, "体征记录", "h2");
    await shown(driver, "暂无体征记录", "div");
    const switcher = await driver.findElement(By.css('select[aria-label="成员"]'));
    assert.equal(await switcher.getAttribute("value"), member.id);
    assert.equal(await (await switcher.findElement(By.css("option:checked"))).getText(), "李娜");

    const before = localToday();
    await clickButton(driver, "记录体征");
    const editor = await dialog(driver, "为 李娜 记录体征");
    await (await numberField(editor, "收缩压（mmHg）")).sendKeys("120.7");
    await (await numberField(editor, "体重")).sendKeys("65.25");
    await (await numberField(editor, "心率（次/分）")).sendKeys("72");
    await editor.findElement(By.css('textarea[placeholder="备注"]')).sendKeys("晨起");
    await clickButton(driver, "保存", editor);
    await dialogClosed(driver);

    await waitForRows(driver, (rows) => rows.length === 1, "one measurement");
    const row = await driver.findElement(By.css("[role=listitem]"));
    // The row's items, each in its own element: absent values leave no trace;
    // a systolic 120 is flagged in words.
    const items = await row.findElements(By.xpath(".//span[not(ancestor::span)]"));
    const texts = await Promise.all(items.map(async (item) => (await item.getText()).replace(/\s+/g, "")));
    assert.deepEqual(texts, ["体重：65.25kg", "血压：120/–mmHg偏高", "心率：72次/分"]);
    assert.match(await row.getText(), /晨起$/);

    const { value: vitals } = await invoke(driver, "get_vitals", { memberId: member.id });
    assert.equal(vitals.length, 1);
    assert.ok([before, localToday()].includes(vitals[0].date), `dated ${vitals[0].date}`);
    assert.deepEqual(
      [vitals[0].systolic, vitals[0].diastolic, vitals[0].weight, vitals[0].heart_rate, vitals[0].height],
      [120, null, 65.25, 72, null],
    );
    await expectNoToast(driver);
    await screenshot(driver, "vitals");

    // Deleted at once, back with 撤销.
    await (await row.findElement(By.css('button[aria-label="删除"]'))).click();
    await waitForRows(driver, (rows) => rows.length === 0, "the row to go");
    const notice = await expectNotice(driver, `已删除 ${vitals[0].date} 的体征记录。`);
    assert.deepEqual((await invoke(driver, "get_vitals", { memberId: member.id })).value, []);
    await (await notice.findElement(By.xpath('./following-sibling::button[normalize-space(text())="撤销"]'))).click();
    await waitForRows(driver, (rows) => rows.length === 1 && rows[0].includes("晨起"), "the measurement to come back");
    assert.deepEqual((await invoke(driver, "get_vitals", { memberId: member.id })).value, vitals);
  });

  test("records: several types; the filter 过敏记录 shows only allergies", async () => {
    await openPage(driver, "健康档案");
    await shown(driver, "健康档案", "h2");
    const filters = await driver.findElements(By.css("button[aria-pressed]"));
    assert.deepEqual(await Promise.all(filters.map((b) => b.getText())), [
      "全部",
      "体检报告",
      "过敏记录",
      "常用药",
      "疫苗接种",
    ]);
    assert.equal(await filters[0].getAttribute("aria-pressed"), "true");
    await shown(driver, "暂无记录", "div");

    const added = [
      { title: "年度体检", type: "体检报告", hospital: "市一院" },
      { title: "青霉素过敏", type: "过敏记录" },
      { title: "二甲双胍", type: "常用药", doctor: "陈医生" },
    ];
    for (const record of added) {
      await clickButton(driver, "新增记录");
      const editor = await dialog(driver, "为 李娜 新增记录");
      await editor.findElement(By.css('input[placeholder="标题"]')).sendKeys(record.title);
      await choose(await editor.findElement(By.css('select[aria-label="类型"]')), record.type);
      if (record.hospital) await editor.findElement(By.css('input[placeholder="医院"]')).sendKeys(record.hospital);
      if (record.doctor) await editor.findElement(By.css('input[placeholder="医生"]')).sendKeys(record.doctor);
      await clickButton(driver, "保存", editor);
      await dialogClosed(driver);
      await rowWith(driver, record.title);
    }
    const all = await waitForRows(driver, (rows) => rows.length === 3, "three records");
    for (const { title, type } of added) {
      assert.ok(
        all.some((row) => row.includes(title) && row.includes(type)),
        `${title} (${type}) in ${JSON.stringify(all)}`,
      );
    }
    assert.ok(all.some((row) => /· 市一院/.test(row)));
    assert.ok(all.some((row) => /· 陈医生/.test(row)));

    await clickButton(driver, "过敏记录");
    const allergies = await waitForRows(
      driver,
      (rows) => rows.length === 1 && rows[0].includes("青霉素过敏"),
      "only the allergy",
    );
    assert.match(allergies[0], /过敏记录/);
    await screenshot(driver, "records-allergies");

    await clickButton(driver, "全部");
    await waitForRows(driver, (rows) => rows.length === 3, "all three records again");
    await expectNoToast(driver);
  });

  test("dashboard: counts, the latest measurement and the medication banner", async () => {
    const { 李娜: current, 张伟: other } = await membersByName(driver);
    const { value: vitals } = await invoke(driver, "get_vitals", { memberId: current.id });
    await openPage(driver, "总览");
    await shown(driver, "健康总览", "h2");

    const cardValue = async (label) =>
      (await driver.findElement(By.xpath(`//div[normalize-space(text())="${label}"]/preceding-sibling::div[1]`))).getText();
    const counts = async () => ({
      members: await cardValue("全家成员"),
      vitals: await cardValue("体征记录"),
      records: await cardValue("健康档案"),
      allergies: await cardValue("过敏项"),
    });
    const countsBecome = (expected) =>
      waitFor(async () => JSON.stringify(await counts()) === JSON.stringify(expected), {
        timeoutMs: uiTimeoutMs,
        what: `the cards ${JSON.stringify(expected)}`,
      }).catch(async (error) => {
        throw new Error(`${error.message}; cards: ${JSON.stringify(await counts().catch(() => null))}`);
      });

    await countsBecome({ members: "2", vitals: "1", records: "3", allergies: "1" });
    const selector = await driver.findElement(By.css('select[aria-label="成员"]'));
    assert.equal(await selector.getAttribute("value"), current.id);

    // The latest value of each measurement: label, value with unit and flag, date.
    const panel = await driver.wait(until.elementLocated(By.css('section[aria-label="最近体征"]')), uiTimeoutMs);
    const items = await panel.findElements(By.css("[data-measurement]"));
    const latest = await Promise.all(
      items.map(async (item) =>
        Promise.all((await item.findElements(By.xpath("./div"))).map(async (d) => (await d.getText()).replace(/\s+/g, ""))),
      ),
    );
    // Taken at the time the editor proposed (now, local).
    const taken = `${vitals[0].date}${vitals[0].time}`;
    assert.match(vitals[0].time, /^\d\d:\d\d$/);
    assert.deepEqual(latest, [
      ["血压", "120/mmHg偏高", taken],
      ["心率", "72次/分", taken],
      ["体重", "65.25kg", taken],
    ]);
    const allergies = await driver.findElements(By.xpath('//section[@aria-label="过敏"]//li'));
    assert.deepEqual(await Promise.all(allergies.map((item) => item.getText())), ["青霉素过敏"]);

    const banner = await driver.findElement(By.xpath('//span[text()="当前有"]/..'));
    assert.equal(await banner.findElement(By.css("strong")).getText(), "1");
    await banner.findElement(By.xpath('./span[text()="种常用药记录"]'));
    await screenshot(driver, "dashboard");

    // The other member has no measurement and no records of its own.
    await choose(selector, other.name);
    await countsBecome({ members: "2", vitals: "0", records: "0", allergies: "0" });
    assert.equal((await driver.findElements(By.xpath('//h3[starts-with(text(), "最近体征")]'))).length, 0);
    assert.equal((await driver.findElements(By.xpath('//span[text()="当前有"]'))).length, 0);
    await expectNoToast(driver);
  });

  test("deleting a member asks in the page, naming the member: cancelled it stays, confirmed it goes with its data", async () => {
    const { 李娜: doomed } = await membersByName(driver);
    await openPage(driver, "家庭成员");
    await waitForRows(driver, (rows) => rows.length === 2, "two members");

    const deleteButton = async () => (await rowWith(driver, "李娜")).findElement(By.css('button[aria-label="删除"]'));
    await (await deleteButton()).click();
    let ask = await question(driver, "删除成员");
    assert.match(await ask.getText(), /删除成员 李娜 及其全部记录？/);
    // The safe button has the focus: Enter alone cancels.
    const focused = await driver.switchTo().activeElement();
    assert.equal(await focused.getText(), "取消");
    await focused.sendKeys(Key.ENTER);
    await dialogClosed(driver);
    assert.equal((await invoke(driver, "get_all_members")).value.length, 2);
    assert.equal((await rowTexts(driver)).length, 2);

    await (await deleteButton()).click();
    ask = await question(driver, "删除成员");
    await screenshot(driver, "members-delete-question");
    await (await driver.switchTo().activeElement()).sendKeys(Key.ESCAPE);
    await dialogClosed(driver);
    assert.equal((await invoke(driver, "get_all_members")).value.length, 2);

    await (await deleteButton()).click();
    ask = await question(driver, "删除成员");
    await clickButton(driver, "删除", ask);
    const left = await waitForRows(
      driver,
      (rows) => rows.length === 1 && rows[0].includes("张伟"),
      "only 张伟 to be left",
    );
    assert.doesNotMatch(left[0], /李娜/);
    assert.deepEqual(Object.keys(await membersByName(driver)), ["张伟"]);
    assert.deepEqual((await invoke(driver, "get_vitals", { memberId: doomed.id })).value, []);
    assert.deepEqual((await invoke(driver, "get_records", { memberId: doomed.id, recordType: "" })).value, []);
    await expectNoToast(driver);
  });
});
