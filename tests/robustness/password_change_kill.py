#!/usr/bin/env python3
"""SIGKILL during `change_master_password` leaves exactly one password working.

Each round unlocks with the current password, sends the change to a fresh
one and kills the process after a random delay (0 to 250 ms, covering the
Argon2 work and the write). A new process then tries both passwords: exactly
one must unlock, and the change must have happened whenever it was answered.

usage: password_change_kill.py KINFOLIO_CMD [ROUNDS]
"""
import json
import os
import random
import signal
import subprocess
import sys
import tempfile
import time


def run(binary, path, requests):
    text = "".join(json.dumps(r) + "\n" for r in requests)
    done = subprocess.run([binary, "--db", path], input=text.encode(), capture_output=True, timeout=60)
    return [json.loads(line) for line in done.stdout.decode().splitlines()]


def unlock(password):
    return {"cmd": "unlock", "args": {"password": password}}


def main():
    binary = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 12
    failures = []
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "kinfolio.db")
        assert run(binary, path, [{"cmd": "setup_master_password", "args": {"password": "p0"}}]) == [{"ok": None}]
        current = "p0"
        for number in range(1, rounds + 1):
            new = f"p{number}"
            process = subprocess.Popen([binary, "--db", path], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            process.stdin.write((json.dumps(unlock(current)) + "\n").encode())
            process.stdin.flush()
            assert json.loads(process.stdout.readline()) == {"ok": None}
            change = {"cmd": "change_master_password", "args": {"oldPassword": current, "newPassword": new}}
            process.stdin.write((json.dumps(change) + "\n").encode())
            process.stdin.flush()
            time.sleep(random.uniform(0, 0.25))
            process.send_signal(signal.SIGKILL)
            answered = process.stdout.read()
            process.wait()

            old_works, new_works = (run(binary, path, [unlock(p)]) == [{"ok": None}] for p in (current, new))
            if old_works == new_works or (answered.strip() and not new_works):
                failures.append(f"round {number}: old works {old_works}, new works {new_works}, "
                                f"answered {answered!r}")
                break
            current = new if new_works else current
    for failure in failures:
        print(failure)
    print(f"{rounds} rounds, {len(failures)} failures")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
