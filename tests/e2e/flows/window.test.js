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
  "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' blob: asset: app://asset; script-src 'self' ";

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

  test("only the injected top-frame scripts are answered: direct and sub-frame messages are refused", async () => {
    const answers = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const request = JSON.stringify({ cmd: "check_has_master_password", args: {} });
      // An empty frame: same origin, ready as soon as it is in the document.
      const frame = document.createElement("iframe");
      document.body.append(frame);
      (async () => {
        const outcome = (send) => {
          try {
            const silence = new Promise((resolve) => setTimeout(() => resolve({ ok: false, e: "no answer" }), 3000));
            return Promise.race([send().then((v) => ({ ok: true, v }), (e) => ({ ok: false, e: e.message })), silence]);
          } catch (e) {
            return { ok: false, thrown: String(e) };
          }
        };
        const result = {
          bridge: await outcome(() => window.kinfolio.invoke("check_has_master_password")),
          direct: await outcome(() => webkit.messageHandlers.kinfolio.postMessage(request)),
          frame: await outcome(() => frame.contentWindow.webkit.messageHandlers.kinfolio.postMessage(request)),
          frameHasBridge: "kinfolio" in frame.contentWindow,
        };
        frame.remove();
        done(result);
      })();`);
    assert.deepEqual(answers.bridge, { ok: true, v: false });
    assert.equal(answers.frameHasBridge, false);
    for (const refused of [answers.direct, answers.frame]) {
      assert.deepEqual(refused, { ok: false, e: "命令被拒绝：消息不是来自应用页面的顶层框架" });
    }
  });

  test("a Blob URL never replaces the page", async () => {
    await driver.executeScript(`
      location.href = URL.createObjectURL(new Blob(["<title>blob</title><p>not the app</p>"], { type: "text/html" }));`);
    await sleep(700); // a navigation that were allowed would have finished by now
    assert.equal(await driver.getCurrentUrl(), "app://main/index.html");
    assert.equal(await driver.getTitle(), "Mendora");
    assert.deepEqual(await invoke(driver, "check_has_master_password"), { ok: true, value: false });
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

  test("the link opener answers only its own script", async () => {
    const refused = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      webkit.messageHandlers.kinfolio_open_url.postMessage("https://example.com/")
        .then(() => done("opened"), (error) => done(error.message));`);
    assert.equal(refused, "open refused");
  });

  // WebDriver's clicks here carry no modifier keys (WebKitGTK's driver does
  // not apply held keys to pointer events), so the Ctrl/Shift/Meta/Alt rules
  // cannot be driven with trusted clicks; the cases are the target and scheme
  // rules, and a scripted click.
  test("the link script takes only the user's target=_blank clicks on opener schemes", async () => {
    // tel: has no handler under test, so a taken click opens nothing.
    const cases = [
      { href: "tel:+861012345678", target: "_blank", taken: true },
      { href: "tel:+861012345678", target: "", taken: false },
      { href: "file:///etc/passwd", target: "_blank", taken: false },
      { href: "app://main/index.html", target: "_blank", taken: false },
      // A click made by a script, not by the user, is never taken.
      { href: "tel:+861012345678", target: "_blank", synthetic: true, taken: false },
    ];
    const taken = [];
    for (const c of cases) {
      // Cancel the default action after the link script has looked, so
      // nothing is followed; the script's own preventDefault shows first.
      const link = await driver.executeScript(
        `const link = document.createElement("a");
         link.href = arguments[0];
         link.target = arguments[1];
         link.textContent = "链接";
         link.style.cssText = "position:fixed;left:10px;top:10px;z-index:99999;padding:8px;background:white";
         document.body.append(link);
         window.linkTaken = null;
         window.linkProbe = (event) => { window.linkTaken = event.defaultPrevented; event.preventDefault(); };
         window.addEventListener("click", window.linkProbe);
         return link;`,
        c.href,
        c.target,
      );
      if (c.synthetic) {
        await driver.executeScript(
          `arguments[0].dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, composed: true }));`,
          link,
        );
      } else {
        await link.click();
      }
      taken.push(
        await driver.executeScript(
          `window.removeEventListener("click", window.linkProbe);
           document.querySelectorAll("a[href]").forEach((a) => a.textContent === "链接" && a.remove());
           return window.linkTaken;`,
        ),
      );
    }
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
    for (const saved of [first.path, second.path]) {
      assert.equal((await fs.stat(saved)).mode & 0o777, 0o600, saved);
    }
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
    // Created under an owner-only file-creation mask.
    for (const name of await fs.readdir(app.dataDir)) {
      assert.equal((await fs.stat(path.join(app.dataDir, name))).mode & 0o077, 0, name);
    }
  });

  test("closing the window ends the process with status 0", async () => {
    await driver.executeScript("setTimeout(() => window.close(), 0);");
    assert.equal(await app.exited(), 0);
  });
});
