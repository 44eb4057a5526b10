#!/usr/bin/env python3
"""No copy of the master password stays in memory after `lock`.

Drives kinfolio-cmd through setup, lock, unlock (once wrong, once right),
and lock again, then, while the process waits for its next request, reads
every readable mapping of its memory (/proc/PID/mem, allowed for a child of
the same user) and counts occurrences of the password. Runs with a short
password (kept inside std::string objects themselves) and a long one (kept
in heap blocks), each in a fresh database.

usage: password_memory.py KINFOLIO_CMD
"""
import json
import os
import re
import secrets
import subprocess
import sys
import tempfile


def send(process, request):
    process.stdin.write((json.dumps(request) + "\n").encode())
    process.stdin.flush()
    line = process.stdout.readline()
    if not line:
        raise SystemExit(f"kinfolio-cmd ended before answering {request['cmd']}")
    return json.loads(line)


def occurrences(pid, needle):
    found = []
    with open(f"/proc/{pid}/maps") as maps, open(f"/proc/{pid}/mem", "rb", 0) as memory:
        for line in maps:
            fields = line.split()
            start, end = (int(x, 16) for x in fields[0].split("-"))
            name = fields[5] if len(fields) > 5 else ""
            if "r" not in fields[1] or name.startswith("[v"):  # [vvar], [vdso], [vsyscall]
                continue
            try:
                memory.seek(start)
                data = memory.read(end - start)
            except OSError:
                continue
            for match in re.finditer(re.escape(needle), data):
                found.append(f"{name or 'anonymous'} +{match.start():#x}")
    return found


def check(binary, password):
    with tempfile.TemporaryDirectory() as directory:
        process = subprocess.Popen([binary, "--db", os.path.join(directory, "kinfolio.db")],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            assert send(process, {"cmd": "setup_master_password", "args": {"password": password}}) == {"ok": None}
            assert send(process, {"cmd": "lock"}) == {"ok": None}
            wrong = send(process, {"cmd": "unlock", "args": {"password": password[:-1] + "!"}})
            assert wrong == {"error": "密码错误"}, wrong
            assert send(process, {"cmd": "unlock", "args": {"password": password}}) == {"ok": None}
            assert send(process, {"cmd": "get_all_members"}) == {"ok": []}
            assert send(process, {"cmd": "lock"}) == {"ok": None}
            found = occurrences(process.pid, password.encode())
        finally:
            process.stdin.close()
            process.wait(timeout=30)
    return found


def main():
    binary = sys.argv[1]
    failures = 0
    for password in ("sh-" + secrets.token_hex(5), "long-password-" + secrets.token_hex(16)):
        found = check(binary, password)
        print(f"{len(password)}-character password: {len(found)} copies after lock {found}")
        failures += bool(found)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
