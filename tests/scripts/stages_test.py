#!/usr/bin/env python3
"""scripts/lib/stages.sh: the stage report scripts/test prints.

A script under `set -e` runs stages as scripts/test does; the report lists
every stage that ran, in order, with its seconds, marks the one that failed
with its exit status, and the script ends with that status without running
the stages after it.

usage: stages_test.py REPO_ROOT
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.getcwd()


def run_script(lines, cwd=None):
    """Runs `lines` as scripts/test does (set -e, the report at exit), then
    prints "reached-the-end"."""
    script = "\n".join([
        "set -euo pipefail",
        f"source {os.path.join(ROOT, 'scripts', 'lib', 'stages.sh')}",
        "trap stage_report EXIT",
        *lines,
        "echo reached-the-end",
    ])
    return subprocess.run(["bash", "-c", script], capture_output=True, text=True, timeout=60, cwd=cwd)


def run_stages(commands):
    return run_script([f"stage {name} {command}" for name, command in commands])


def reported(stderr):
    """(name, failure text) for each line of the report, in order."""
    report = stderr.split("stage times:\n", 1)[1]
    lines = [line for line in report.splitlines() if line.strip()]
    parsed = [re.fullmatch(r"  (\S+) +(\d+)s(?:  (FAILED \(exit \d+\)|STOPPED \(not waited for\)))?", line)
              for line in lines]
    assert all(parsed), f"report lines: {lines}"
    return [(match.group(1), match.group(3)) for match in parsed]


class StagesTest(unittest.TestCase):
    def test_report_lists_the_stages_that_ran(self):
        cases = [
            ("all pass", [("first", "true"), ("second", "sh -c 'exit 0'")],
             0, [("first", None), ("second", None)]),
            ("second fails", [("first", "true"), ("second", "sh -c 'exit 3'"), ("third", "true")],
             3, [("first", None), ("second", "FAILED (exit 3)")]),
            ("first fails", [("first", "false"), ("second", "true")],
             1, [("first", "FAILED (exit 1)")]),
        ]
        for name, commands, status, report in cases:
            with self.subTest(name):
                result = run_stages(commands)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(reported(result.stderr), report)
                self.assertEqual("reached-the-end" in result.stdout, status == 0)

    def test_a_stage_that_sleeps_is_not_reported_as_taking_no_time(self):
        result = run_stages([("sleeper", "sleep 2")])
        self.assertEqual(result.returncode, 0, result.stderr)
        seconds = dict(re.findall(r"  (\S+) +(\d+)s", result.stderr))
        self.assertGreaterEqual(int(seconds["sleeper"]), 1)


class BackgroundStageTest(unittest.TestCase):
    """stage_start runs a stage beside the ones after it; stage_wait collects it."""

    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work)

    def test_runs_beside_the_next_stages_and_is_reported_when_waited_for(self):
        # The background stage can only finish once the foreground stage has
        # run, and the foreground one only once the background one started:
        # run one after the other, either way round, they would never end.
        cases = [
            ("passes", "exit 0", 0, [("front", None), ("behind", None)]),
            ("fails", "exit 4", 4, [("front", None), ("behind", "FAILED (exit 4)")]),
        ]
        for name, ending, status, report in cases:
            with self.subTest(name):
                for flag in ("started", "answered"):
                    if os.path.exists(os.path.join(self.work, flag)):
                        os.remove(os.path.join(self.work, flag))
                result = run_script([
                    "stage_start behind sh -c 'touch started; until [ -e answered ]; do sleep 0.05; done; "
                    f"echo printed-behind; {ending}'",
                    "stage front sh -c 'until [ -e started ]; do sleep 0.05; done; touch answered; echo printed-front'",
                    "stage_wait behind",
                ], cwd=self.work)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(reported(result.stderr), report)
                # What the background stage printed comes out when it is waited for.
                self.assertIn("printed-front\nprinted-behind\n", result.stdout)
                self.assertEqual("reached-the-end" in result.stdout, status == 0)

    def test_one_still_running_when_a_stage_fails_is_ended_and_marked(self):
        result = run_script([
            "stage_start behind sh -c 'echo $$ > behind.pid; sleep 600 & wait'",
            "stage front sh -c 'until [ -s behind.pid ]; do sleep 0.05; done; exit 2'",
            "stage_wait behind",
        ], cwd=self.work)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertEqual(reported(result.stderr), [("front", "FAILED (exit 2)"), ("behind", "STOPPED (not waited for)")])
        with open(os.path.join(self.work, "behind.pid")) as pid_file:
            pid = int(pid_file.read())
        # Its process group went with it, the sleep it started included (an
        # ended process may linger as a zombie until something reaps it).
        states = subprocess.run(["ps", "-o", "stat=", "-g", str(pid)], capture_output=True, text=True).stdout.split()
        self.assertEqual([state for state in states if not state.startswith("Z")], [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
