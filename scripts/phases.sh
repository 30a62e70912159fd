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

# The programs whose state can outlive a test (the main window, the screens, connections, the
# simulator's clip cache, decoders, the settings store): their tests run twice over in shuffled order in
# one process, so a test that depends on what another left behind fails. The others keep no state
# between tests beyond what each one makes, and run once, shuffled too.
Z_STATEFUL_TESTS="test_app test_live test_protocol test_sim test_media test_records test_ui test_platform_ui
  test_platform_registry test_platform_sys test_platform_audio test_client_h264 test_plugins test_playback
  test_setup test_backup test_devices_ptz test_devices_emap test_client test_logs"
# The longest first, so that the last to start is a short one.
Z_LONG_TESTS="test_fuzz test_protocol test_app test_media test_live test_sim test_platform_ui test_client_h264"

# Under AddressSanitizer with UBSan and LeakSanitizer: what parses outside input (records, protocol,
# the decoders, plugins, recording and firmware files) and what owns windows and their objects' lifetimes
# (a use-after-free was found in a window once).
Z_ASAN_PROGRAMS="test_protocol test_app test_media test_live test_sim test_client_h264 test_plugins test_records
  test_ui test_platform_ui test_platform_perf test_playback test_setup test_backup test_devices_ptz
  test_devices_firmware test_devices_emap test_client test_logs"
# Under ThreadSanitizer: the threaded code (connections, simulator, decode objects, screens, the main
# windows of both programs, the system layer's threads), where real races were found.
Z_TSAN_PROGRAMS="test_protocol test_app test_media test_live test_sim test_platform_sys test_playback
  test_backup test_devices_ptz test_client"

# The test programs of a build folder's bin/, the long ones first, each as PROGRAM:2 where its tests run
# twice over.
test_specs() {
  local bindir=$1 rounds=${2:-1} t out=() seen=" "
  for t in $Z_LONG_TESTS $(cd "$bindir" && ls test_* 2>/dev/null); do
    [ -x "$bindir/$t" ] || continue
    case $seen in *" $t "*) continue ;; esac
    seen="$seen$t "
    if [ "$rounds" -gt 1 ] && [[ " $(echo $Z_STATEFUL_TESTS) " == *" $t "* ]]; then out+=("$t:$rounds"); else out+=("$t"); fi
  done
  echo "${out[*]}"
}

