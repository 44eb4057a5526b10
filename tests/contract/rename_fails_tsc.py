#!/usr/bin/env python3
"""The page's `tsc` fails when a command argument is renamed on the core's side only.

Usage: rename_fails_tsc.py WRITE_RENAMED_CONTRACT UI_DIR

Copies the page's sources to a scratch folder, writes the contract there from
the core's command table with get_vitals' `memberId` renamed, and runs `tsc`
on the copy: it must fail, and fail on the renamed key (so a scratch copy
that does not compile for another reason does not count as the proof).
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

COMMAND, KEY, NEW_KEY = "get_vitals", "memberId", "memberKey"


def main():
    writer, ui = sys.argv[1], pathlib.Path(sys.argv[2])
    with tempfile.TemporaryDirectory() as scratch:
        copy = pathlib.Path(scratch) / "ui"
        shutil.copytree(ui / "src", copy / "src")
        for name in ("tsconfig.json", "vite.config.ts"):
            shutil.copy(ui / name, copy / name)
        os.symlink(ui / "node_modules", copy / "node_modules")
        contract = copy / "src" / "generated" / "contract.ts"
        subprocess.run([writer, COMMAND, KEY, NEW_KEY, str(contract)], check=True)
        if NEW_KEY not in contract.read_text(encoding="utf-8"):
            print(f"the contract written does not name {NEW_KEY}")
            return 1
        tsc = ui / "node_modules" / "typescript" / "bin" / "tsc"
        result = subprocess.run(["node", str(tsc), "--noEmit", "-p", str(copy)], capture_output=True, text=True)
        output = result.stdout + result.stderr
        if result.returncode == 0:
            print(f"tsc accepted the page with {COMMAND}'s {KEY} renamed {NEW_KEY} on the core's side")
            return 1
        if NEW_KEY not in output:
            print(f"tsc failed, but not on the renamed argument:\n{output}")
            return 1
        print(f"tsc refuses the page with {COMMAND}'s {KEY} renamed {NEW_KEY}:")
        print(output)
        return 0


if __name__ == "__main__":
    sys.exit(main())
