// The sidebar's search box in the real window: "血脂" typed finds 外婆's
// record only once the scope is 全家 (李国强 is current), full-width letters
// find it too, and a click opens 外婆's records page with that record
// opened (her older record of a type outside the four shows as 其他).
// Then screenshots of the open results in both themes at 800×560 and
// 1280×800.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By } from "selenium-webdriver";

import { screenshot } from "../lib/page.js";
import { waitFor } from "../lib/processes.js";
import { medicalRecord, memberRecord, seed } from "../lib/records.js";
import { startApp } from "../lib/session.js";
import { openPage, retype, setUpPassword, shown, uiTimeoutMs, waitForRows } from "../lib/ui.js";

const family = {
  members: [
    memberRecord({ id: "m-grandpa", name: "李国强", is_default: true, relationship: "parent" }),
    memberRecord({ id: "m-grandma", name: "外婆", gender: "female", relationship: "parent" }),
  ],
  records: [
    medicalRecord({ id: "r-grandpa", member_id: "m-grandpa", record_type: "checkup", title: "年度体检", date: "2025-11-02", content: "血压 132/84，心电图正常。" }),
    medicalRecord({ id: "r-grandma-old", member_id: "m-grandma", record_type: "outpatient", title: "感冒", date: "2024-01-15", content: "咽痛。" }),
    medicalRecord({
      id: "r-grandma",
      member_id: "m-grandma",
      record_type: "checkup",
      title: "复查",
      date: "2025-12-20",
      hospital: "市第一人民医院",
      doctor: "王医生",
      content: "总胆固醇 6.1 mmol/L，血脂偏高，LDL-C 4.2，建议低脂饮食，三个月后复查。",
    }),
  ],
};

const searchBox = (driver) => driver.findElement(By.css('input[aria-label="搜索"]'));
const results = (driver) => driver.findElement(By.css('[role="region"][aria-label="搜索结果"]'));

// The texts of the hits listed, once `check` holds for them.
async function hitsShown(driver, check, what) {
  let texts = [];
  await waitFor(
    async () => {
      const panels = await driver.findElements(By.css('[role="region"][aria-label="搜索结果"]'));
      if (panels.length === 0) return false;
      // Each hit's whole text (title, whose and when, snippet), as the page holds it.
      texts = await Promise.all((await panels[0].findElements(By.css("li"))).map((hit) => hit.getAttribute("textContent")));
      return check(texts, await panels[0].getText());
    },
    { timeoutMs: uiTimeoutMs, what },
  );
  return texts;
}

describe("search", () => {
  let app;
  let driver;
  before(async () => {
    app = await startApp();
    driver = app.driver;
    await setUpPassword(driver, "family-pass");
    await seed(driver, family);
  });
  after(() => app?.close());

  test("finds the record by searching 血脂, in the whole family, and opens it", async () => {
    await openPage(driver, "健康档案");
    await waitForRows(driver, (rows) => rows.length === 1 && rows[0].includes("年度体检"), "李国强's record");
    await (await searchBox(driver)).sendKeys("血脂");
    await hitsShown(driver, (_, all) => all.includes("没有找到与“血脂”有关的内容"), "no hit among 李国强's records");
    await (await (await results(driver)).findElement(By.xpath('.//button[normalize-space(text())="全家"]'))).click();
    const hits = await hitsShown(driver, (texts) => texts.length === 1, "外婆's record");
    assert.match(hits[0], /^档案复查外婆 · 2025-12-20…6\.1 mmol\/L，血脂偏高，LDL-C 4\.2/);

    // Full-width letters as a Chinese input method types them.
    await retype(driver, await searchBox(driver), "ＬＤＬ");
    await hitsShown(driver, (texts) => texts.length === 1 && texts[0].includes("LDL-C 4.2"), "the record by ＬＤＬ");

    await (await (await results(driver)).findElement(By.css("li button"))).click();
    await shown(driver, "健康档案", "h2");
    await waitFor(
      async () => (await driver.findElement(By.css('select[aria-label="成员"]')).getAttribute("value")) === "m-grandma",
      { timeoutMs: uiTimeoutMs, what: "外婆 current" },
    );
    const rows = await waitForRows(driver, (list) => list.length === 2, "外婆's two records");
    // Her older record's type is none of the four the page offers ("outpatient"): its badge says 其他.
    assert.match(rows[1], /^感冒\s*其他\s*2024-01-15/);
    const opened = await driver.findElement(By.css('button[aria-label="收起“复查”"]'));
    assert.equal(await opened.getAttribute("aria-expanded"), "true");
    await shown(driver, "总胆固醇 6.1 mmol/L，血脂偏高，LDL-C 4.2，建议低脂饮食，三个月后复查。", "dd");
    assert.equal(
      (await driver.findElements(By.css('[role="region"][aria-label="搜索结果"]'))).length,
      0,
      "the results close on a click",
    );
    await screenshot(driver, "light-search-opened-record");
  });
});

for (const theme of ["light", "dark"]) {
  describe(`search screens, ${theme}`, () => {
    let app;
    let driver;
    before(async () => {
      app = await startApp(theme === "dark" ? { env: { GTK_THEME: "Adwaita:dark" } } : {});
      driver = app.driver;
      await setUpPassword(driver, "family-pass");
      await seed(driver, family);
      await openPage(driver, "健康档案");
    });
    after(() => app?.close());

    test("the open results at 800×560 and 1280×800", async () => {
      await (await searchBox(driver)).sendKeys("血");
      await (await (await results(driver)).findElement(By.xpath('.//button[normalize-space(text())="全家"]'))).click();
      await hitsShown(driver, (texts) => texts.length === 2, "both records that say 血");
      for (const [width, height] of [
        [800, 560],
        [1280, 800],
      ]) {
        await driver.manage().window().setRect({ width, height });
        await screenshot(driver, `${theme}-search-${width}x${height}`);
      }
    });
  });
}
