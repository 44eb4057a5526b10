# shellcheck shell=bash
# Named stages for scripts/test: each stage's time is kept, and stage_report
# prints them all (the failed one marked), so a run says where its minutes
# went even when it stops early.
#
#   stage NAME COMMAND [ARGS...]   runs COMMAND and returns its status (under
#                                  set -e a failure ends the script)
#   stage_start NAME COMMAND [ARGS...]
#                                  starts COMMAND (a program, not a shell
#                                  function) in the background, in a
#                                  process group of its own, beside the
#                                  stages that follow; what it prints is kept
#   stage_wait NAME                waits for that background stage, prints
#                                  what it printed, records its own time (its
#                                  start to its end) and returns its status
#   stage_report                   one line per stage run so far, to stderr;
#                                  a background stage not waited for is
#                                  ended (its process group) and marked

stage_lines=()
declare -gA stage_background_dir=()
declare -gA stage_background_pid=()

stage_line() {
  local name="$1" seconds="$2" status="$3" mark="${4:-}"
  local line
  line="$(printf '%-16s %5ds' "$name" "$seconds")"
  if [[ -n "$mark" ]]; then
    line+="  $mark"
  elif ((status != 0)); then
    line+="  FAILED (exit $status)"
  fi
  stage_lines+=("$line")
}

stage() {
  local name="$1" start=$SECONDS status=0
  shift
  echo "== $name" >&2
  "$@" || status=$?
  stage_line "$name" $((SECONDS - start)) "$status"
  return "$status"
}

stage_start() {
  local name="$1" dir
  shift
  dir="$(mktemp -d)"
  echo "== $name (in the background)" >&2
  date +%s >"$dir/start"
  (
    status=0
    setsid "$@" >"$dir/output" 2>&1 </dev/null &
    echo $! >"$dir/pid"
    wait $! || status=$?
    echo "$status $(date +%s)" >"$dir/end"
  ) &
  stage_background_dir[$name]="$dir"
  stage_background_pid[$name]=$!
}

stage_wait() {
  local name="$1"
  local dir="${stage_background_dir[$name]}" status end start
  wait "${stage_background_pid[$name]}" || true
  echo "== $name (run in the background) printed:" >&2
  cat "$dir/output"
  read -r status end <"$dir/end"
  read -r start <"$dir/start"
  unset "stage_background_dir[$name]" "stage_background_pid[$name]"
  rm -rf "$dir"
  stage_line "$name" $((end - start)) "$status"
  return "$status"
}

stage_report() {
  local name dir start pid
  for name in "${!stage_background_dir[@]}"; do
    dir="${stage_background_dir[$name]}"
    read -r start <"$dir/start"
    # The pid is written as soon as the command has started.
    for _ in {1..50}; do
      [[ -s "$dir/pid" ]] && break
      sleep 0.1
    done
    if read -r pid 2>/dev/null <"$dir/pid"; then
      kill -TERM -- "-$pid" 2>/dev/null || true
    fi
    wait "${stage_background_pid[$name]}" 2>/dev/null || true
    stage_line "$name" $(($(date +%s) - start)) 0 "STOPPED (not waited for)"
    rm -rf "$dir"
  done
  ((${#stage_lines[@]})) || return 0
  echo "stage times:" >&2
  printf '  %s\n' "${stage_lines[@]}" >&2
}
