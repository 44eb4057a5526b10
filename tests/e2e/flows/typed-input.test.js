// What a family types in the vitals editor, through the real window's
// input: full-width digits as a Chinese input method types them in
// full-width mode, an empty reading, blood sugar in mg/dL and a time typed
// as four digits. Then the editor with its conversion line and problems is
// screenshotted in both themes at 1280×800 and 800×560.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By } from "selenium-webdriver";

import { invoke, screenshot } from "../lib/page.js";
import { localDate, memberRecord, seed } from "../lib/records.js";
import {
  choose,
  clickButton,
  dialog,
  dialogClosed,
  expectNoToast,
  numberField,
  openPage,
  retype,
  setUpPassword,
  shown,
  waitForRows,
} from "../lib/ui.js";
import { startApp } from "../lib/session.js";

const grandfather = memberRecord({ id: "4d1f0a52-0000-4000-8000-000000000001", name: "李国强", is_default: true });

// The input of the date or time field labelled `label` inside `scope`.
function typedField(scope, label) {
  return scope.findElement(By.xpath(`.//label[normalize-space(text())="${label}"]/following-sibling::input`));
}

async function openEditor(driver) {
  await clickButton(driver, "记录体征");
  return dialog(driver, "为 李国强 记录体征");
}

async function storedVitals(driver) {
  const { value } = await invoke(driver, "get_vitals", { memberId: grandfather.id });
  return value;
}

for (const theme of ["light", "dark"]) {
  describe(`typed input, ${theme} theme`, () => {
    let app;
    let driver;
    before(async () => {
      app = await startApp(theme === "dark" ? { env: { GTK_THEME: "Adwaita:dark" } } : {});
      driver = app.driver;
      await setUpPassword(driver, "family-pass");
      await seed(driver, { members: [grandfather] });
      await openPage(driver, "体征记录");
      await shown(driver, "暂无体征记录", "div");
    });
    after(() => app?.close());

    if (theme === "light") {
      test("full-width blood pressure typed through the input is saved as numbers", async () => {
        const editor = await openEditor(driver);
        await (await numberField(editor, "收缩压（mmHg）")).sendKeys("１２０");
        await (await numberField(editor, "舒张压（mmHg）")).sendKeys("８０");
        assert.equal(await (await numberField(editor, "收缩压（mmHg）")).getAttribute("value"), "１２０");
        await clickButton(driver, "保存", editor);
        await dialogClosed(driver);
        await waitForRows(driver, (rows) => rows.length === 1, "the reading to be listed");
        const [saved] = await storedVitals(driver);
        assert.deepEqual([saved.systolic, saved.diastolic], [120, 80]);
        await expectNoToast(driver);
      });

      test("an empty reading is refused at the field and nothing is stored", async () => {
        const editor = await openEditor(driver);
        await clickButton(driver, "保存", editor);
        await shown(driver, "请至少填写一项测量值", "p");
        assert.equal((await storedVitals(driver)).length, 1);
        await clickButton(driver, "取消", editor);
        await dialogClosed(driver);
      });

      test("blood sugar typed in mg/dL is shown and stored in mmol/L; a time typed 2130 is 21:30", async () => {
        const editor = await openEditor(driver);
        await choose(await editor.findElement(By.css('select[aria-label="血糖单位"]')), "mg/dL");
        await (await numberField(editor, "血糖")).sendKeys("126");
        await shown(driver, "126 mg/dL = 7.0 mmol/L", "p");
        const yesterday = localDate(1);
        await retype(driver, await typedField(editor, "日期"), yesterday);
        const time = await typedField(editor, "时间");
        // A reading for an earlier day starts without the current time.
        assert.equal(await time.getAttribute("value"), "");
        await time.sendKeys("2130");
        await (await numberField(editor, "血糖")).click();
        assert.equal(await time.getAttribute("value"), "21:30");
        await clickButton(driver, "保存", editor);
        await dialogClosed(driver);
        await waitForRows(driver, (rows) => rows.length === 2, "two readings");
        const stored = await storedVitals(driver);
        const sugar = stored.find((vital) => vital.blood_sugar !== null);
        assert.deepEqual([sugar.blood_sugar, sugar.date, sugar.time], [7, yesterday, "21:30"]);
        // The unit stays chosen for the next reading.
        const next = await openEditor(driver);
        assert.equal(await next.findElement(By.css('select[aria-label="血糖单位"]')).getAttribute("value"), "mg/dL");
        await clickButton(driver, "取消", next);
        await dialogClosed(driver);
      });
    }

    test("screenshots of the editor with a conversion and its problems at 1280×800 and 800×560", async () => {
      for (const [width, height] of [
        [1280, 800],
        [800, 560],
      ]) {
        await driver.manage().window().setRect({ width, height });
        const editor = await openEditor(driver);
        await choose(await editor.findElement(By.css('select[aria-label="体重单位"]')), "斤");
        await (await numberField(editor, "体重")).sendKeys("142");
        await (await numberField(editor, "体温（°C）")).sendKeys("101.3");
        await (await numberField(editor, "心率（次/分）")).sendKeys("7x");
        await clickButton(driver, "保存", editor);
        await shown(driver, "请输入数字", "p");
        await shown(driver, "142 斤 = 71 公斤", "p");
        // The save button stays in view.
        const saveButton = await editor.findElement(By.xpath('.//button[normalize-space(text())="保存"]'));
        const inView = await driver.executeScript(
          "const r = arguments[0].getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight;",
          saveButton,
        );
        assert.equal(inView, true, `the save button at ${width}×${height}`);
        await screenshot(driver, `${theme}-${width}-vitals-editor-typed`);
        await clickButton(driver, "取消", editor);
        await dialogClosed(driver);
      }
    });
  });
}
