#!/usr/bin/env python3
"""Safety copies under SIGKILL: kill kinfolio-cmd while it writes a safety copy.

A database with a master password and a few thousand rows is made once. Each
round unlocks and sends a merge restore of an empty backup, which first
writes a safety copy of the whole database, and is killed at a random moment
within one and a half times what a whole restore takes (from before the
copy's file exists to after it is complete). After every round each listed
copy must be a sound database holding every measurement of the template: no
empty or cut-off file may be listed. At the end one more restore runs to its
end: it removes every unfinished copy the killed runs left, and every copy
then listed reads back through the runner as the whole family.

usage: safety_copy_kill.py KINFOLIO_CMD [--rounds N] [--seed S]
"""
import argparse
import json
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

PASSWORD = "copy-test"
VITALS = 4000
EMPTY_BACKUP = json.dumps({"format_version": 2, "medical_records": [], "members": [], "vital_signs": []})
RESTORE = {"cmd": "restore_backup", "args": {"backup": EMPTY_BACKUP, "mode": "merge"}}
UNLOCK = {"cmd": "unlock", "args": {"password": PASSWORD}}


def command(binary, db_path, requests):
    text = "".join(json.dumps(request, ensure_ascii=False) + "\n" for request in requests)
    result = subprocess.run([binary, "--db", db_path], input=text.encode(), capture_output=True, timeout=120)
    return [json.loads(line) for line in result.stdout.decode().splitlines()]


def make_database(binary, path):
    answers = command(binary, path, [{"cmd": "setup_master_password", "args": {"password": PASSWORD}}])
    assert answers == [{"ok": None}], answers
    connection = sqlite3.connect(path)
    with connection:
        connection.execute(
            "INSERT INTO family_members (id, name, gender, birth_date, relationship, is_default, created_at) "
            "VALUES ('m', '成员', 'female', '', 'self', 1, 't')")
        connection.executemany(
            "INSERT INTO vital_signs (id, member_id, date, systolic, notes, created_at) "
            "VALUES (?, 'm', '2024-01-01', 120, ?, 't')",
            [(f"v-{i}", "备注" * 40) for i in range(VITALS)])
    connection.close()


def restore_and_kill(binary, path, delay):
    """Unlocks, sends the restore and kills the runner `delay` seconds later."""
    process = subprocess.Popen([binary, "--db", path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    process.stdin.write((json.dumps(UNLOCK) + "\n").encode())
    process.stdin.flush()
    assert json.loads(process.stdout.readline()) == {"ok": None}
    process.stdin.write((json.dumps(RESTORE) + "\n").encode())
    process.stdin.flush()
    time.sleep(delay)
    process.send_signal(signal.SIGKILL)
    process.wait()


def timed_restore(binary, path):
    """One restore run to its end; returns how long the runner took for it."""
    process = subprocess.Popen([binary, "--db", path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    process.stdin.write((json.dumps(UNLOCK) + "\n").encode())
    process.stdin.flush()
    assert json.loads(process.stdout.readline()) == {"ok": None}
    started = time.monotonic()
    process.stdin.write((json.dumps(RESTORE) + "\n").encode())
    process.stdin.flush()
    answer = json.loads(process.stdout.readline())
    elapsed = time.monotonic() - started
    process.stdin.close()
    process.wait()
    assert "ok" in answer, answer
    return elapsed


def listed_copies(binary, path):
    answers = command(binary, path, [UNLOCK, {"cmd": "list_safety_copies", "args": {}}])
    assert answers[0] == {"ok": None}, answers
    return [copy["file_name"] for copy in answers[1]["ok"]]


def check_copy_files(folder, names):
    """Every listed copy is a sound database holding every measurement."""
    for name in names:
        connection = sqlite3.connect(f"file:{os.path.join(folder, name)}?mode=ro", uri=True)
        try:
            if connection.execute("PRAGMA integrity_check").fetchall() != [("ok",)]:
                raise AssertionError(f"listed copy {name} is damaged")
            found = connection.execute("SELECT COUNT(*) FROM vital_signs").fetchone()[0]
        except sqlite3.DatabaseError as error:
            raise AssertionError(f"listed copy {name} cannot be read: {error}")
        finally:
            connection.close()
        if found != VITALS:
            raise AssertionError(f"listed copy {name} holds {found} measurements")


def check_listed_copies(binary, path):
    """Every listed copy reads back through the runner as the whole family; returns the listed names."""
    names = listed_copies(binary, path)
    reads = command(binary, path, [UNLOCK] + [
        {"cmd": "read_safety_copy", "args": {"fileName": name}} for name in names])
    for name, answer in zip(names, reads[1:]):
        if "ok" not in answer:
            raise AssertionError(f"listed copy {name} cannot be read: {answer}")
        document = json.loads(answer["ok"])
        if len(document["vital_signs"]) != VITALS:
            raise AssertionError(f"listed copy {name} holds {len(document['vital_signs'])} measurements")
    return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--seed", type=int, default=None)
    options = parser.parse_args()
    seed = options.seed if options.seed is not None else random.randrange(1 << 30)
    generator = random.Random(seed)
    binary = os.path.abspath(options.binary)

    with tempfile.TemporaryDirectory(prefix="kinfolio-copykill-") as root:
        path = os.path.join(root, "kinfolio.db")
        make_database(binary, path)
        folder = os.path.join(root, "backups")
        duration = timed_restore(binary, path)
        partial_seen = 0
        for _ in range(options.rounds):
            restore_and_kill(binary, path, generator.uniform(0, duration * 1.5))
            partial_seen += any(name.startswith(".kinfolio-partial-") for name in os.listdir(folder))
            check_copy_files(folder, listed_copies(binary, path))

        timed_restore(binary, path)
        left = [name for name in os.listdir(folder) if name.startswith(".kinfolio-partial-")]
        if left:
            raise AssertionError(f"unfinished copies left after a whole restore: {left}")
        names = check_listed_copies(binary, path)
        if not names:
            raise AssertionError("no copy listed after a whole restore")
        print(f"safety_copy_kill: {options.rounds} rounds (seed {seed}), {partial_seen} left an unfinished "
              f"copy behind, {len(names)} whole copies listed at the end")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as error:
        print(f"safety_copy_kill: FAILED: {error}", file=sys.stderr)
        sys.exit(1)
