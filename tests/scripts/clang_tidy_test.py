#!/usr/bin/env python3
"""scripts/clang-tidy on a small tree of its own.

A finding fails the run, is printed, and is checked again next time; a file
found clean is skipped by later runs until something its result depends on
changes (a header it includes, its compile command, .clang-tidy). Whether a
run checked a file again is seen by putting a clang-tidy first on PATH that
reports every file it is asked to check as failing.

usage: clang_tidy_test.py REPO_ROOT
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.getcwd()
REAL_TIDY = shutil.which("clang-tidy-19")
CONFIG = "Checks: '-*,modernize-use-nullptr'\nWarningsAsErrors: '*'\nHeaderFilterRegex: '/src/'\n"


class Tree:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="clang-tidy-test-")
        self.build = os.path.join(self.dir, "build")
        self.shims = os.path.join(self.dir, "shims")
        for folder in ("src", "build", "shims"):
            os.mkdir(os.path.join(self.dir, folder))
        self.write(".clang-tidy", CONFIG)
        self.write("src/a.h", "inline int* first() { return nullptr; }\n")
        self.write("src/a.cpp", '#include "a.h"\nint* a() { return first(); }\n')
        self.write("src/b.cpp", "int* b() { return nullptr; }\n")
        self.defines = {"a.cpp": "", "b.cpp": ""}
        self.write_commands()
        with open(os.path.join(self.shims, "clang-tidy-19"), "w") as file:
            file.write(f'#!/bin/sh\nif [ "$1" = --version ]; then exec {REAL_TIDY} "$@"; fi\n'
                       'for f; do :; done\necho "checked again: $f"\nexit 1\n')
        os.chmod(os.path.join(self.shims, "clang-tidy-19"), 0o755)

    def write(self, name, text):
        with open(os.path.join(self.dir, name), "w") as file:
            file.write(text)

    def write_commands(self):
        commands = [{"directory": self.build, "file": os.path.join(self.dir, "src", name),
                     "command": f"/usr/bin/c++ -std=c++23 {define} -I{self.dir}/src -o {name}.o "
                                f"-c {self.dir}/src/{name}"}
                    for name, define in self.defines.items()]
        with open(os.path.join(self.build, "compile_commands.json"), "w") as file:
            json.dump(commands, file)

    def run(self, shim=False):
        env = dict(os.environ, KINFOLIO_TIDY_SOURCE_ROOT=self.dir)
        if shim:
            env["PATH"] = self.shims + os.pathsep + env["PATH"]
        return subprocess.run([os.path.join(ROOT, "scripts", "clang-tidy"), self.build], env=env,
                              capture_output=True, text=True, timeout=300)

    def remove(self):
        shutil.rmtree(self.dir)


class ClangTidyTest(unittest.TestCase):
    def tree(self):
        tree = Tree()
        self.addCleanup(tree.remove)
        return tree

    def assert_clean(self, result):
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_finding_fails_the_run_every_time(self):
        tree = self.tree()
        tree.write("src/a.h", "inline int* first() { return 0; }\n")
        for attempt in ("first run", "second run"):
            with self.subTest(attempt):
                result = tree.run()
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("a.h:1:", result.stdout)
                self.assertIn("modernize-use-nullptr", result.stdout)
                self.assertIn("  src/a.cpp", result.stderr)
                self.assertNotIn("src/b.cpp", result.stderr)

    def test_a_clean_file_is_checked_again_only_when_its_inputs_change(self):
        def header(tree):
            tree.write("src/a.h", "// changed\ninline int* first() { return nullptr; }\n")

        def command(tree):
            tree.defines["b.cpp"] = "-DCHANGED=1"
            tree.write_commands()

        def config(tree):
            tree.write(".clang-tidy", CONFIG + "# changed\n")

        cases = [
            ("nothing changed", lambda tree: None, []),
            ("an included header", header, ["a.cpp"]),
            ("a compile command", command, ["b.cpp"]),
            (".clang-tidy", config, ["a.cpp", "b.cpp"]),
        ]
        for name, change, checked_again in cases:
            with self.subTest(name):
                tree = self.tree()
                self.assert_clean(tree.run())
                change(tree)
                result = tree.run(shim=True)
                again = sorted(os.path.basename(line.split(": ", 1)[1])
                               for line in result.stdout.splitlines() if line.startswith("checked again: "))
                self.assertEqual(again, checked_again)
                self.assertEqual(result.returncode, 1 if checked_again else 0, result.stderr)
                # With the real clang-tidy the changed tree is clean again, and then remembered.
                self.assert_clean(tree.run())
                self.assert_clean(tree.run(shim=True))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
