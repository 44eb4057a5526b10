#!/usr/bin/env python3
"""Wipe atomicity: kill kinfolio-cmd with SIGKILL while it wipes a large database.

A database with a master password and tens of thousands of rows is made once.
Each round starts from a copy of it, unlocks, sends wipe_all_data and is
killed at a random moment within the time a wipe takes. The file must then
pass PRAGMA integrity_check and hold either everything (the wipe had not
committed) or nothing (it had); a wipe that answered ok must have left
nothing. Never half a wipe, and never the password without the data or the
data without the password.

usage: wipe_atomicity.py KINFOLIO_CMD [--rounds N] [--seed S]
"""
import argparse
import json
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

PASSWORD = "wipe-test"
TABLES = ("family_members", "vital_signs", "medical_records", "settings", "master_key")


def command(binary, db_path, requests):
    text = "".join(json.dumps(request, ensure_ascii=False) + "\n" for request in requests)
    result = subprocess.run([binary, "--db", db_path], input=text.encode(), capture_output=True, timeout=120)
    return [json.loads(line) for line in result.stdout.decode().splitlines()]


def make_template(binary, path, members, rows_each):
    answers = command(binary, path, [
        {"cmd": "setup_master_password", "args": {"password": PASSWORD}},
        {"cmd": "save_settings", "args": {"settings": {"auto_lock_minutes": 9, "default_member_id": "m-0"}}},
    ])
    assert answers == [{"ok": None}, {"ok": None}], answers
    connection = sqlite3.connect(path)
    with connection:
        for m in range(members):
            connection.execute(
                "INSERT INTO family_members (id, name, gender, birth_date, relationship, is_default, created_at) "
                "VALUES (?, ?, 'female', '', 'child', 0, 't')", (f"m-{m}", f"成员{m}"))
            connection.executemany(
                "INSERT INTO vital_signs (id, member_id, date, systolic, notes, created_at) "
                "VALUES (?, ?, '2024-01-01', 120, ?, 't')",
                [(f"v-{m}-{i}", f"m-{m}", "备注" * 20) for i in range(rows_each)])
            connection.executemany(
                "INSERT INTO medical_records (id, member_id, record_type, title, date, created_at, updated_at, content) "
                "VALUES (?, ?, 'checkup', '体检', '2024-01-01', 't', 't', ?)",
                [(f"r-{m}-{i}", f"m-{m}", "内容" * 40) for i in range(rows_each)])
    connection.close()


def counts(path):
    connection = sqlite3.connect(path)
    try:
        result = connection.execute("PRAGMA integrity_check").fetchall()
        if result != [("ok",)]:
            raise AssertionError(f"integrity_check: {result}")
        return {table: connection.execute(f"SELECT COUNT(*) FROM {table}").fetchone()[0] for table in TABLES}
    finally:
        connection.close()


def wipe_and_kill(binary, path, delay):
    """Unlocks, sends the wipe, kills `delay` seconds later; returns whether the wipe had answered ok."""
    process = subprocess.Popen([binary, "--db", path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    process.stdin.write((json.dumps({"cmd": "unlock", "args": {"password": PASSWORD}}) + "\n").encode())
    process.stdin.flush()
    assert json.loads(process.stdout.readline()) == {"ok": None}
    process.stdin.write(b'{"cmd": "wipe_all_data"}\n')
    process.stdin.flush()
    started = time.monotonic()
    time.sleep(delay)
    process.send_signal(signal.SIGKILL)
    process.wait()
    answer = process.stdout.read().decode().strip()
    return answer == '{"ok":null}', time.monotonic() - started


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--rounds", type=int, default=16)
    parser.add_argument("--seed", type=int, default=None)
    options = parser.parse_args()
    seed = options.seed if options.seed is not None else random.randrange(1 << 30)
    random.seed(seed)
    print(f"wipe_atomicity: seed {seed}")

    with tempfile.TemporaryDirectory(prefix="kinfolio-wipe-") as directory:
        template = os.path.join(directory, "template.db")
        make_template(options.binary, template, members=20, rows_each=1500)
        full = counts(template)
        path = os.path.join(directory, "kinfolio.db")

        # How long a whole wipe takes here: the kills fall within it.
        shutil.copy(template, path)
        started = time.monotonic()
        answers = command(options.binary, path, [{"cmd": "unlock", "args": {"password": PASSWORD}},
                                                 {"cmd": "wipe_all_data"}])
        assert answers == [{"ok": None}, {"ok": None}], answers
        wipe_seconds = max(time.monotonic() - started, 0.05)
        assert all(value == 0 for value in counts(path).values()), counts(path)

        outcomes = {"untouched": 0, "wiped": 0}
        for round_number in range(options.rounds):
            for suffix in ("", "-wal", "-shm"):
                if os.path.exists(path + suffix):
                    os.remove(path + suffix)
            shutil.copy(template, path)
            answered, _ = wipe_and_kill(options.binary, path, random.uniform(0, wipe_seconds))
            after = counts(path)
            if after == full and not answered:
                outcomes["untouched"] += 1
            elif all(value == 0 for value in after.values()):
                outcomes["wiped"] += 1
            else:
                raise AssertionError(f"round {round_number}: half a wipe: {after} (answered ok: {answered})")
        print(f"wipe_atomicity: {options.rounds} kills during a {wipe_seconds:.2f} s wipe of "
              f"{sum(full.values())} rows: {outcomes['untouched']} untouched, {outcomes['wiped']} wiped, "
              f"none half-wiped")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as error:
        print(f"wipe_atomicity: FAILED: {error}", file=sys.stderr)
        sys.exit(1)
