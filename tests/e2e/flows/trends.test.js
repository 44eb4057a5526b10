// The vitals chart in the real window: a child's fever over three days.
// The chart is drawn for the temperature tab, its words count the
// out-of-range readings, and the feverish readings are flagged in the list
// with a word, not only a colour.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By, until } from "selenium-webdriver";

import { screenshot } from "../lib/page.js";
import { localDate, memberRecord, seed, vitalRecord } from "../lib/records.js";
import { waitFor } from "../lib/processes.js";
import { clickButton, expectNoToast, openPage, startWithPassword, uiTimeoutMs } from "../lib/ui.js";

const memberId = "9a3e2c10-4b5d-4e6f-8a7b-1c2d3e4f5a60";

describe("trends", () => {
  let app;
  let driver;
  before(async () => {
    app = await startWithPassword("family-pass");
    driver = app.driver;
    const readings = [
      [2, "20:00", 38.6, "发烧，服退烧药"],
      [1, "08:00", 37.9, ""],
      [0, "08:00", 36.8, "退烧了"],
    ];
    await seed(driver, {
      members: [
        memberRecord({ id: memberId, name: "小明", birth_date: "2019-06-01", relationship: "child", is_default: true }),
      ],
      vitals: readings.map(([daysAgo, time, temperature, notes], index) =>
        vitalRecord({
          id: `11111111-0000-4000-8000-00000000000${index}`,
          member_id: memberId,
          date: localDate(daysAgo),
          time,
          temperature,
          notes,
        }),
      ),
    });
    await openPage(driver, "家庭成员");
    await openPage(driver, "总览");
  });
  after(() => app?.close());

  test("a fever: the temperature chart counts it, the list flags its rows in words", async () => {
    await openPage(driver, "体征记录");
    await driver.wait(until.elementLocated(By.css("[role=listitem]")), uiTimeoutMs);
    // Only temperatures were taken, so the chart opens on them.
    const tab = await driver.findElement(By.css('[role=tab][aria-selected="true"]'));
    assert.equal(await tab.getText(), "体温");
    await driver.wait(until.elementLocated(By.css("[data-testid=trend-canvas] canvas")), uiTimeoutMs);
    const chart = await driver.findElement(By.css('[role=img]'));
    assert.equal(
      await chart.getAttribute("aria-label"),
      "体温，近30天 3 次：体温 最新 36.8，最低 36.8，最高 38.6，平均 37.8 °C；超出范围 2 次",
    );
    // The canvas holds a drawing, not a blank rectangle.
    const inked = await driver.executeScript(`
      const canvas = document.querySelector("[data-testid=trend-canvas] canvas");
      const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
      const colours = new Set();
      for (let i = 0; i < pixels.length; i += 16) colours.add(pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]);
      return colours.size;`);
    assert.ok(inked > 10, `the canvas holds ${inked} colours`);

    const rows = await driver.findElements(By.css("[role=listitem]"));
    const flagged = await Promise.all(
      rows.map(async (row) => {
        const badges = await row.findElements(By.css("[data-tone]"));
        return [await row.getText(), await Promise.all(badges.map((b) => b.getText()))];
      }),
    );
    assert.deepEqual(
      flagged.map(([text, words]) => [text.match(/\d{4}-\d\d-\d\d/)?.[0], words]),
      [
        [localDate(0), []],
        [localDate(1), ["发热"]],
        [localDate(2), ["发热"]],
      ],
    );
    assert.match(flagged[2][0], /38\.6/);

    // Hovering the highest point names its date, time, value and note.
    const over = await driver.findElement(By.css("[data-testid=trend-canvas] .u-over"));
    const rect = await over.getRect();
    await driver.actions().move({ origin: over, x: -Math.floor(rect.width / 2) + 1, y: 0 }).perform();
    const tooltip = await waitFor(async () => (await driver.findElements(By.css("[role=tooltip]")))[0], {
      timeoutMs: uiTimeoutMs,
      what: "the tooltip",
    });
    const tip = await tooltip.getText();
    assert.match(tip, new RegExp(`${localDate(2)} 20:00`));
    assert.match(tip, /体温：38\.6 °C/);
    assert.match(tip, /发烧，服退烧药/);
    await screenshot(driver, "trends-fever");

    await clickButton(driver, "全部");
    await expectNoToast(driver);
  });
});
