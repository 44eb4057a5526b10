// Helpers for driving the page.
import fs from "node:fs/promises";
import path from "node:path";
import { By, until } from "selenium-webdriver";

import { artifactsDir } from "./paths.js";

// XPath string literal for any text (quotes included).
export function xpathLiteral(text) {
  if (!text.includes('"')) return `"${text}"`;
  if (!text.includes("'")) return `'${text}'`;
  return `concat(${text.split('"').map((part) => `"${part}"`).join(`, '"', `)})`;
}

// Locates the elements of `tag` ("button", "h2"..., any by default) whose
// own text (whitespace-normalised) is exactly `text`.
export function byOwnText(text, tag = "*") {
  return By.xpath(`//${tag}[normalize-space(text())=${xpathLiteral(text)}]`);
}

// The first element of `tag` whose own text is exactly `text`, waiting for it to appear.
export async function findByText(driver, text, { tag = "*", timeoutMs = 10000 } = {}) {
  return driver.wait(until.elementLocated(byOwnText(text, tag)), timeoutMs, `no ${tag} with text ${text}`);
}

// Saves a screenshot of the page as test-artifacts/<name>.png and returns
// its path. Waits for the fonts and two animation frames first, so what the
// page last rendered has been painted.
export async function screenshot(driver, name) {
  await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() => done())));`);
  await fs.mkdir(artifactsDir, { recursive: true });
  const file = path.join(artifactsDir, `${name}.png`);
  await fs.writeFile(file, await driver.takeScreenshot(), "base64");
  return file;
}

// Calls a command through the page's bridge and returns
// {ok: true, value} or {ok: false, error: <message text>}.
export async function invoke(driver, cmd, args = {}) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.kinfolio.invoke(arguments[0], arguments[1]).then(
       (value) => done({ ok: true, value }),
       (error) => done({ ok: false, error: error instanceof Error ? error.message : String(error) }));`,
    cmd,
    args,
  );
}
