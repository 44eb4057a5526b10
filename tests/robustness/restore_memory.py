#!/usr/bin/env python3
"""A backup with 200 MiB of attachments is exported, previewed and restored,
plain and encrypted, by kinfolio-cmd without holding it twice.

Builds a backup document of one member, one record and eight files of
25 MiB (random bytes) from a document the app exported, then runs
preview_backup and restore_backup in a kinfolio-cmd of their own each, the
request fed from a file, and reads the process's peak resident size from
wait4. Each peak must stay within 1.5 times the backup file's size (the text
the page would read from disk and send). The encrypted backup is the one
export_encrypted_backup writes of the restored database. Every run's answer
is checked, and the restored files are counted.

The exports are measured the same way: export_data and
export_encrypted_backup of the database restored from the plain backup, each
in a kinfolio-cmd of its own, within 1.5 times the file they write (the
answer's text). The plain export must be the backup it was restored from,
byte for byte.

usage: restore_memory.py KINFOLIO_CMD
"""
import base64
import hashlib
import json
import os
import subprocess
import sys
import tempfile

FILES = 8
FILE_BYTES = 25 << 20
BOUND = 1.5
MASTER = "1234"
BACKUP_PASSWORD = "备份密码 2024"
OVER = []  # the runs whose peak was over the bound


def run(binary, database, requests, stdin_path=None):
    """Runs kinfolio-cmd on `requests` (written to a file first) and answers
    its replies and its peak resident size in bytes, which /usr/bin/time
    reads (a child forked from this script would count this script's own
    pages, taken over at the fork, as its peak)."""
    path = stdin_path or database + ".requests"
    if stdin_path is None:
        with open(path, "w", encoding="utf-8") as out:
            for request in requests:
                out.write(json.dumps(request, ensure_ascii=False) + "\n")
    peak_path = database + ".peak"
    with open(path, "rb") as stdin, tempfile.TemporaryFile() as stdout:
        status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_path, binary, "--db", database],
                                stdin=stdin, stdout=stdout, check=False).returncode
        if status != 0:
            raise SystemExit(f"kinfolio-cmd exited with {status}")
        stdout.seek(0)
        replies = [json.loads(line) for line in stdout.read().decode("utf-8").splitlines()]
    with open(peak_path) as peak:
        kib = int(peak.read().split()[-1])
    return replies, kib * 1024


def ok(reply):
    if "ok" not in reply:
        raise SystemExit(f"unexpected answer: {str(reply)[:300]}")
    return reply["ok"]


def template(binary, directory):
    """A document exported by the app: one member and one record."""
    database = os.path.join(directory, "template.db")
    member = {"id": "m1", "name": "李秀英", "gender": "female", "birth_date": "1956-03-08",
              "relationship": "mother", "is_default": True, "created_at": "2024-03-08T08:00:00.000Z"}
    record = {"id": "r1", "member_id": "m1", "record_type": "checkup", "title": "年度体检", "date": "2024-03-08",
              "hospital": "第一医院", "doctor": "王医生", "content": "血常规正常", "attachments": "[]",
              "created_at": "2024-03-08T08:00:00.000Z", "updated_at": "2024-03-08T08:00:00.000Z"}
    replies, _ = run(binary, database, [
        {"cmd": "setup_master_password", "args": {"password": MASTER}},
        {"cmd": "create_member", "args": {"member": member}},
        {"cmd": "create_record", "args": {"record": record}},
        {"cmd": "export_data"},
    ])
    for reply in replies:
        ok(reply)
    return json.loads(replies[-1]["ok"])


def backup_text(document):
    rows = []
    for index in range(FILES):
        data = os.urandom(FILE_BYTES)
        rows.append({"added_at": f"2024-03-08T08:00:0{index}.000Z",
                     "data": base64.b64encode(data).decode("ascii"),
                     "file_name": f"扫描件{index + 1}.pdf", "id": f"file-{index}",
                     "mime_type": "application/pdf", "owner_id": "r1", "owner_kind": "record",
                     "sha256": hashlib.sha256(data).hexdigest(), "size_bytes": len(data)})
    document["attachments"] = rows
    # The record lists its files as the app's store keeps the list.
    document["medical_records"][0]["attachments"] = json.dumps([row["id"] for row in rows], separators=(",", ":"))
    return json.dumps(document, ensure_ascii=False, indent=2, sort_keys=True)


