#!/usr/bin/env python3
"""tests/e2e/lanes.js: the end-to-end flows run in lanes.

Small node:test files of the test's own stand in for flows: files of two
lanes run at the same time, each on a display and session bus of its own;
the exit status and the closing counts follow what the files did; the queue
starts with the files that took longest in the last run (then by the seed
file's seconds, files not timed first), and the run's seconds are kept for
the next one.

usage: e2e_lanes_test.py REPO_ROOT
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.getcwd()
LANES = os.path.join(ROOT, "tests", "e2e", "lanes.js")
PINNED_NODE = os.path.join(os.environ.get("KINFOLIO_TOOLS_DIR", os.path.join(ROOT, ".tools")), "node", "bin", "node")
NODE = PINNED_NODE if os.access(PINNED_NODE, os.X_OK) else "node"

# Writes what the environment gave it to $MARKS/<name>.json, then (when
# WAIT_FOR is set) waits until that other file has written its own marks.
RECORDER = """
const test = require("node:test");
const fs = require("node:fs");
const path = require("node:path");
test("records its environment", async () => {
  const marks = process.env.MARKS;
  const name = path.basename(__filename).split(".")[0];
  fs.writeFileSync(path.join(marks, name + ".json"), JSON.stringify({
    display: process.env.DISPLAY, bus: process.env.DBUS_SESSION_BUS_ADDRESS }));
  const other = process.env["WAIT_FOR_" + name];
  if (!other) return;
  const deadline = Date.now() + 20000;
  while (!fs.existsSync(path.join(marks, other + ".json"))) {
    if (Date.now() > deadline) throw new Error(name + " never saw " + other + " run beside it");
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
});
"""

BODIES = {
    "pass": 'require("node:test")("passes", () => {}); require("node:test")("passes too", () => {});',
    "fail": 'const assert = require("node:assert"); require("node:test")("fails", () => assert.equal(1, 2));',
    "crash": "process.exit(3);",
}


class LanesTest(unittest.TestCase):
    def setUp(self):
        if shutil.which("Xvfb") is None or shutil.which("dbus-run-session") is None:
            self.skipTest("needs Xvfb and dbus-run-session")
        self.folder = tempfile.mkdtemp(prefix="kinfolio-lanes-")
        self.addCleanup(shutil.rmtree, self.folder)
        self.marks = os.path.join(self.folder, "marks")
        os.mkdir(self.marks)
        self.times = os.path.join(self.folder, "times.json")
        self.seed = os.path.join(self.folder, "seed.json")

    def write(self, name, body):
        path = os.path.join(self.folder, f"{name}.test.cjs")
        with open(path, "w", encoding="utf-8") as file:
            file.write(body)
        return path

    def run_lanes(self, lanes, files, env=None):
        return subprocess.run([NODE, LANES, str(lanes), self.seed, self.times, *files], capture_output=True, text=True,
                              timeout=120, env={**os.environ, "MARKS": self.marks, **(env or {})})

    def marks_of(self, name):
        with open(os.path.join(self.marks, f"{name}.json"), encoding="utf-8") as file:
            return json.load(file)

    def test_two_lanes_run_at_once_on_their_own_display_and_bus(self):
        files = [self.write("left", RECORDER), self.write("right", RECORDER)]
        # Each waits for the other: in one lane after another the first would time out.
        result = self.run_lanes(2, files, {"WAIT_FOR_left": "right", "WAIT_FOR_right": "left"})
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        left, right = self.marks_of("left"), self.marks_of("right")
        for marks in (left, right):
            self.assertTrue(marks["display"] and marks["bus"], marks)
        self.assertNotEqual(left["display"], right["display"])
        self.assertNotEqual(left["bus"], right["bus"])

    def test_status_and_counts_follow_the_files(self):
        cases = [
            ("all pass", ["pass", "pass"], 0, (4, 0), []),
            ("one fails", ["pass", "fail"], 1, (2, 1), ["fail"]),
            ("one ends before its tests", ["crash", "pass"], 1, (2, 1), ["crash"]),
        ]
        for name, kinds, status, (passed, failed), failing in cases:
            with self.subTest(name):
                files = [self.write(f"{name.replace(' ', '-')}-{index}-{kind}", BODIES[kind])
                         for index, kind in enumerate(kinds)]
                result = self.run_lanes(2, files)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                self.assertIn(f"e2e: {passed} passed, {failed} failed, 0 skipped\n", result.stdout)
                marked = re.findall(r"(\S+)\.test\.cjs +[\d.]+ s  FAILED", result.stdout)
                self.assertEqual([path.rsplit("-", 1)[1] for path in marked], failing)

    def test_queue_starts_with_the_longest_and_keeps_the_times(self):
        files = {name: self.write(name, BODIES["pass"]) for name in ("quick", "slow", "seeded", "new")}
        with open(self.times, "w", encoding="utf-8") as file:
            json.dump({files["quick"]: 1.5, files["slow"]: 90, "gone.test.cjs": 7}, file)
        # The seed counts only for files the last run did not time.
        with open(self.seed, "w", encoding="utf-8") as file:
            json.dump({files["seeded"]: 40, files["quick"]: 500}, file)
        result = self.run_lanes(1, [files["quick"], files["slow"], files["seeded"], files["new"]])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        order = re.findall(r"^## (\S+) \(lane 1, ", result.stdout, re.MULTILINE)
        self.assertEqual(order, [files["new"], files["slow"], files["seeded"], files["quick"]])
        with open(self.times, encoding="utf-8") as file:
            kept = json.load(file)
        self.assertEqual(set(kept), {*files.values(), "gone.test.cjs"})
        self.assertEqual(kept["gone.test.cjs"], 7)
        self.assertNotEqual(kept[files["slow"]], 90)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
