# shellcheck shell=bash
# Sourced by the scripts that run node or npm. The project's tool folder
# (gitignored, $KINFOLIO_TOOLS_DIR or <repo>/.tools) holds the pinned Node.js
# when scripts/setup-node had to install one; use_pinned_node puts it first on
# PATH, so `node` and Debian's npm (#!/usr/bin/env node) both run on it.

kinfolio_tools_dir() {
  local root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  echo "${KINFOLIO_TOOLS_DIR:-$root/.tools}"
}

use_pinned_node() {
  local bin
  bin="$(kinfolio_tools_dir)/node/bin"
  if [[ -x "$bin/node" ]]; then
    export PATH="$bin:$PATH"
  fi
}
