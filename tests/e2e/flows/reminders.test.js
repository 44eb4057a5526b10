// Reminders arrive as desktop notifications from `kinfolio --reminders`
// while no window runs, and from the window while it runs. A notification
// service of the test's own (tests/shell/kinfolio-test-notifications) owns
// org.freedesktop.Notifications on the suite's private session bus, logs
// every Notify it receives and presses an action when told to.
//
// A plan with three doses is set up through kinfolio-cmd: one a minute or
// two ago (reminded as soon as the background mode starts and left open),
// one a minute or two ahead (the window closed), the last two minutes later
// (the window open). Each reminder must arrive at its time (not before, and
// within 60 s after), carry 已服用 / 稍后 10 分钟 / 跳过, and pressing 已服用
// must record the dose as taken. When the window opens, the background mode
// withdraws the reminder it left open and the window shows it itself.
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import fs from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { promisify } from "node:util";

import { invoke, screenshot } from "../lib/page.js";
import { buildDir, productBinary } from "../lib/paths.js";
import { exited, killGroup, waitFor } from "../lib/processes.js";
import { appEnvironment, startApp } from "../lib/session.js";

const serverBinary = path.join(buildDir, "tests/shell/kinfolio-test-notifications");
const commandRunner = path.join(buildDir, "src/cli/kinfolio-cmd");
const password = "提醒 1234";
const timeZone = "Asia/Shanghai";
const env = { TZ: timeZone };

// The local wall-clock minute of an instant in the test's time zone, as
// "YYYY-MM-DDTHH:MM".
function localMinute(date) {
  const parts = Object.fromEntries(
    new Intl.DateTimeFormat("en-CA", {
      timeZone,
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      hourCycle: "h23",
    })
      .formatToParts(date)
      .map((part) => [part.type, part.value]),
  );
  return `${parts.year}-${parts.month}-${parts.day}T${parts.hour}:${parts.minute}`;
}

// Runs kinfolio-cmd on the database with the given requests (after an
// unlock) and returns the answers.
async function runCommands(database, requests) {
  const input = [{ cmd: "unlock", args: { password } }, ...requests].map((r) => JSON.stringify(r)).join("\n");
  const child = execFile(commandRunner, ["--db", database], { env: { ...process.env, ...env } });
  child.stdin.end(`${input}\n`);
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  const { code } = await exited(child);
  assert.equal(code, 0, output);
  const answers = output.trim().split("\n").map((line) => JSON.parse(line));
  assert.deepEqual(answers[0], { ok: null }, "unlock");
  return answers.slice(1);
}

async function startNotificationServer(log) {
  const server = spawn(serverBinary, [log], { detached: true, stdio: ["pipe", "pipe", "inherit"] });
  let output = "";
  server.stdout.on("data", (chunk) => (output += chunk));
  await waitFor(async () => output.includes("ready\n"), { what: "the notification server" });
  let answered = 0;
  return {
    // Sends one command and waits until the server has carried it out.
    async send(line) {
      server.stdin.write(`${line}\n`);
      answered += 1;
      await waitFor(async () => output.split("done").length - 1 >= answered, { what: `the server to do ${line}` });
    },
    async stop() {
      killGroup(server);
      await exited(server);
    },
  };
}

async function events(log) {
  const text = await fs.readFile(log, "utf8").catch(() => "");
  return text
    .split("\n")
    .filter((line) => line)
    .map((line) => JSON.parse(line));
}

