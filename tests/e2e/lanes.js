// Runs end-to-end flow files in lanes: each lane takes the next file from one
// queue and runs it alone with `node --test` inside a headless environment of
// its own (tests/e2e/headless: its own Xvfb display and private session bus),
// so flows that send bus signals, own a bus name or look at the display never
// meet a flow of another lane.
//
//   node lanes.js LANES SEED_FILE TIMES_FILE FILE...
//
// The queue starts with the files that took longest in the last run (their
// seconds are kept in TIMES_FILE; SEED_FILE, kept with the suite, gives the
// seconds of files that TIMES_FILE lacks, as in a fresh build folder), files
// without a time first. A file's
// output is printed whole once it ends, headed by its lane and its seconds;
// at the end one line per file with its seconds, then the test counts.
// Exits non-zero when any file failed.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const [lanesArgument, seedFile, timesFile, ...files] = process.argv.slice(2);
const lanes = Math.max(1, Math.min(Number.parseInt(lanesArgument, 10) || 1, files.length));

function readTimes(file) {
  try {
    return JSON.parse(fs.readFileSync(file, "utf8"));
  } catch {
    return {};
  }
}

// Longest first; a file not timed yet counts as the longest.
const lastTimes = readTimes(timesFile);
const knownTimes = { ...readTimes(seedFile), ...lastTimes };
const queue = [...files].sort(
  (a, b) => (knownTimes[b] ?? Infinity) - (knownTimes[a] ?? Infinity) || a.localeCompare(b),
);

// The totals of a file's TAP summary ("# pass N", "# fail N", ...).
function counts(output) {
  const value = (name) => {
    const matches = [...output.matchAll(new RegExp(`^# ${name} (\\d+)$`, "gm"))];
    return matches.length ? Number(matches.at(-1)[1]) : 0;
  };
  return { pass: value("pass"), fail: value("fail"), skipped: value("skipped"), cancelled: value("cancelled") };
}

function runFile(file, lane) {
  return new Promise((resolve) => {
    const start = Date.now();
    const child = spawn(path.join(here, "headless"), ["node", "--test", "--test-concurrency=1", file], {
      cwd: here,
      stdio: ["ignore", "pipe", "pipe"],
    });
    let output = "";
    child.stdout.on("data", (chunk) => (output += chunk));
    child.stderr.on("data", (chunk) => (output += chunk));
    child.on("close", (code, signal) => {
      const seconds = Math.round((Date.now() - start) / 100) / 10;
      process.stdout.write(`## ${file} (lane ${lane}, ${seconds} s, ${signal ?? `exit ${code}`})\n${output}\n`);
      resolve({ file, seconds, ok: code === 0, ...counts(output) });
    });
  });
}

async function lane(number, results) {
  for (let file = queue.shift(); file !== undefined; file = queue.shift()) {
    results.push(await runFile(file, number));
  }
}

const results = [];
await Promise.all(Array.from({ length: lanes }, (_, index) => lane(index + 1, results)));

fs.writeFileSync(
  timesFile,
  `${JSON.stringify({ ...lastTimes, ...Object.fromEntries(results.map((r) => [r.file, r.seconds])) }, null, 2)}\n`,
);
console.log(`flow times (${lanes} lanes):`);
for (const r of [...results].sort((a, b) => b.seconds - a.seconds)) {
  console.log(`  ${r.file.padEnd(36)} ${String(r.seconds).padStart(6)} s${r.ok ? "" : "  FAILED"}`);
}
const total = (name) => results.reduce((sum, r) => sum + r[name], 0);
const failedFiles = results.filter((r) => !r.ok).length;
console.log(`e2e: ${total("pass")} passed, ${total("fail")} failed, ${total("skipped")} skipped`);
if (failedFiles > 0) {
  console.log(`${failedFiles} flow file(s) failed`);
  process.exitCode = 1;
}