def write_request(path, unlock, request):
    with open(path, "w", encoding="utf-8") as out:
        out.write(json.dumps(unlock, ensure_ascii=False) + "\n")
        out.write(json.dumps(request, ensure_ascii=False) + "\n")


def measured(binary, directory, name, file_size, unlock, request):
    """Runs one request in a fresh database; answers its result and checks the peak."""
    database = os.path.join(directory, name + ".db")
    path = os.path.join(directory, name + ".requests")
    write_request(path, unlock, request)
    replies, peak = run(binary, database, [], stdin_path=path)
    os.remove(path)
    for reply in replies:
        ok(reply)
    ratio = peak / file_size
    print(f"{name}: peak {peak >> 20} MiB for a backup file of {file_size >> 20} MiB ({ratio:.2f}×)")
    if ratio > BOUND:
        OVER.append(f"{name}: peak {peak >> 20} MiB is over {BOUND}× the backup's {file_size >> 20} MiB")
    return replies[-1]["ok"], database


def measured_export(binary, database, name, request):
    """Runs one export of `database`; answers the exported text, its peak
    checked against the text's size."""
    replies, peak = run(binary, database, [{"cmd": "unlock", "args": {"password": MASTER}}, request])
    for reply in replies:
        ok(reply)
    text = replies[-1]["ok"]
    size = len(text.encode("utf-8"))
    ratio = peak / size
    print(f"{name}: peak {peak >> 20} MiB for a backup file of {size >> 20} MiB ({ratio:.2f}×)")
    if ratio > BOUND:
        OVER.append(f"{name}: peak {peak >> 20} MiB is over {BOUND}× the backup's {size >> 20} MiB")
    return text


def check_files(binary, database):
    replies, _ = run(binary, database, [
        {"cmd": "unlock", "args": {"password": MASTER}},
        {"cmd": "get_attachment_usage"},
        {"cmd": "list_attachments", "args": {"recordId": "r1"}},
    ])
    usage = ok(replies[1])
    if usage != {"file_count": FILES, "total_bytes": FILES * FILE_BYTES, "deleted_file_count": 0,
                 "deleted_bytes": 0}:
        raise SystemExit(f"restored files: {usage}")
    if [file["id"] for file in ok(replies[2])] != [f"file-{index}" for index in range(FILES)]:
        raise SystemExit(f"restored list: {ok(replies[2])}")


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as directory:
        plain = backup_text(template(binary, directory))
        plain_size = len(plain.encode("utf-8"))
        setup = {"cmd": "setup_master_password", "args": {"password": MASTER}}

        preview, _ = measured(binary, directory, "preview_plain", plain_size, setup,
                              {"cmd": "preview_backup", "args": {"backup": plain}})
        if preview["encrypted"] or preview["record_count"] != 1:
            raise SystemExit(f"preview: {preview}")
        summary, restored = measured(binary, directory, "restore_plain", plain_size, setup,
                                     {"cmd": "restore_backup", "args": {"backup": plain, "mode": "merge"}})
        check_files(binary, restored)

        exported = measured_export(binary, restored, "export_plain", {"cmd": "export_data"})
        if exported != plain:
            raise SystemExit("export_data of the restored files differs from the backup they came from")
        del plain, exported

        sealed = measured_export(binary, restored, "export_encrypted",
                                 {"cmd": "export_encrypted_backup", "args": {"password": BACKUP_PASSWORD}})
        sealed_size = len(sealed.encode("utf-8"))
        preview, _ = measured(binary, directory, "preview_encrypted", sealed_size, setup,
                              {"cmd": "preview_backup", "args": {"backup": sealed, "password": BACKUP_PASSWORD}})
        if not preview["encrypted"]:
            raise SystemExit(f"preview: {preview}")
        _, restored = measured(binary, directory, "restore_encrypted", sealed_size, setup,
                               {"cmd": "restore_backup", "args": {"backup": sealed, "password": BACKUP_PASSWORD,
                                                                  "mode": "replace", "masterPassword": MASTER}})
        check_files(binary, restored)
    if OVER:
        raise SystemExit("\n".join(OVER))


if __name__ == "__main__":
    main()