describe("reminders", () => {
  let folder;
  let home;
  let database;
  let log;
  let server;
  let background;
  let backgroundLog = "";
  let app;
  const doses = [];
  let recent;
  let recentReminder;
  let checkUpDue;

  before(async () => {
    folder = await fs.mkdtemp(path.join(os.tmpdir(), "kinfolio-reminders-"));
    home = path.join(folder, "home");
    const dataDir = path.join(home, ".local/share/org.kinfolio.Mendora");
    await fs.mkdir(dataDir, { recursive: true, mode: 0o700 });
    database = path.join(dataDir, "kinfolio.db");
    log = path.join(folder, "notifications.jsonl");
    server = await startNotificationServer(log);

    // The first dose at the start of the minute after next, so that it lies
    // at least a minute ahead; the second two minutes after it.
    const first = new Date(Math.ceil((Date.now() + 60_000) / 60_000) * 60_000);
    for (const start of [first, new Date(first.getTime() + 120_000)]) {
      doses.push({ at: start.getTime(), scheduledAt: localMinute(start) });
    }
    recent = { scheduledAt: localMinute(new Date(Date.now() - 60_000)) };
    const today = doses[0].scheduledAt.slice(0, 10);
    // A recurring item first due a week from today: reminded a week before, once.
    const [year, month, day] = today.split("-").map(Number);
    checkUpDue = new Date(Date.UTC(year, month - 1, day + 7)).toISOString().slice(0, 10);
    const setup = execFile(commandRunner, ["--db", database], { env: { ...process.env, ...env } });
    setup.stdin.end(
      [
        { cmd: "setup_master_password", args: { password } },
        {
          cmd: "create_member",
          args: {
            member: {
              id: "m1",
              name: "李国强",
              gender: "male",
              birth_date: "1950-04-02",
              relationship: "parent",
              is_default: true,
              created_at: "2026-12-01T00:00:00.000Z",
            },
          },
        },
        {
          cmd: "create_medication",
          args: {
            medication: {
              id: "p1",
              member_id: "m1",
              name: "硝苯地平",
              dose: "5 mg",
              times: [recent, ...doses].map((dose) => dose.scheduledAt.slice(11)),
              every_days: 1,
              weekdays: [],
              as_needed: false,
              start_date: today,
              stop_date: "",
              stop_reason: "",
              reason: "高血压",
              prescriber: "",
              notes: "",
              reminders: true,
              created_at: "2026-12-01T00:00:00.000Z",
              updated_at: "2026-12-01T00:00:00.000Z",
            },
          },
        },
        {
          cmd: "create_recurring_item",
          args: {
            item: {
              id: "r1",
              member_id: "m1",
              title: "年度体检",
              every_months: 12,
              in_month: 0,
              start_date: checkUpDue,
              created_at: "2026-12-01T00:00:00.000Z",
              updated_at: "2026-12-01T00:00:00.000Z",
            },
          },
        },
      ]
        .map((r) => JSON.stringify(r))
        .join("\n") + "\n",
    );
    let output = "";
    setup.stdout.on("data", (chunk) => (output += chunk));
    const { code } = await exited(setup);
    assert.equal(code, 0);
    assert.deepEqual(
      output.trim().split("\n").map((line) => JSON.parse(line)),
      [{ ok: null }, { ok: null }, { ok: null }, { ok: null }],
      output,
    );
    if (doses[1].scheduledAt.slice(0, 10) !== today || recent.scheduledAt.slice(0, 10) !== today) {
      // Around midnight the doses fall on two dates: this run cannot test them.
      throw new Error("the doses fall on two dates; run the test again a few minutes after midnight");
    }

    background = spawn(productBinary, ["--reminders"], {
      env: appEnvironment(home, env),
      detached: true,
      stdio: ["ignore", "ignore", "pipe"],
    });
    background.stderr.on("data", (chunk) => (backgroundLog += chunk));
    await waitFor(async () => backgroundLog.includes("后台提醒进行中"), { what: "the background mode to start" });
    // The dose due a minute or two ago is reminded at once.
    const recentBody = `硝苯地平 5 mg（${recent.scheduledAt.slice(11)}）`;
    recentReminder = await waitFor(
      async () => (await events(log)).find((e) => e.event === "notify" && e.body === recentBody),
      { what: "the reminder of the dose just due" },
    );
    // The due list is read at the first check too: the item due in a week is reminded at once.
    await waitFor(
      async () => (await events(log)).find((e) => e.event === "notify" && e.summary === "李国强 的定期事项即将到期"),
      { what: "the reminder of the item due in a week" },
    );
  });

  after(async () => {
    await app?.close();
    killGroup(background);
    if (background) await exited(background);
    await server?.stop();
    await fs.rm(folder, { recursive: true, force: true });
  });

  // Waits for the reminder of `dose` and checks its arrival and words.
  async function reminderOf(dose, { body }) {
    const wanted = (event) => event.event === "notify" && event.summary === "李国强 的用药时间到了";
    const before = (await events(log)).filter(wanted).length;
    const event = await waitFor(
      async () => {
        const found = (await events(log)).filter(wanted);
        return found.length > before ? { ...found[before], seenAt: Date.now() } : undefined;
      },
      { timeoutMs: dose.at + 60_000 - Date.now(), intervalMs: 250, what: `the reminder of ${dose.scheduledAt}` },
    );
    assert.ok(event.seenAt >= dose.at, `the reminder of ${dose.scheduledAt} came before its time`);
    assert.equal(event.body, body);
    assert.deepEqual(event.actions, ["taken", "已服用", "snooze", "稍后 10 分钟", "skip", "跳过"]);
    assert.equal(event.app_name, "Mendora");
    return event;
  }

  function doseStatus(log, dose) {
    return log.find((entry) => entry.medication_id === "p1" && entry.scheduled_at === dose.scheduledAt)?.status;
  }

  test("with the window closed, the background mode reminds at the dose time and 已服用 records the dose", async () => {
    // The service refuses the first Notify: the reminder is sent once more and the failure logged.
    await server.send("fail 1");
    const dose = doses[0];
    const event = await reminderOf(dose, { body: `硝苯地平 5 mg（${dose.scheduledAt.slice(11)}）` });
    assert.equal((await events(log)).filter((e) => e.event === "refused").length, 1);
    assert.match(backgroundLog, /提醒未能送达，稍后重试: 李国强 的用药时间到了: .*refused by the test/);

    await server.send(`invoke ${event.id} taken`);
    await waitFor(async () => backgroundLog.includes(`已记录 p1@${dose.scheduledAt}: taken`), {
      what: "the background mode to record the dose",
    });
    const [answer] = await runCommands(database, [
      { cmd: "get_dose_log", args: { memberId: "m1", from: dose.scheduledAt.slice(0, 10), to: dose.scheduledAt.slice(0, 10) } },
    ]);
    assert.equal(doseStatus(answer.ok, dose), "taken");
    assert.equal(doseStatus(answer.ok, doses[1]), "pending");

    // A second background mode for the same data directory ends at once.
    const second = spawn(productBinary, ["--reminders"], { env: appEnvironment(home, env), stdio: ["ignore", "ignore", "pipe"] });
    let secondLog = "";
    second.stderr.on("data", (chunk) => (secondLog += chunk));
    assert.deepEqual(await exited(second), { code: 0, signal: null });
    assert.match(secondLog, /后台提醒已在运行/);
  });

  test("with the window open, the window reminds (the background mode defers) and 已服用 records the dose", async () => {
    const backgroundSender = recentReminder.sender;
    app = await startApp({ home, env });
    await waitFor(async () => backgroundLog.includes("Mendora 窗口已打开，由窗口提醒"), {
      what: "the background mode to defer to the window",
    });
    // The reminder the background mode left open is withdrawn, and the window shows that dose itself.
    await waitFor(
      async () =>
        (await events(log)).find(
          (e) => e.event === "close" && e.id === recentReminder.id && e.sender === backgroundSender,
        ),
      { what: "the background mode to withdraw its open reminder" },
    );
    const shownAgain = await waitFor(
      async () =>
        (await events(log)).find(
          (e) => e.event === "notify" && e.body === recentReminder.body && e.sender !== backgroundSender,
        ),
      { what: "the window to show the open dose" },
    );
    assert.deepEqual(shownAgain.actions, recentReminder.actions);
    assert.deepEqual(await invoke(app.driver, "unlock", { password }), { ok: true, value: null });
    // Without medicine names the reminder says only whose time it is.
    const settings = (await invoke(app.driver, "get_settings")).value;
    assert.equal(settings.show_medicine_names, true);
    assert.deepEqual(await invoke(app.driver, "save_settings", { settings: { ...settings, show_medicine_names: false } }), {
      ok: true,
      value: null,
    });

    const dose = doses[1];
    const event = await reminderOf(dose, { body: "" });
    assert.equal(event.sender, shownAgain.sender, "the window, not the background mode, sent the reminder");

    await server.send(`invoke ${event.id} taken`);
    const date = dose.scheduledAt.slice(0, 10);
    const recorded = await waitFor(async () => {
      const log = (await invoke(app.driver, "get_dose_log", { memberId: "m1", from: date, to: date })).value;
      return doseStatus(log, dose) === "taken" ? log : undefined;
    }, { what: "the window to record the dose" });
    assert.equal(doseStatus(recorded, doses[0]), "taken");
    // One reminder for the dose: the background mode stayed silent while the window ran.
    await new Promise((resolve) => setTimeout(resolve, 2000));
    const reminders = (await events(log)).filter((e) => e.event === "notify");
    assert.deepEqual(
      reminders.map((e) => [e.sender === backgroundSender ? "background" : "window", e.body]),
      [
        ["background", recentReminder.body],
        ["background", `年度体检（${checkUpDue}）`],
        ["background", `硝苯地平 5 mg（${doses[0].scheduledAt.slice(11)}）`],
        ["window", recentReminder.body],
        ["window", ""],
      ],
    );
    assert.doesNotMatch(backgroundLog, new RegExp(`p1@${dose.scheduledAt}`));
    // The background mode remembered the due reminder it showed: the window, reading the due list at its start, did not repeat it.

    // Settings asks the session for a notification service each time.
    assert.equal((await invoke(app.driver, "get_reminder_status")).value.notification_service, true);
    await server.stop();
    server = null;
    assert.equal((await invoke(app.driver, "get_reminder_status")).value.notification_service, false);

    // What the notification service received, drawn as a desktop would show it.
    await drawNotifications(app.driver, await events(log));
    await screenshot(app.driver, "reminders-notifications");
  });
});

