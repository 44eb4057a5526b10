#!/usr/bin/env bash
# Installs the Debian package on this machine, starts the installed
# /usr/bin/kinfolio on a virtual display with a fresh HOME, waits until it
# has painted its lock screen, closes it, removes the package again and
# checks that the user's data directory survived the removal.
#
#   tests/package/install_test.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:?usage: install_test.sh BUILD_DIR}"
cd "$root"

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi

if dpkg-query -W -f='${Status}' kinfolio 2>/dev/null | grep -q 'ok installed'; then
  echo "install_test: a kinfolio package is already installed here; not touching it" >&2
  exit 1
fi

deb="$(scripts/package "$build" | tail -n 1)"
home="$(mktemp -d -t kinfolio-install-XXXXXX)"
remove_package() {
  if dpkg-query -W -f='${Status}' kinfolio 2>/dev/null | grep -q 'ok installed'; then
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q kinfolio >/dev/null
  fi
}
# Once its checks are done, the configuration files a removal keeps (the
# autostart entry) go too, so the machine is left without the package.
purge_leftovers() {
  if dpkg-query -W -f='${Status}' kinfolio 2>/dev/null | grep -q 'config-files'; then
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive dpkg --purge kinfolio >/dev/null
  fi
}
trap 'remove_package; purge_leftovers; rm -rf "$home"' EXIT

"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" >/dev/null
for installed in /usr/bin/kinfolio /usr/share/applications/org.kinfolio.Mendora.desktop \
  /usr/share/metainfo/org.kinfolio.Mendora.metainfo.xml /etc/xdg/autostart/org.kinfolio.Mendora.Reminders.desktop; do
  if [[ ! -e "$installed" ]]; then
    echo "install_test: FAILED: the package did not install $installed" >&2
    exit 1
  fi
done

# The previews are drawn by a helper the program finds in ../lib/kinfolio.
helper=/usr/lib/kinfolio/kinfolio-preview
if [[ ! -x "$helper" ]]; then
  echo "install_test: FAILED: the package did not install the preview helper $helper" >&2
  exit 1
fi
# It draws a 4x4 PNG handed to it as the core hands it one (type, page and
# limits on lines of their own, then the bytes).
answer="$(python3 -c '
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\x00" + b"\xff\x00\x00" * 4 for _ in range(4))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
sys.stdout.buffer.write(b"image/png\n0\n320\n80000000\n14400\n" + png)
' | "$helper" | head -c 9)"
if [[ "$answer" != "ok 4 4 1"* ]]; then
  echo "install_test: FAILED: the installed preview helper did not draw a picture (answered: $answer)" >&2
  exit 1
fi

if ! grep -qx 'Exec=kinfolio --reminders' /etc/xdg/autostart/org.kinfolio.Mendora.Reminders.desktop; then
  echo "install_test: FAILED: the autostart entry does not start kinfolio --reminders" >&2
  exit 1
fi

tests/e2e/headless python3 tests/e2e/product_window.py --binary /usr/bin/kinfolio --home "$home"

remove_package
if [[ -e /usr/bin/kinfolio || -e "$helper" ]]; then
  echo "install_test: FAILED: /usr/bin/kinfolio or $helper is still there after removal" >&2
  exit 1
fi
# A removed (not purged) package leaves its autostart entry, a conffile:
# its TryExec names the program that is gone, so a session skips it.
autostart=/etc/xdg/autostart/org.kinfolio.Mendora.Reminders.desktop
if [[ -e "$autostart" ]] && ! grep -qx 'TryExec=kinfolio' "$autostart"; then
  echo "install_test: FAILED: the autostart entry left after removal would still be started" >&2
  exit 1
fi
database="$home/.local/share/org.kinfolio.Mendora/kinfolio.db"
if [[ ! -s "$database" ]]; then
  echo "install_test: FAILED: the data directory did not survive the removal ($database)" >&2
  exit 1
fi
echo "install_test: installed, started, painted the lock screen, removed; the data directory survived"