# Only the programs that exist in this tree, as a semicolon list for Z_TEST_ONLY.
pick_tests() {
  local out=() t dir
  for t in "$@"; do
    dir=${t#test_}
    dir=tests/${dir//_//}
    ls "$dir"/*.cpp >/dev/null 2>&1 && out+=("$t")
  done
  local IFS=';'
  echo "${out[*]}"
}

# The benchmarks are built with the release, but not run by the tests.
bench_build() { scripts/build release bench/all; }

# The sanitizer builds make only the programs their phase runs, and dvrsim: the simulator tests start the
# real program. The ASan build adds test_fuzz, the fuzz targets over their corpus and a bounded number of
# mutated inputs (fuzz/ReplayMain.cpp).
asan_build() {
  local only fuzz=
  only=$(pick_tests $Z_ASAN_PROGRAMS)
  [ -f fuzz/CMakeLists.txt ] && fuzz=test_fuzz
  Z_ASAN_TESTS="$only" scripts/build asan dvrsim ${only//;/ } $fuzz
}
tsan_build() {
  local only
  only=$(pick_tests $Z_TSAN_PROGRAMS)
  Z_TSAN_TESTS="$only" scripts/build tsan dvrsim ${only//;/ }
}
# A sanitizer slows the window programs several times over: in both phases a program's one process gets
# twice the release limit, so that a loaded machine does not cut a test short.
asan_tests() {
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 Z_TEST_TIMEOUT=${Z_TEST_TIMEOUT:-2400} \
    run_programs asan build/asan/bin $(test_specs build/asan/bin)
}
tsan_tests() {
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp \
    Z_TEST_TIMEOUT=${Z_TEST_TIMEOUT:-2400} run_programs tsan build/tsan/bin $(test_specs build/tsan/bin)
}

# `run_programs LABEL BINDIR PROGRAM[:ROUNDS]...` runs each GoogleTest program in one process, its tests
# in shuffled order (ROUNDS times over where given), Z_TEST_JOBS programs at once (default: twice the
# cores this shell may use, as most tests spend half their time waiting on sockets and timers), starting
# them in the order given. Starting Qt, a sanitizer's runtime and the fixtures once a program instead of
# once a test is most of what this saves. Each program's whole output goes to
# BINDIR/../test-logs/PROGRAM.log (and its last round's results to PROGRAM.xml); what is printed is a
# line per program and, for a failed one, each failed test with its output, or the test it was in when
# it crashed or ran out of time. Adds "LABEL PROGRAM passed failed skipped" to $Z_PHASE_LOG.counts and
# the failed programs to $Z_PHASE_LOG.failed.
run_programs() {
  local label=$1 bindir=$2
  shift 2
  local logs
  logs=$(cd "$bindir/.." && pwd)/test-logs
  mkdir -p "$logs"
  local jobs=${Z_TEST_JOBS:-$(($(nproc) * 2))} limit=${Z_TEST_TIMEOUT:-1200}
  local -A running=()
  local rc=0 spec
  for spec in "$@"; do
    local prog=${spec%%:*} rounds=1
    [ "$prog" != "$spec" ] && rounds=${spec#*:}
    [ -x "$bindir/$prog" ] || continue
    while [ ${#running[@]} -ge "$jobs" ]; do
      _run_programs_reap || rc=1
    done
    _run_one "$label" "$bindir/$prog" "$logs/$prog" "$rounds" "$limit" &
    running[$!]=$prog
  done
  while [ ${#running[@]} -gt 0 ]; do
    _run_programs_reap || rc=1
  done
  return $rc
}

# Whether the output's last test never finished.
_run_one_open() {
  awk '/^\[ RUN      \] / { open = 1 } / \([0-9]+ ms\)$/ && /^\[ *(OK|FAILED|SKIPPED) *\]/ { open = 0 } END { exit !open }' "$1"
}

# Waits for one of run_programs' programs and prints its report.
_run_programs_reap() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  local prog=${running[$pid]}
  unset "running[$pid]"
  cat "$logs/$prog.report"
  return $status
}

_run_one() {
  local label=$1 bin=$2 base=$3 rounds=$4 limit=$5 start=$SECONDS rc=0
  local prog=${bin##*/}
  local args=(--gtest_shuffle "--gtest_output=xml:$base.xml")
  [ "$rounds" -gt 1 ] && args+=("--gtest_repeat=$rounds")
  timeout -k 30 "$limit" "$bin" "${args[@]}" >"$base.log" 2>&1 </dev/null || rc=$?
  # A crash (a sanitizer's report halts the program) or a time-out ends the process in mid-test: the
  # tests not yet run then run in a new process, so that one fault does not hide the others.
  local resumes=0 rc2
  while [ $rc -gt 1 ] && [ $resumes -lt 5 ] && _run_one_open "$base.log"; do
    resumes=$((resumes + 1))
    local ran
    ran=$(sed -n 's/^\[ *\(OK\|FAILED\|SKIPPED\) *\] \([^ ,]*\).* ([0-9]* ms)$/\2/p; s/^\[ RUN      \] \([^ ]*\)$/\1/p' "$base.log" | sort -u | paste -sd:)
    echo "== $prog: the tests not yet run, in a new process" >>"$base.log"
    rc2=0
    timeout -k 30 "$limit" "$bin" --gtest_shuffle "--gtest_filter=-$ran" >>"$base.log" 2>&1 </dev/null || rc2=$?
    [ $rc2 -gt 1 ] || break
  done
  local took=$((SECONDS - start))
  # Counts every test run of every round; a test that never finished counts as failed, and so does a
  # program that failed outside its tests (a leak report at exit, a crash in set-up).
  local counts passed failed skipped
  counts=$(awk '
    /^== .*: the tests not yet run/ { bad += open; open = 0 }
    /^\[ RUN      \] / { bad += open; open = 1 }
    /^\[       OK \] .* \([0-9]+ ms\)$/ { ok++; open = 0 }
    /^\[  FAILED  \] .* \([0-9]+ ms\)$/ { bad++; open = 0 }
    /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ { skip++; open = 0 }
    END { print ok + 0, bad + open, skip + 0 }' "$base.log")
  read -r passed failed skipped <<<"$counts"
  [ $rc -ne 0 ] && [ "$failed" -eq 0 ] && failed=1
  [ $rc -eq 0 ] && [ "$failed" -ne 0 ] && rc=1
  echo "$label $prog $passed $failed $skipped" >>"$Z_PHASE_LOG.counts"
  {
    local what="$passed passed, $failed failed, $skipped skipped"
    [ "$rounds" -gt 1 ] && what="$what over $rounds rounds"
    printf '== %s %s: %s in %d s\n' "$label" "$prog" "$what" "$took"
    if [ $rc -ne 0 ]; then
      echo "$label $prog" >>"$Z_PHASE_LOG.failed"
      # Each failed test with its output; the one it was in at a crash or time-out with what followed.
      local tests
      tests=$(awk '
        /^== .*: the tests not yet run/ { if (open) { print buf; print dnf } open = 0; next }
        /^\[ RUN      \] / { if (open) { print buf; print dnf } buf = $0; open = 1; next }
        open && /^\[       OK \] .* \([0-9]+ ms\)$/ { open = 0; next }
        open && /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ { open = 0; next }
        open && /^\[  FAILED  \] .* \([0-9]+ ms\)$/ { print buf; print; open = 0; next }
        open { buf = buf "\n" $0 }
        END { if (open) { print buf; print dnf } }
      ' dnf="[ DID NOT FINISH ] the program crashed or ran out of time in this test" "$base.log" | tail -n 400)
      [ -n "$tests" ] && echo "$tests"
      case $rc in
        124 | 137) echo "== $prog ran out of its $limit s" ;;
        1) ;;
        *) echo "== $prog exited with code $rc" ;;
      esac
      if [ -z "$tests" ]; then
        echo "== the last lines of its output:"
        tail -n 40 "$base.log"
      fi
      local seed
      seed=$(sed -n 's/.*Randomizing tests. orders* with a seed of \([0-9]*\).*/\1/p' "$base.log" | head -n 1)
      echo "== again in its order: $bin ${args[*]} --gtest_random_seed=$seed (whole output: $base.log)"
    fi
  } >"$base.report" 2>&1
  return $rc
}
