#!/usr/bin/env python3
"""Fails when the page's record types and the core's record descriptions disagree.

Usage: record_types_match.py PRINT_RECORD_FIELDS UI_SRC_DIR

The core's field names come from the printer (built from the same tables that
drive the JSON forms and the SQL). The page's come from the `export interface
NAME { ... }` declarations found anywhere under UI_SRC_DIR (so the file may
move). Each record type must be declared exactly once, with the same field
names in the same order.
"""
import pathlib
import re
import subprocess
import sys

INTERFACE = re.compile(r"export\s+interface\s+(\w+)\s*(?:extends[^{]*)?\{(.*?)^\}", re.S | re.M)
FIELD = re.compile(r"^\s*(?:readonly\s+)?(\w+)\??\s*:", re.M)
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def core_fields(printer):
    output = subprocess.run([printer], check=True, capture_output=True, text=True).stdout
    fields = {}
    for line in output.splitlines():
        name, _, names = line.partition(":")
        fields[name] = names.split()
    return fields


def page_fields(ui_src, names):
    found = {}
    for path in sorted(pathlib.Path(ui_src).rglob("*.ts*")):
        if "node_modules" in path.parts:
            continue
        text = COMMENT.sub("", path.read_text(encoding="utf-8"))
        for match in INTERFACE.finditer(text):
            if match.group(1) in names:
                # Only the interface's own lines, not those of nested object types.
                body = "\n".join(line for line in match.group(2).splitlines() if re.match(r"^ {2}\S", line))
                found.setdefault(match.group(1), []).append((path, FIELD.findall(body)))
    return found


def main():
    printer, ui_src = sys.argv[1], sys.argv[2]
    core = core_fields(printer)
    page = page_fields(ui_src, set(core))
    problems = []
    for name, fields in core.items():
        declarations = page.get(name, [])
        if len(declarations) != 1:
            places = ", ".join(str(path) for path, _ in declarations) or "nowhere"
            problems.append(f"{name}: declared {len(declarations)} times under {ui_src} ({places}), expected once")
            continue
        path, declared = declarations[0]
        if declared != fields:
            problems.append(f"{name} ({path}):\n  core: {' '.join(fields)}\n  page: {' '.join(declared)}")
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"{len(core)} record types agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
