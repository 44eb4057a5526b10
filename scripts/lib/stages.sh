# shellcheck shell=bash
# Named stages for scripts/test: each stage's time is kept, and stage_report
# prints them all (the failed one marked), so a run says where its minutes
# went even when it stops early.
#
#   stage NAME COMMAND [ARGS...]   runs COMMAND and returns its status (under
#                                  set -e a failure ends the script)
#   stage_report                   one line per stage run so far, to stderr

stage_lines=()

stage() {
  local name="$1" start=$SECONDS status=0
  shift
  echo "== $name" >&2
  "$@" || status=$?
  local line
  line="$(printf '%-16s %5ds' "$name" $((SECONDS - start)))"
  if ((status != 0)); then line+="  FAILED (exit $status)"; fi
  stage_lines+=("$line")
  return "$status"
}

stage_report() {
  ((${#stage_lines[@]})) || return 0
  echo "stage times:" >&2
  printf '  %s\n' "${stage_lines[@]}" >&2
}
