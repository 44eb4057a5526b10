"""Finding, measuring and ending the processes one run started.

A run's processes are the launched process and its descendants, plus any
process carrying the run's marker in its environment (a helper that
detached itself, e.g. by double forking, is no longer in the tree but
still inherited the environment).
"""
import os
import signal
import time


def _read(path, mode="r"):
    try:
        with open(path, mode) as f:
            return f.read()
    except OSError:
        return None


def _parent(pid):
    stat = _read(f"/proc/{pid}/stat")
    if not stat:
        return None
    # The name (field 2) may contain spaces and parentheses: split after it.
    return int(stat[stat.rindex(")") + 2:].split()[1])


def run_processes(root_pid, marker):
    """Pids of the run's live processes."""
    pids = [int(p) for p in os.listdir("/proc") if p.isdigit()]
    children = {}
    for pid in pids:
        parent = _parent(pid)
        if parent is not None:
            children.setdefault(parent, []).append(pid)
    found, todo = set(), [root_pid]
    while todo:
        pid = todo.pop()
        if pid in found:
            continue
        found.add(pid)
        todo.extend(children.get(pid, []))
    needle = marker.encode()
    for pid in pids:
        if pid not in found:
            environ = _read(f"/proc/{pid}/environ", "rb")
            if environ and needle in environ.split(b"\0"):
                found.add(pid)
    return sorted(p for p in found if os.path.exists(f"/proc/{p}"))


def name(pid):
    return (_read(f"/proc/{pid}/comm") or "?").strip()


def pss_kib(pid):
    """Proportional set size of one process in KiB (0 once it is gone)."""
    rollup = _read(f"/proc/{pid}/smaps_rollup")
    for line in (rollup or "").splitlines():
        if line.startswith("Pss:"):
            return int(line.split()[1])
    return 0


def end_run(popen, marker, timeout=5.0):
    """Kills every process of the run and reaps the launched one."""
    deadline = time.monotonic() + timeout
    while True:
        pids = run_processes(popen.pid, marker)
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            os.killpg(popen.pid, signal.SIGKILL)  # the run's own session
        except ProcessLookupError:
            pass
        try:
            popen.wait(timeout=0.2)
        except Exception:
            pass
        # Zombies of reparented helpers are reaped by init; only live ones count.
        live = [p for p in run_processes(popen.pid, marker)
                if (_read(f"/proc/{p}/stat") or " Z ").split(")")[-1].split()[0] != "Z"]
        if not live or time.monotonic() > deadline:
            return live
