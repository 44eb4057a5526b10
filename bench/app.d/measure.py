"""Starts the desktop window and Chromium --app showing the same page, one
run at a time on the current X display, and measures for each run:

  start  time from exec to the lock screen (setup mode) appearing on the
         screen, seen from outside by polling the screen's pixels;
  pss    PSS summed over every process of the run, after the page has been
         painted and left idle for a while.

Runs alternate between the two programs (so a change in the machine's load
touches both), each with a fresh HOME, after one unmeasured warm-up run of
each. Prints every run, the medians, and the two RATIO lines.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import processes  # noqa: E402
from screen import LockScreenWatcher, Screen  # noqa: E402

POLL_INTERVAL = 0.010
WINDOW = (960, 680)  # the desktop window's size; Chromium is given the same


class Program:
    def __init__(self, label, command, env=None):
        self.label = label
        self.command = command  # function(home) -> argv
        self.env = env or {}


def fresh_env(home, marker, extra):
    env = dict(os.environ)
    # Everything per-user follows HOME: no XDG override from the caller.
    for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
        env.pop(key, None)
    env.update(HOME=home, NO_AT_BRIDGE="1", GTK_A11Y="none", KINFOLIO_BENCH_RUN=marker)
    env.update(extra)
    return env


def wait_until_clear(watcher, timeout=10.0):
    deadline = time.monotonic() + timeout
    while watcher.anything_shown():
        if time.monotonic() > deadline:
            raise RuntimeError("a window of an earlier run is still on the screen")
        time.sleep(0.05)


def run_once(program, watcher, idle, timeout, shot=None):
    home = tempfile.mkdtemp(prefix="kinfolio-bench-")
    marker = uuid.uuid4().hex
    log = open(os.path.join(home, "output.log"), "wb")
    popen = None
    try:
        wait_until_clear(watcher)
        env = fresh_env(home, marker, program.env)
        argv = program.command(home)
        started = time.monotonic()
        popen = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                 start_new_session=True)
        painted = None
        while painted is None:
            now = time.monotonic()
            if watcher.poll():
                painted = now
                break
            if now - started > timeout:
                raise RuntimeError(f"{program.label}: no lock screen after {timeout:.0f} s "
                                   f"(last seen: {watcher.last})")
            if popen.poll() is not None:
                raise RuntimeError(f"{program.label}: exited with {popen.returncode} before painting")
            time.sleep(POLL_INTERVAL)
        time.sleep(idle)
        pids = processes.run_processes(popen.pid, marker)
        by_name = {}
        for pid in pids:
            kib = processes.pss_kib(pid)
            entry = by_name.setdefault(processes.name(pid), [0, 0])
            entry[0] += 1
            entry[1] += kib
        total = sum(kib for _, kib in by_name.values())
        if shot:
            watcher.screen.grab().save_png(shot)
        return {"start_ms": (painted - started) * 1000.0, "pss_mib": total / 1024.0,
                "processes": len(pids), "by_name": by_name}
    finally:
        if popen is not None:
            left = processes.end_run(popen, marker)
            if left:
                print(f"warning: {program.label}: processes {left} survived SIGKILL", file=sys.stderr)
        log.close()
        shutil.rmtree(home, ignore_errors=True)


def describe(result):
    parts = ", ".join(f"{name}×{count} {kib / 1024:.1f}" for name, (count, kib)
                      in sorted(result["by_name"].items(), key=lambda item: -item[1][1]))
    return (f"start {result['start_ms']:7.1f} ms  pss {result['pss_mib']:6.1f} MiB  "
            f"{result['processes']} processes ({parts})")


def start_server(dist):
    server = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "serve.py"), dist],
                              stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
    port = int(server.stdout.readline())
    return server, f"http://127.0.0.1:{port}/index.html"


def main():
    # A TERM (from the outer time limit) unwinds like an error, so every
    # run's processes and temporary folders are still cleaned up.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--kinfolio", required=True, help="the product binary")
    parser.add_argument("--dist", required=True, help="the built page folder (ui/dist)")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--idle", type=float, default=4.0, help="seconds idle before PSS is read")
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--shots", metavar="DIR",
                        help="save the screen of each program's first run here as PNG (after PSS is read)")
    parser.add_argument("--only", choices=("kinfolio", "chromium"), help="measure one program only")
    parser.add_argument("--env", action="append", default=[], metavar="KEY=VALUE",
                        help="extra environment for the desktop window (experiments)")
    args = parser.parse_args()

    # "Compositing off": WebKit draws without accelerated compositing, the
    # way it runs on a display without GPU.
    kinfolio_env = {"WEBKIT_DISABLE_COMPOSITING_MODE": "1"}
    kinfolio_env.update(item.split("=", 1) for item in args.env)
    kinfolio = Program("kinfolio", lambda home: [args.kinfolio], kinfolio_env)

    server, url = start_server(args.dist)

    def chromium_argv(home):
        argv = ["chromium", f"--app={url}", f"--user-data-dir={home}/chromium",
                "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--password-store=basic",
                f"--window-size={WINDOW[0]},{WINDOW[1]}",
                f"--window-position={(screen.width - WINDOW[0]) // 2},{(screen.height - WINDOW[1]) // 2}"]
        if os.geteuid() == 0:
            argv.append("--no-sandbox")  # Chromium refuses to start as root otherwise
        return argv

    chromium = Program("chromium", chromium_argv)
    programs = [p for p in (kinfolio, chromium) if args.only in (None, p.label)]

    screen = Screen()
    watcher = LockScreenWatcher(screen)
    results = {p.label: [] for p in programs}
    try:
        for program in programs:
            print(f"warm-up {program.label:8}  {describe(run_once(program, watcher, 1.0, args.timeout))}",
                  flush=True)
        for index in range(args.runs):
            order = programs if index % 2 == 0 else programs[::-1]
            for program in order:
                shot = os.path.join(args.shots, f"{program.label}.png") if args.shots and index == 0 else None
                result = run_once(program, watcher, args.idle, args.timeout, shot)
                results[program.label].append(result)
                print(f"run {index + 1} {program.label:8}  {describe(result)}", flush=True)
    finally:
        screen.close()
        server.kill()
        server.wait()

    medians = {}
    for label, runs in results.items():
        medians[label] = (statistics.median(r["start_ms"] for r in runs),
                          statistics.median(r["pss_mib"] for r in runs))
        print(f"{label}: median of {len(runs)}: start {medians[label][0]:.1f} ms, "
              f"pss {medians[label][1]:.1f} MiB")
    if len(medians) == 2:
        print(f"RATIO start_vs_chromium {medians['kinfolio'][0] / medians['chromium'][0]:.3f}")
        print(f"RATIO pss_vs_chromium {medians['kinfolio'][1] / medians['chromium'][1]:.3f}")


if __name__ == "__main__":
    main()
