// Times the vitals page drawing 3,650 measurements (ten years, daily) in a
// real WebKitGTK view: from the click on "体征记录" to the second frame after
// the first rows and the chart exist; then the chart's redraw after a click
// on the period "全部" (all 3,650 points) and on the tab "心率". The built page (ui/dist) is served on localhost with
// a stand-in core that answers every command from memory, and MiniBrowser is
// driven through WebKitWebDriver with the end-to-end suite's selenium client.
//
//   cd ui && npm run build
//   ../tests/e2e/headless node bench/webkit-vitals.mjs [COUNT]
//
// Needs WebKitWebDriver and MiniBrowser (webkit2gtk-driver, libwebkit2gtk-4.1)
// and tests/e2e's node_modules. Prints one line per run and the median.
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const dist = path.join(here, "../dist");
const { Builder } = await import(path.join(here, "../../tests/e2e/node_modules/selenium-webdriver/index.js"));
const miniBrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const count = Number(process.argv[2] ?? 3650);
const runs = 7;

// The stand-in core, run in the page before the page's own script.
const bridge = `(() => {
  // Ten years of daily readings up to today, so every period of the chart has points.
  const start = Date.now() - (${count} - 1) * 86400000, vitals = [];
  for (let day = 0; day < ${count}; day++) vitals.push({
    id: "v" + day, member_id: "m1",
    date: new Date(start + (${count} - 1 - day) * 86400000).toISOString().slice(0, 10),
    height: 170 + (day % 10) / 10, weight: 65.25, systolic: 110 + (day % 20),
    diastolic: day % 3 === 0 ? null : 75, heart_rate: 60 + (day % 30), blood_sugar: 5.6,
    notes: day % 7 === 0 ? "饭后测量" : "", created_at: "2025-01-01T00:00:00.000Z" });
  const answers = {
    check_has_master_password: true, unlock: null, lock: null,
    get_settings: { auto_lock_minutes: 30, default_member_id: "" },
    get_all_members: [{ id: "m1", name: "张三", gender: "male", birth_date: "", relationship: "self",
      is_default: true, created_at: "2025-01-01T00:00:00.000Z" }],
    get_summary: { member_count: 1, total_records: 0, total_vitals: ${count}, allergies_count: 0,
      medications_count: 0, latest_vitals: null },
    get_vitals: vitals };
  window.kinfolio = { invoke: async (cmd) => JSON.parse(JSON.stringify(answers[cmd])) };
})();`;

const server = http.createServer((request, response) => {
  const url = request.url.split("?")[0];
  if (url === "/") {
    const html = fs.readFileSync(path.join(dist, "index.html"), "utf8");
    response.setHeader("content-type", "text/html; charset=utf-8");
    return response.end(html.replace("<head>", `<head><script>${bridge}</script>`));
  }
  const file = path.join(dist, path.normalize(url));
  if (!file.startsWith(dist) || !fs.existsSync(file)) {
    response.statusCode = 404;
    return response.end();
  }
  response.setHeader("content-type", url.endsWith(".js") ? "text/javascript" : "text/css");
  response.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const pagePort = server.address().port;
const driverPort = pagePort + 1;
// Without a GPU the app draws the page without compositing (see the shell's
// GPU probes); MiniBrowser would composite over Mesa's software rasteriser,
// which costs every canvas an extra ~300 ms per frame. Set the variable to
// 0 to measure with compositing.
const webdriver = spawn("WebKitWebDriver", [`--port=${driverPort}`], {
  stdio: "ignore",
  env: { ...process.env, WEBKIT_DISABLE_COMPOSITING_MODE: process.env.WEBKIT_DISABLE_COMPOSITING_MODE ?? "1" },
});

let driver;
try {
  for (let attempt = 0; ; attempt++) {
    try {
      if ((await fetch(`http://127.0.0.1:${driverPort}/status`)).ok) break;
    } catch {
      if (attempt > 100) throw new Error("WebKitWebDriver did not start");
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  driver = await new Builder()
    .usingServer(`http://127.0.0.1:${driverPort}`)
    .withCapabilities({
      browserName: "MiniBrowser",
      "webkitgtk:browserOptions": { binary: miniBrowser, args: ["--automation"] },
    })
    .build();
  const times = [];
  const periodTimes = [];
  const tabTimes = [];
  for (let run = 0; run < runs; run++) {
    await driver.get(`http://127.0.0.1:${pagePort}/`);
    await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      const poll = () => {
        const unlock = [...document.querySelectorAll("button")].find((b) => b.textContent === "解锁");
        if (unlock) { unlock.click(); setTimeout(done, 300); } else setTimeout(poll, 20);
      };
      poll();`);
    const [ms, rows] = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      const start = performance.now();
      [...document.querySelectorAll("button")].find((b) => b.textContent === "体征记录").click();
      const poll = () => {
        const rows = document.querySelectorAll("[role=listitem]").length;
        if (rows === 0 || !document.querySelector("[data-testid=trend-canvas] canvas")) return setTimeout(poll, 0);
        requestAnimationFrame(() => requestAnimationFrame(() => done([performance.now() - start, rows])));
      };
      poll();`);
    times.push(ms);
    // A redraw of the chart: a click on a period or a tab until the new canvas is painted.
    const redraw = (selector, label) =>
      driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
        const before = document.querySelector("[data-testid=trend-canvas] canvas");
        const start = performance.now();
        [...document.querySelectorAll(${JSON.stringify(selector)})].find((b) => b.textContent === ${JSON.stringify(label)}).click();
        const poll = () => {
          const now = document.querySelector("[data-testid=trend-canvas] canvas");
          if (!now || now === before) return setTimeout(poll, 0);
          requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)));
        };
        poll();`);
    const periodMs = await redraw("button[aria-pressed]", "全部");
    const tabMs = await redraw("[role=tab]", "心率");
    periodTimes.push(periodMs);
    tabTimes.push(tabMs);
    console.log(
      `run ${run + 1}: ${ms.toFixed(0)} ms, ${rows} rows in the document; period "全部" ${periodMs.toFixed(0)} ms, tab "心率" ${tabMs.toFixed(0)} ms`,
    );
  }
  const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(runs / 2)].toFixed(0);
  console.log(`${count} measurements: chart and list median ${median(times)} ms over ${runs} runs`);
  console.log(`redraw: period "全部" median ${median(periodTimes)} ms, tab "心率" median ${median(tabTimes)} ms`);
} finally {
  if (driver) await driver.quit().catch(() => {});
  webdriver.kill();
  server.close();
}
