// The page's commands run beside the window's event loop, not on it: while
// a slow command (the preview of a large backup) is being worked on, the
// window still serves other requests, here WebDriver's, which reach the
// page only through the window's main loop. Were the command run on that
// loop, WebDriver's request would wait for it and the page would already
// hold the answer when asked.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startWithPassword } from "../lib/ui.js";

describe("command thread", () => {
  let app;
  let driver;
  before(async () => {
    app = await startWithPassword("family-pass");
    driver = app.driver;
  });
  after(() => app?.close());

  test("the window answers while a slow command runs, and the command still answers in full", async () => {
    const readings = 80000;
    await driver.executeScript(
      `const count = arguments[0];
       const member = { id: "m1", name: "李国强", gender: "male", birth_date: "", relationship: "self",
         is_default: true, created_at: "2026-01-01T08:00:00.000Z" };
       const vitals = [];
       for (let i = 0; i < count; i++) vitals.push({ id: "v" + i, member_id: "m1", date: "2026-01-01",
         height: null, weight: 70, systolic: 120, diastolic: 80, heart_rate: 70, blood_sugar: null,
         notes: "", created_at: "2026-01-01T08:00:00.000Z" });
       window.bigBackup = JSON.stringify({ format_version: 2, medical_records: [], members: [member], vital_signs: vitals });
       window.previewAnswer = undefined;
       window.kinfolio.invoke("preview_backup", { backup: window.bigBackup }).then(
         (value) => { window.previewAnswer = { ok: true, value }; },
         (error) => { window.previewAnswer = { ok: false, error: String(error) }; });`,
      readings,
    );
    // Two round trips through the window while the preview is being read.
    await driver.getTitle();
    assert.equal(await driver.executeScript("return window.previewAnswer === undefined;"), true);

    const answer = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      const poll = () => (window.previewAnswer ? done(window.previewAnswer) : setTimeout(poll, 50));
      poll();`);
    assert.equal(answer.ok, true, JSON.stringify(answer));
    assert.equal(answer.value.vital_count, readings);
    assert.equal(answer.value.member_count, 1);
  });
});
