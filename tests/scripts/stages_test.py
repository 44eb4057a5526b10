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
import subprocess
import sys
import unittest

ROOT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.getcwd()


def run_stages(commands):
    script = "\n".join([
        "set -euo pipefail",
        f"source {os.path.join(ROOT, 'scripts', 'lib', 'stages.sh')}",
        "trap stage_report EXIT",
        *(f"stage {name} {command}" for name, command in commands),
        "echo reached-the-end",
    ])
    return subprocess.run(["bash", "-c", script], capture_output=True, text=True, timeout=60)


def reported(stderr):
    """(name, failure text) for each line of the report, in order."""
    report = stderr.split("stage times:\n", 1)[1]
    lines = [line for line in report.splitlines() if line.strip()]
    parsed = [re.fullmatch(r"  (\S+) +(\d+)s(?:  (FAILED \(exit \d+\)))?", line) for line in lines]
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


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
