#!/usr/bin/env python3
"""Crash safety: kill kinfolio-cmd with SIGKILL while it is creating records.

Each run unlocks the same database file, streams creates of members, vital
signs and medical records, and is killed at a random moment. After every
kill the file is opened afresh: PRAGMA integrity_check must say "ok" and
every create whose answer had been read must be there.

usage: crash_safety.py KINFOLIO_CMD [--kills N] [--seed S]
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
import threading
import time

PASSWORD = "crash-test"


def member(i):
    return {"cmd": "create_member", "args": {"member": {
        "id": f"m-{i}", "name": f"成员{i}", "gender": "female", "birth_date": "",
        "relationship": "child", "is_default": False, "created_at": f"2024-01-01T00:00:{i % 60:02d}.000Z"}}}


def vital(i, member_id):
    return {"cmd": "create_vital", "args": {"vital": {
        "id": f"v-{i}", "member_id": member_id, "date": "2024-02-03", "height": 120.5, "systolic": 110,
        "notes": "x" * (i % 300), "created_at": "2024-02-03T08:00:00.000Z"}}}


def record(i, member_id):
    return {"cmd": "create_record", "args": {"record": {
        "id": f"r-{i}", "member_id": member_id, "record_type": "vaccine", "title": f"疫苗 {i}",
        "date": "2024-02-03", "hospital": "", "doctor": "", "content": "c" * (i % 500), "attachments": "[]",
        "created_at": "2024-02-03T08:00:00.000Z", "updated_at": "2024-02-03T08:00:00.000Z"}}}


class Run:
    """One kinfolio-cmd process fed a stream of creates."""

    def __init__(self, binary, db_path, first, next_id, members):
        self.process = subprocess.Popen([binary, "--db", db_path], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.acknowledged = {"family_members": [], "vital_signs": [], "medical_records": []}
        self.unlocked = threading.Event()
        self.requests = []
        login = "setup_master_password" if first else "unlock"
        self.requests.append(({"cmd": login, "args": {"password": PASSWORD}}, None))
        known_members = list(members)
        for n in range(next_id, next_id + 3000):
            if not known_members or n % 10 == 0:
                self.requests.append((member(n), ("family_members", f"m-{n}")))
                known_members.append(f"m-{n}")
            elif n % 2:
                self.requests.append((vital(n, random.choice(known_members)), ("vital_signs", f"v-{n}")))
            else:
                self.requests.append((record(n, random.choice(known_members)), ("medical_records", f"r-{n}")))

    def feed(self):
        try:
            for request, _ in self.requests:
                self.process.stdin.write((json.dumps(request, ensure_ascii=False) + "\n").encode())
            self.process.stdin.close()
        except (BrokenPipeError, ValueError, OSError):
            pass

    def read_answers(self):
        for (request, created), line in zip(self.requests, self.process.stdout):
            answer = json.loads(line)
            if created is None:
                if answer != {"ok": None}:
                    raise AssertionError(f"login failed: {answer}")
                self.unlocked.set()
            elif answer == {"ok": None}:
                self.acknowledged[created[0]].append(created[1])
            else:
                raise AssertionError(f"create failed: {request} -> {answer}")


def check(db_path, acknowledged):
    connection = sqlite3.connect(db_path)
    try:
        result = connection.execute("PRAGMA integrity_check").fetchall()
        if result != [("ok",)]:
            raise AssertionError(f"integrity_check: {result}")
        for table, ids in acknowledged.items():
            present = {row[0] for row in connection.execute(f"SELECT id FROM {table}")}
            lost = [i for i in ids if i not in present]
            if lost:
                raise AssertionError(f"{len(lost)} acknowledged rows lost from {table}: {lost[:5]}")
        return [row[0] for row in connection.execute("SELECT id FROM family_members")]
    finally:
        connection.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--kills", type=int, default=100)
    parser.add_argument("--seed", type=int, default=None)
    options = parser.parse_args()
    seed = options.seed if options.seed is not None else random.randrange(1 << 30)
    random.seed(seed)
    print(f"crash_safety: seed {seed}")

    with tempfile.TemporaryDirectory(prefix="kinfolio-crash-") as directory:
        db_path = os.path.join(directory, "kinfolio.db")
        all_acknowledged = {"family_members": [], "vital_signs": [], "medical_records": []}
        members = []
        next_id = 0
        total_rows = 0
        for kill in range(options.kills):
            run = Run(options.binary, db_path, kill == 0, next_id, members)
            next_id += len(run.requests)
            failure = []
            threading.Thread(target=run.feed, daemon=True).start()

            def reader():
                try:
                    run.read_answers()
                except Exception as error:  # reported after the kill
                    failure.append(error)

            reader_thread = threading.Thread(target=reader, daemon=True)
            reader_thread.start()
            if not run.unlocked.wait(timeout=30):
                run.process.kill()
                raise AssertionError(f"run {kill}: no unlock answer; stderr: {run.process.stderr.read()!r}")
            time.sleep(random.uniform(0, 0.25))
            run.process.send_signal(signal.SIGKILL)
            run.process.wait()
            reader_thread.join(timeout=30)
            if failure:
                raise failure[0]
            for table, ids in run.acknowledged.items():
                all_acknowledged[table].extend(ids)
                total_rows += len(ids)
            members = check(db_path, all_acknowledged)
        print(f"crash_safety: {options.kills} kills, {total_rows} acknowledged creates, all present, integrity ok")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as error:
        print(f"crash_safety: FAILED: {error}", file=sys.stderr)
        sys.exit(1)
