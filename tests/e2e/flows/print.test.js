// window.kinfolioShell: savePdf prints the page as it stands, through
// WebKit's own print path, to an A4 PDF in the download folder, never over
// an existing file and readable by the owner only; the outcome comes as the
// promise and as a "kinfolio-download" event.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { startApp } from "../lib/session.js";

describe("saving the page as PDF", () => {
  let app;
  before(async () => {
    app = await startApp({
      // A file already holding the name must survive.
      seedHome: (home) => fs.writeFile(path.join(home, "就诊摘要-张三.pdf"), "older summary"),
    });
  });
  after(() => app?.close());

  // Calls savePdf and returns {outcome of the promise, detail of the event}.
  const savePdf = (fileName) =>
    app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       let detail = null;
       window.addEventListener("kinfolio-download", (e) => (detail = e.detail), { once: true });
       window.kinfolioShell.savePdf(arguments[0]).then(
         (value) => setTimeout(() => done({ resolved: value === undefined, detail }), 100),
         (error) => setTimeout(() => done({ rejected: error.message, detail }), 100));`,
      fileName,
    );

  test("writes an A4 PDF of the page to the download folder, beside an existing file, owner-only", async () => {
    await app.driver.executeScript(`
      const sheet = document.createElement("section");
      sheet.id = "print-probe";
      sheet.innerHTML = "<h1>就诊摘要</h1><p>张三 · 过敏：青霉素</p><p>平均血压 128/82 mmHg</p>";
      document.body.prepend(sheet);`);
    const first = await savePdf("就诊摘要-张三");
    const second = await savePdf("就诊摘要-张三.pdf");
    await app.driver.executeScript(`document.getElementById("print-probe").remove();`);

    const expected = path.join(app.home, "就诊摘要-张三 (1).pdf");
    assert.deepEqual(first, { resolved: true, detail: { ok: true, path: expected } });
    assert.deepEqual(second, { resolved: true, detail: { ok: true, path: path.join(app.home, "就诊摘要-张三 (2).pdf") } });
    assert.equal(await fs.readFile(path.join(app.home, "就诊摘要-张三.pdf"), "utf8"), "older summary");
    assert.equal((await fs.stat(expected)).mode & 0o777, 0o600);

    const info = execFileSync("pdfinfo", [expected], { encoding: "utf8" });
    assert.match(info, /^Page size:\s+595(\.\d+)? x 84[12](\.\d+)? pts \(A4\)$/m);
    // The text comes back exactly as printed, with no radical forms in place of the ideographs.
    const text = execFileSync("pdftotext", ["-layout", expected, "-"], { encoding: "utf8" });
    for (const words of ["就诊摘要", "张三", "青霉素", "平均血压 128/82"]) assert.ok(text.includes(words), `${words} in:\n${text}`);
  });

  // Odd values through the real bridge: savePdf turns its argument into a
  // name, and messages posted straight to the handler (without the
  // injected script's token, of any type) are refused. The window lives
  // on and still answers.
  test("odd values are refused or made a safe name, and the window lives on", async () => {
    const outcomes = await app.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const settle = (call) => {
        try {
          return Promise.resolve(call()).then(() => "resolved", (error) => "rejected: " + error.message);
        } catch (error) {
          return Promise.resolve("threw: " + error.message);
        }
      };
      const handler = window.webkit.messageHandlers.kinfolio_shell;
      const huge = "x".repeat(4 * 1024 * 1024);
      (async () => {
        const outcomes = [];
        // One print at a time, as the page makes them.
        for (const value of [null, 12345, ["a", "b"], huge]) {
          outcomes.push(await settle(() => window.kinfolioShell.savePdf(value)));
        }
        for (const value of [42, null, ["print"], { action: "print" }, '{"action":5}', '{"action":"print"}', huge]) {
          outcomes.push(await settle(() => handler.postMessage(value)));
        }
        return outcomes;
      })().then(done);`);
    assert.deepEqual(outcomes, [
      ...Array(4).fill("resolved"),
      ...Array(7).fill("rejected: 操作被拒绝"),
    ]);
    const names = (await fs.readdir(app.home)).filter((name) => name.endsWith(".pdf")).sort();
    for (const name of ["null.pdf", "12345.pdf", "a,b.pdf"]) assert.ok(names.includes(name), `${name} in ${names}`);
    const long = names.find((name) => name.startsWith("xxxx"));
    assert.ok(long && Buffer.byteLength(long) <= 248 && long.endsWith(".pdf"), long);
    assert.equal(await app.driver.executeScript("return document.title.length > 0;"), true);
  });

  test("is there only for the app's own top frame", async () => {
    const seen = await app.driver.executeScript(`
      const frame = document.createElement("iframe");
      document.body.append(frame);
      const inFrame = "kinfolioShell" in frame.contentWindow;
      frame.remove();
      const kept = (() => { try { window.kinfolioShell = null; } catch {} return window.kinfolioShell !== null; })();
      return { inFrame, kept, actions: Object.keys(window.kinfolioShell).sort() };`);
    assert.deepEqual(seen, { inFrame: false, kept: true, actions: ["openAttachment", "print", "savePdf", "showFile"] });
  });

  test("showFile shows only a file saved in this run: any other path is refused", async () => {
    const refusals = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       Promise.all(["/etc/passwd", arguments[0], "relative.pdf", ""].map((p) =>
         window.kinfolioShell.showFile(p).then(() => "shown", (e) => e.message))).then(done);`,
      path.join(app.home, "就诊摘要-张三.pdf"),
    );
    assert.deepEqual(refusals, ["操作被拒绝", "操作被拒绝", "操作被拒绝", "操作被拒绝"]);
  });
});
