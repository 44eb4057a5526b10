// Helpers for driving the page's own screens: the lock screen, the sidebar,
// the error toast, editor dialogs, list rows and confirmation boxes. Every
// wait polls for a condition; the machine is slow, so the limits are generous.
import { By, Key, until } from "selenium-webdriver";

import { byOwnText, findByText, invoke, xpathLiteral } from "./page.js";
import { waitFor } from "./processes.js";
import { localDate } from "./records.js";
import { startApp } from "./session.js";

// Limit for anything the page draws after a command answers.
export const uiTimeoutMs = 20000;

// The element of `tag` whose own text is exactly `text`, once it is shown.
export function shown(driver, text, tag = "*") {
  return findByText(driver, text, { tag, timeoutMs: uiTimeoutMs });
}

// Waits until no element of `tag` has `text` as its own text.
export async function gone(driver, text, tag = "*") {
  const locator = byOwnText(text, tag);
  await waitFor(async () => (await driver.findElements(locator)).length === 0, {
    timeoutMs: uiTimeoutMs,
    what: `${text} to disappear`,
  });
}

// Clicks the button labelled `label` (its own text, icons aside), within
// `scope` when given (an element), else anywhere on the page.
export async function clickButton(driver, label, scope) {
  const button = scope
    ? await scope.findElement(By.xpath(`.//button[normalize-space(text())=${xpathLiteral(label)}]`))
    : await shown(driver, label, "button");
  await button.click();
}

// The lock screen's heading ("设置主密码" or "输入密码解锁") once the page's
// own check_has_master_password has been answered. Until then the screen
// shows the unlock heading whatever the answer will be, so a check of our
// own goes through the bridge first: commands are answered in arrival order.
export async function lockScreenHeading(driver) {
  const heading = By.xpath(`//span[text()="设置主密码" or text()="输入密码解锁"]`);
  await driver.wait(until.elementLocated(heading), uiTimeoutMs, "no lock screen heading");
  await invoke(driver, "check_has_master_password");
  await driver.executeAsyncScript(
    "const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()));",
  );
  return driver.findElement(heading).getText();
}

// Replaces the text of an input: selects what it holds and types `text`
// over it (or deletes it when `text` is empty), so the field never passes
// through an empty state on the way to a new value. The selection is made
// by script: a Control+A sent through WebKitWebDriver selects nothing.
export async function retype(driver, input, text) {
  await driver.executeScript("arguments[0].focus(); arguments[0].select();", input);
  await input.sendKeys(text === "" ? Key.BACK_SPACE : text);
}

// The input with placeholder `placeholder`.
export function inputWithPlaceholder(driver, placeholder) {
  return driver.wait(until.elementLocated(By.css(`input[placeholder="${placeholder}"]`)), uiTimeoutMs);
}

// Waits for the error toast to show exactly `text`, then clicks it away
// (unless `dismiss` is false).
export async function expectToast(driver, text, { dismiss = true } = {}) {
  const shownText = await waitFor(
    async () => {
      const toasts = await driver.findElements(By.css("[role=alert]"));
      if (toasts.length === 0) return undefined;
      const current = await toasts[0].getText();
      return current === text ? current : undefined;
    },
    { timeoutMs: uiTimeoutMs, what: `the toast ${text}` },
  ).catch(async (error) => {
    const toasts = await driver.findElements(By.css("[role=alert]"));
    const current = toasts.length ? await toasts[0].getText() : "(no toast)";
    throw new Error(`${error.message}; it shows ${current}`);
  });
  if (!dismiss) return shownText;
  await driver.findElement(By.xpath('//*[@role="alert"]/following-sibling::button[@aria-label="关闭提示"]')).click();
  await waitFor(async () => (await driver.findElements(By.css("[role=alert]"))).length === 0, {
    timeoutMs: uiTimeoutMs,
    what: "the toast to go",
  });
  return shownText;
}

// Fails when the error toast is shown (a step that should have succeeded).
export async function expectNoToast(driver) {
  const toasts = await driver.findElements(By.css("[role=alert]"));
  if (toasts.length > 0) throw new Error(`unexpected toast: ${await toasts[0].getText()}`);
}

// Opens a page from the sidebar by its label and waits until it is the current entry.
export async function openPage(driver, label) {
  const button = await driver.findElement(By.xpath(`//nav//button[normalize-space(text())=${xpathLiteral(label)}]`));
  await button.click();
  await waitFor(async () => (await button.getAttribute("aria-current")) === "page", {
    timeoutMs: uiTimeoutMs,
    what: `the sidebar entry ${label} to be current`,
  });
}