// Draws each notification the server received as a card over the page,
// for a screenshot of what a person would have seen.
async function drawNotifications(driver, received) {
  const cards = received
    .filter((event) => event.event === "notify")
    .map((event) => ({
      summary: event.summary,
      body: event.body,
      labels: event.actions.filter((_, index) => index % 2 === 1),
    }));
  await driver.executeScript(
    `const layer = document.createElement("div");
     layer.style.cssText = "position:fixed;inset:0;background:rgba(30,30,30,.55);display:flex;flex-direction:column;align-items:flex-end;gap:12px;padding:16px;z-index:99999;font-family:sans-serif";
     for (const card of arguments[0]) {
       const box = document.createElement("div");
       box.style.cssText = "width:360px;background:#fafafa;color:#222;border-radius:10px;box-shadow:0 4px 16px rgba(0,0,0,.4);padding:12px 14px";
       box.innerHTML = '<div style="font-size:12px;color:#666">Mendora</div>';
       const summary = document.createElement("div");
       summary.style.cssText = "font-weight:bold;margin:4px 0";
       summary.textContent = card.summary;
       const body = document.createElement("div");
       body.textContent = card.body;
       const actions = document.createElement("div");
       actions.style.cssText = "display:flex;gap:8px;margin-top:10px";
       for (const label of card.labels) {
         const button = document.createElement("span");
         button.style.cssText = "flex:1;text-align:center;padding:6px;border-radius:6px;background:#e4e4e4";
         button.textContent = label;
         actions.append(button);
       }
       box.append(summary, body, actions);
       layer.append(box);
     }
     document.body.append(layer);`,
    cards,
  );
}
