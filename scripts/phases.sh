# Sourced by the test scripts: `phase NAME COMMAND...` runs the command and appends its time to
# $Z_PHASE_LOG, so the whole run can print every phase's time at its end.
phase() {
  local name=$1 start=$SECONDS rc=0
  shift
  echo "== phase: $name"
  "$@" || rc=$?
  printf '%-24s %6d s%s\n' "$name" $((SECONDS - start)) "$([ $rc -eq 0 ] || echo '  (failed)')" >>"${Z_PHASE_LOG:-/dev/null}"
  return $rc
}
