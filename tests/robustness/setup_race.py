#!/usr/bin/env python3
"""Two first-time setups at once on one database: exactly one wins.

Each round starts two kinfolio-cmd processes on a fresh database, sends both
`setup_master_password` (different passwords) at the same moment and checks
that one answers ok and the other "主密码已设置", and that afterwards only the
winner's password unlocks. Before the check and the write were one step,
both answered ok and one password was silently lost.

usage: setup_race.py KINFOLIO_CMD [ROUNDS]
"""
import json
import os
import subprocess
import sys
import tempfile


def start(binary, path):
    return subprocess.Popen([binary, "--db", path], stdin=subprocess.PIPE, stdout=subprocess.PIPE)


def request(process, cmd, **args):
    process.stdin.write((json.dumps({"cmd": cmd, "args": args}) + "\n").encode())
    process.stdin.flush()


def answer(process):
    line = process.stdout.readline()
    if not line:
        raise SystemExit("kinfolio-cmd ended without answering")
    return json.loads(line)


def round_once(binary, directory, number):
    path = os.path.join(directory, f"race-{number}.db")
    # Both processes have opened the database and wait for input.
    first, second = start(binary, path), start(binary, path)
    for process in (first, second):
        request(process, "check_has_master_password")
        assert answer(process) == {"ok": False}
    request(first, "setup_master_password", password="first")
    request(second, "setup_master_password", password="second")
    answers = {"first": answer(first), "second": answer(second)}
    for process in (first, second):
        process.stdin.close()
        process.wait(timeout=30)

    winners = [name for name, reply in answers.items() if reply == {"ok": None}]
    losers = [name for name, reply in answers.items() if reply == {"error": "主密码已设置"}]
    if len(winners) != 1 or len(losers) != 1:
        return f"round {number}: answers {answers}"

    check = start(binary, path)
    request(check, "unlock", password=winners[0])
    winner_unlocks = answer(check)
    request(check, "unlock", password=losers[0])
    loser_unlocks = answer(check)
    check.stdin.close()
    check.wait(timeout=30)
    if winner_unlocks != {"ok": None} or loser_unlocks != {"error": "密码错误"}:
        return f"round {number}: winner {winner_unlocks}, loser {loser_unlocks}"
    return None


def main():
    binary = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 8
    with tempfile.TemporaryDirectory() as directory:
        failures = [f for f in (round_once(binary, directory, n) for n in range(rounds)) if f]
    for failure in failures:
        print(failure)
    print(f"{rounds - len(failures)} of {rounds} rounds: exactly one setup won")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
