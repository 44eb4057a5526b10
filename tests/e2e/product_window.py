#!/usr/bin/env python3
"""The product binary itself paints the lock screen.

The WebDriver suite drives kinfolio-webdriver; this check starts the
product binary `kinfolio` (which never allows automation, and which on a
machine without a GPU render node draws without compositing) with a fresh
HOME and watches the X screen from outside until the lock screen in setup
mode is painted. Run it on a display, e.g. through tests/e2e/headless.

usage: product_window.py BUILD_DIR
       product_window.py --binary PATH --home DIR

The second form starts another binary (the installed /usr/bin/kinfolio)
with the given HOME, which is left in place for the caller to inspect.
"""
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "bench", "app.d"))

from screen import LockScreenWatcher, Screen  # noqa: E402  (path set above)

TIMEOUT_SECONDS = 90


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--binary" and sys.argv[3] == "--home":
        return watch(sys.argv[2], sys.argv[4])
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory(prefix="kinfolio-product-") as home:
        return watch(os.path.join(os.path.abspath(sys.argv[1]), "src", "app", "kinfolio"), home)


def watch(binary, home):
    artifacts = os.path.join(ROOT, "test-artifacts")
    os.makedirs(artifacts, exist_ok=True)
    screen = Screen()
    watcher = LockScreenWatcher(screen)
    env = {key: value for key, value in os.environ.items() if not key.startswith("XDG_")}
    env["HOME"] = home
    app = subprocess.Popen([binary], env=env, stderr=subprocess.PIPE)
    try:
        deadline = time.monotonic() + TIMEOUT_SECONDS
        painted = False
        while time.monotonic() < deadline and app.poll() is None:
            if watcher.poll():
                painted = True
                break
            time.sleep(0.1)
        shot = os.path.join(artifacts, "product-lock-screen.png")
        screen.grab().save_png(shot)
        if not painted:
            status = app.poll()
            print(f"product_window: FAILED: no lock screen within {TIMEOUT_SECONDS}s "
                  f"(last look: {watcher.last}, exit status {status}); screen saved to {shot}",
                  file=sys.stderr)
            return 1
        if not os.path.exists(os.path.join(home, ".local", "share", "org.kinfolio.Mendora", "kinfolio.db")):
            print("product_window: FAILED: kinfolio.db was not created", file=sys.stderr)
            return 1
        print(f"product_window: the product binary painted the lock screen in setup mode ({shot})")
        return 0
    finally:
        app.terminate()
        try:
            app.wait(timeout=10)
        except subprocess.TimeoutExpired:
            app.kill()
            app.wait()
        screen.close()


if __name__ == "__main__":
    sys.exit(main())
