#!/usr/bin/env python3
"""Bad files at start: kinfolio-cmd opens the database exactly as the app does.

Garbage bytes, a truncated database, a read-only file and a read-only
directory must either stop start-up with a message on standard error and a
non-zero exit, or run with every write answering the storage error text.
Never a crash, and the file must be byte-identical afterwards.

usage: bad_files.py KINFOLIO_CMD
"""
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

CREATE_MEMBER = {"cmd": "create_member", "args": {"member": {
    "id": "new", "name": "新", "gender": "male", "birth_date": "", "relationship": "self",
    "is_default": False, "created_at": "2024-01-01T00:00:00.000Z"}}}


def make_database(binary, path):
    """A real database made by the runner itself, with a password and one member, checkpointed."""
    requests = [{"cmd": "setup_master_password", "args": {"password": "pw"}},
                dict(CREATE_MEMBER, args={"member": dict(CREATE_MEMBER["args"]["member"], id="old")})]
    for index in range(200):
        requests.append({"cmd": "create_vital", "args": {"vital": {
            "id": f"v{index}", "member_id": "old", "date": "2024-01-01", "notes": "n" * 200,
            "created_at": "2024-01-01T00:00:00.000Z"}}})
    subprocess.run([binary, "--db", path], input="\n".join(json.dumps(r) for r in requests).encode(),
                   check=True, capture_output=True)
    connection = sqlite3.connect(path)
    connection.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    connection.close()
    for suffix in ("-wal", "-shm"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)


def as_unprivileged():
    """Root ignores file permissions, so read-only cases run as nobody."""
    if os.geteuid() != 0:
        return []
    return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


def start(binary, path, prefix=()):
    requests = [{"cmd": "unlock", "args": {"password": "pw"}}, CREATE_MEMBER,
                {"cmd": "get_all_members", "args": {}}]
    return subprocess.run([*prefix, binary, "--db", path],
                          input="\n".join(json.dumps(r) for r in requests).encode(),
                          capture_output=True, timeout=60)


def expect_stop_or_storage_errors(name, result):
    if result.returncode < 0:
        raise AssertionError(f"{name}: killed by signal {-result.returncode}")
    if result.returncode != 0:
        message = result.stderr.decode().strip()
        if not message:
            raise AssertionError(f"{name}: stopped without a message")
        print(f"{name}: start-up stopped: {message}")
        return
    answers = [json.loads(line) for line in result.stdout.decode().splitlines()]
    write = answers[1] if len(answers) > 1 else None
    if not write or "error" not in write or not write["error"].startswith("数据库错误: "):
        raise AssertionError(f"{name}: ran, but the write answered {write}")
    print(f"{name}: ran; the write answered {write['error']}")


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory(prefix="kinfolio-badfiles-") as root:
        os.chmod(root, 0o755)
        good = os.path.join(root, "good.db")
        make_database(binary, good)

        def case(name, make, prefix=(), directory_mode=0o755, file_mode=0o644):
            directory = os.path.join(root, name)
            os.mkdir(directory)
            path = os.path.join(directory, "kinfolio.db")
            make(path)
            if prefix:
                # The unprivileged user's own file, which it may not write.
                os.chown(path, 65534, 65534)
            os.chmod(path, file_mode)
            os.chmod(directory, directory_mode)
            before = open(path, "rb").read()
            try:
                expect_stop_or_storage_errors(name, start(binary, path, prefix))
                if open(path, "rb").read() != before:
                    raise AssertionError(f"{name}: the file changed")
            except (AssertionError, subprocess.TimeoutExpired) as error:
                failures.append(str(error))
            finally:
                os.chmod(directory, 0o755)

        def garbage(path):
            with open(path, "wb") as file:
                file.write(os.urandom(8192))

        def truncated(size):
            def make(path):
                shutil.copy(good, path)
                with open(path, "r+b") as file:
                    file.truncate(size if size > 0 else os.path.getsize(good) // 2)
            return make

        def copy(path):
            shutil.copy(good, path)

        case("garbage", garbage)
        case("truncated-header", truncated(50))
        case("truncated-half", truncated(0))
        unprivileged = as_unprivileged()
        case("read-only-file", copy, unprivileged, directory_mode=0o777, file_mode=0o444)
        case("read-only-directory", copy, unprivileged, directory_mode=0o555, file_mode=0o444)

    if failures:
        for failure in failures:
            print(f"bad_files: FAILED: {failure}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