// The open editor dialog titled `title`.
export function dialog(driver, title) {
  return driver.wait(until.elementLocated(By.css(`[role=dialog][aria-label="${title}"]`)), uiTimeoutMs);
}

// Waits until no editor dialog or in-page question is open.
export async function dialogClosed(driver) {
  await waitFor(async () => (await driver.findElements(By.css("[role=dialog], [role=alertdialog]"))).length === 0, {
    timeoutMs: uiTimeoutMs,
    what: "the editor dialog to close",
  });
}

// The input of a number field under its label `label` inside `scope`.
export function numberField(scope, label) {
  return scope.findElement(By.xpath(`.//label[span[normalize-space(text())=${xpathLiteral(label)}]]//input`));
}

// Chooses the option labelled `label` in `select`.
export async function choose(select, label) {
  await select.findElement(By.xpath(`./option[normalize-space(text())=${xpathLiteral(label)}]`)).click();
}

// The texts of the list's rows (each row's visible text), in order.
export async function rowTexts(driver) {
  const rows = await driver.findElements(By.css("[role=listitem]"));
  return Promise.all(rows.map((row) => row.getText()));
}

// Waits until the list's row texts satisfy `check` and returns them.
export async function waitForRows(driver, check, what) {
  let last = [];
  return waitFor(
    async () => {
      last = await rowTexts(driver);
      return check(last) ? last : undefined;
    },
    { timeoutMs: uiTimeoutMs, what },
  ).catch((error) => {
    throw new Error(`${error.message}; rows: ${JSON.stringify(last)}`);
  });
}

// The list row holding an element whose own text is `text`.
export function rowWith(driver, text) {
  return driver.wait(
    until.elementLocated(By.xpath(`//*[@role="listitem"][.//*[normalize-space(text())=${xpathLiteral(text)}]]`)),
    uiTimeoutMs,
    `no row with ${text}`,
  );
}

// Waits for the page's confirmation box and accepts or dismisses it.
// Returns the box's text.
export async function answerConfirm(driver, accept) {
  const alert = await waitFor(() => driver.switchTo().alert(), { timeoutMs: uiTimeoutMs, what: "a confirmation box" });
  const shownText = await alert.getText();
  if (accept) await alert.accept();
  else await alert.dismiss();
  return shownText;
}

// Today's date in the local calendar (YYYY-MM-DD), as the page dates files
// and records; the app runs in the test's own time zone unless told otherwise.
export function localToday() {
  return localDate(0);
}

// The open in-page question (an alertdialog) titled `title`.
export function question(driver, title) {
  return driver.wait(until.elementLocated(By.css(`[role=alertdialog][aria-label="${title}"]`)), uiTimeoutMs);
}

// The passing message toast (role status in the toast area) once it shows `text`.
export async function expectNotice(driver, text) {
  return waitFor(
    async () => {
      for (const status of await driver.findElements(By.css("main [role=status]"))) {
        if ((await status.getText()) === text) return status;
      }
      return undefined;
    },
    { timeoutMs: uiTimeoutMs, what: `the notice ${text}` },
  );
}

// Waits for the main layout: the sidebar's title and the dashboard heading.
export async function mainLayoutShown(driver) {
  await shown(driver, "🏥 健康档案", "div");
  await shown(driver, "健康总览", "h2");
}

// Sets the master password up on a fresh lock screen and waits for the main layout.
export async function setUpPassword(driver, password) {
  if ((await lockScreenHeading(driver)) !== "设置主密码") throw new Error("the lock screen is not in setup mode");
  await (await inputWithPlaceholder(driver, "输入密码")).sendKeys(password);
  await (await inputWithPlaceholder(driver, "确认密码")).sendKeys(password);
  await clickButton(driver, "创建");
  await mainLayoutShown(driver);
}

// A fresh window whose master password is set to `password` (so the app is unlocked).
export async function startWithPassword(password) {
  const app = await startApp();
  await setUpPassword(app.driver, password);
  return app;
}

// Clicks the button whose accessible name is `label` (an icon button's aria-label).
export async function clickNamed(driver, label, scope = driver) {
  const button = await driver.wait(
    async () => (await scope.findElements(By.css(`button[aria-label=${JSON.stringify(label)}]`)))[0],
    uiTimeoutMs,
    `no button named ${label}`,
  );
  await button.click();
}
