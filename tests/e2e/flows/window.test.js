// The real window: configuration, the embedded page under its policy, the
// command bridge, the navigation guard, downloads, dialogs and the data
// directory. One app (fresh HOME) serves the whole file; each test leaves
// the page where it found it.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { invoke } from "../lib/page.js";
import { startApp } from "../lib/session.js";
import { answerConfirm } from "../lib/ui.js";

const expectedPolicyStart =
  "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' asset: app://asset; script-src 'self' ";

// The X11 window named "Mendora": its id from the window tree.
function x11WindowId(title) {
  const tree = execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8" });
  const line = tree.split("\n").find((l) => l.includes(`"${title}"`));
  assert.ok(line, `no X11 window titled ${title}:\n${tree}`);
  return line.trim().split(/\s+/)[0];
}

describe("the window", () => {
  let app;
  let driver;
  before(async () => {
    app = await startApp({
      // A backup that is already in the download folder must survive.
      seedHome: (home) => fs.writeFile(path.join(home, "health_backup_2026-01-02.json"), "older backup"),
    });
    driver = app.driver;
  });
  after(() => app?.close());

  test("is titled Mendora, opens at 960x680 centred and cannot shrink below 800x560", async () => {
    assert.equal(await driver.getTitle(), "Mendora");
    const hints = execFileSync("xprop", ["-id", x11WindowId("Mendora"), "WM_NORMAL_HINTS"], { encoding: "utf8" });
    assert.match(hints, /minimum size: 800 by 560/);

    const opened = await driver.manage().window().getRect();
    assert.deepEqual({ width: opened.width, height: opened.height }, { width: 960, height: 680 });
    const screen = await driver.executeScript("return [screen.width, screen.height];");
    assert.deepEqual([opened.x, opened.y], [(screen[0] - 960) / 2, (screen[1] - 680) / 2]);

    await driver.manage().window().setRect({ width: 500, height: 300 });
    const shrunk = await driver.manage().window().getRect();
    assert.ok(shrunk.width >= 800 && shrunk.height >= 560, `shrunk to ${shrunk.width}x${shrunk.height}`);
    await driver.manage().window().setRect({ width: 1000, height: 700 });
    const grown = await driver.manage().window().getRect();
    assert.deepEqual([grown.width, grown.height], [1000, 700]);
  });

  test("serves the page from the embedded table with the policy hashing the served script", async () => {
    const served = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      (async () => {
        const script = document.querySelector("script[type=module]").src;
        const page = await fetch("/index.html");
        const bytes = await (await fetch(script)).arrayBuffer();
        const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
        const fallback = await fetch("/no/such/page");
        done({
          url: location.href,
          script,
          policy: page.headers.get("content-security-policy"),
          scriptHash: btoa(String.fromCharCode(...digest)),
          fallbackType: fallback.headers.get("content-type"),
          fallbackIsIndex: (await fallback.text()) === (await (await fetch("/")).text()),
        });
      })().catch((error) => done({ error: String(error) }));`);
    assert.equal(served.error, undefined);
    assert.equal(served.url, "app://main/index.html");
    assert.match(served.script, /^app:\/\/main\/assets\/index-[\w-]+\.js$/);
    assert.equal(served.policy, `${expectedPolicyStart}'sha256-${served.scriptHash}'`);
    assert.match(served.fallbackType, /^text\/html/);
    assert.equal(served.fallbackIsIndex, true);
  });

  test("the policy refuses an inline script and eval", async () => {
    const outcome = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const violations = [];
      document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective));
      const script = document.createElement("script");
      script.textContent = "window.inlineScriptRan = true;";
      document.body.append(script);
      let evalRan = false;
      try { evalRan = eval("true"); } catch {}
      setTimeout(() => done({ inline: window.inlineScriptRan === true, evalRan, violations }), 200);`);
    assert.equal(outcome.inline, false);
    assert.equal(outcome.evalRan, false);
    assert.ok(outcome.violations.some((d) => d.startsWith("script-src")), JSON.stringify(outcome.violations));
  });

  test("the bridge answers commands and rejects unknown ones", async () => {
    assert.deepEqual(await invoke(driver, "check_has_master_password"), { ok: true, value: false });
    const unknown = await invoke(driver, "Check_has_master_password");
    assert.equal(unknown.ok, false);
    assert.match(unknown.error, /Check_has_master_password/);
    const badArgument = await invoke(driver, "unlock", { password: 42 });
    assert.equal(badArgument.ok, false);
    assert.match(badArgument.error, /password/);

    const fixed = await driver.executeScript(`
      const before = window.kinfolio;
      try { window.kinfolio = { invoke: () => "replaced" }; } catch {}
      try { window.kinfolio.invoke = () => "replaced"; } catch {}
      return window.kinfolio === before && typeof window.kinfolio.invoke("lock").then === "function";`);
    assert.equal(fixed, true);
  });

  test("navigation away from the app and new windows are refused", async () => {
    const handles = await driver.getAllWindowHandles();
    const opened = await driver.executeScript(`
      const popup = window.open("https://example.com/", "_blank");
      const link = document.createElement("a");
      link.href = "https://example.com/";
      document.body.append(link);
      link.click();
      link.remove();
      location.href = "file:///etc/passwd";
      return popup === null;`);
    assert.equal(opened, true);
    await sleep(500); // a navigation that were allowed would have started by now
    assert.equal(await driver.getCurrentUrl(), "app://main/index.html");
    assert.deepEqual(await driver.getAllWindowHandles(), handles);
    assert.deepEqual(await invoke(driver, "check_has_master_password"), { ok: true, value: false });
  });

  test("the link opener refuses schemes other than http, https, mailto and tel", async () => {
    const refused = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      webkit.messageHandlers.kinfolio_open_url.postMessage("file:///etc/passwd")
        .then(() => done("opened"), (error) => done(error.message));`);
    assert.match(refused, /scheme not allowed/);
  });

  test("the link script takes only target=_blank or Ctrl/Shift primary clicks on opener schemes", async () => {
    // tel: has no handler under test, so a taken click opens nothing.
    const cases = [
      { href: "tel:+861012345678", target: "_blank", init: {}, taken: true },
      { href: "tel:+861012345678", target: "", init: { ctrlKey: true }, taken: true },
      { href: "tel:+861012345678", target: "", init: { shiftKey: true }, taken: true },
      { href: "tel:+861012345678", target: "", init: {}, taken: false },
      { href: "tel:+861012345678", target: "_blank", init: { metaKey: true }, taken: false },
      { href: "tel:+861012345678", target: "_blank", init: { altKey: true }, taken: false },
      { href: "tel:+861012345678", target: "_blank", init: { button: 1 }, taken: false },
      { href: "file:///etc/passwd", target: "_blank", init: {}, taken: false },
      { href: "app://main/index.html", target: "_blank", init: { ctrlKey: true }, taken: false },
    ];
    const taken = await driver.executeScript(
      `return arguments[0].map(({ href, target, init }) => {
         const link = document.createElement("a");
         link.href = href;
         link.target = target;
         const label = document.createElement("span");
         link.append(label);
         document.body.append(link);
         // Cancel the default action after the link script has looked, so
         // nothing is followed; the script's own preventDefault shows first.
         let takenByScript = false;
         const probe = (event) => { takenByScript = event.defaultPrevented; event.preventDefault(); };
         window.addEventListener("click", probe);
         label.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, composed: true, ...init }));
         window.removeEventListener("click", probe);
         link.remove();
         return takenByScript;
       });`,
      cases,
    );
    assert.deepEqual(taken, cases.map((c) => c.taken));
  });

  test("downloads go to the download folder without overwriting", async () => {
    const download = (text) =>
      driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         window.addEventListener("kinfolio-download", (e) => done(e.detail), { once: true });
         const link = document.createElement("a");
         link.href = URL.createObjectURL(new Blob([arguments[0]], { type: "application/json" }));
         link.download = "health_backup_2026-01-02.json";
         document.body.append(link);
         link.click();
         link.remove();`,
        text,
      );
    const first = await download('{"n":1}');
    const second = await download('{"n":2}');
    const file = (name) => path.join(app.home, name);
    assert.deepEqual(first, { ok: true, path: file("health_backup_2026-01-02 (1).json") });
    assert.deepEqual(second, { ok: true, path: file("health_backup_2026-01-02 (2).json") });
    assert.equal(await fs.readFile(file("health_backup_2026-01-02.json"), "utf8"), "older backup");
    assert.equal(await fs.readFile(first.path, "utf8"), '{"n":1}');
    assert.equal(await fs.readFile(second.path, "utf8"), '{"n":2}');
  });

  test("window.confirm shows a real dialog", async () => {
    await driver.executeScript(`setTimeout(() => { window.confirmed = confirm("确定删除吗？"); }, 0);`);
    assert.equal(await answerConfirm(driver, true), "确定删除吗？");
    assert.equal(await driver.executeScript("return window.confirmed;"), true);
  });

  test("created kinfolio.db in an owner-only data directory", async () => {
    const directory = await fs.stat(app.dataDir);
    assert.equal(directory.mode & 0o777, 0o700);
    assert.ok((await fs.stat(path.join(app.dataDir, "kinfolio.db"))).isFile());
    // Only the directory the app created is tightened; its parents keep the usual mode.
    const parent = await fs.stat(path.dirname(app.dataDir));
    assert.notEqual(parent.mode & 0o077, 0);
  });

  test("closing the window ends the process with status 0", async () => {
    await driver.executeScript("setTimeout(() => window.close(), 0);");
    assert.equal(await app.exited(), 0);
  });
});
