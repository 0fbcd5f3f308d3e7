#!/usr/bin/env bash
# Runs the packed sample upgrade tool unattended against the virtual keyboard: with a report log
# that cannot be opened (it must exit 2 with one line naming the log before touching anything),
# as packed (the upgrade must complete and exit 0, its log appended to what the file held) and
# with a damaged firmware file (it must fail, exit non-zero, print the failure line and never
# start writing); stopped by SIGTERM mid-write (exit 15) and with the version already installed
# (exit 18); with each boot-loader fault of --virtual-fault (its exit code and failure line, the
# working folder removed), and with fault options it must refuse (exit 2, one line).
#   end_to_end.sh SAMPLE_TOOL FIMBREL FIMBREL_PACK PACK_SAMPLE_SCRIPT FIRMWARE_HEX
set -euo pipefail
sample="$1" fimbrel="$2" pack="$3" pack_sample="$4" firmware="$5"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
run() {  # run TOOL LOG -> exit status of the tool
  env -u XDG_DOCUMENTS_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" \
      XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen FIMBREL_PROGRESS_SOCKET= \
      "$1" slient --virtual-keyboard --report-log "$2" 2>"$home/stderr"
}
fail() { echo "FAIL: $*" >&2; exit 1; }

# Header A5 5A 55, command, guard; command 83 carries start address 80 00 and 8C 03 blocks.
write_start='^SET 00 a55a5583........80008c03'
checksum_query='^SET 00 a55a5585'

# A folder, and a file in a folder that does not exist (permission bits do not stop root).
mkdir "$home/log-folder"
for log in "$home/log-folder" "$home/missing/r.log"; do
  status=0; run "$sample" "$log" || status=$?
  [ "$status" -eq 2 ] || fail "unwritable log $log: exited $status"
  [ "$(wc -l < "$home/stderr")" -eq 1 ] || fail "unwritable log $log: stderr is not one line: $(cat "$home/stderr")"
  grep -qF "fimbrel: cannot open the report log $log: " "$home/stderr" \
    || fail "unwritable log $log: $(cat "$home/stderr")"
  [ ! -e "$home/Documents" ] || fail "unwritable log $log: the package was unpacked anyway"
  [ ! -e "$home/missing" ] || fail "unwritable log $log: its folder was created"
done

# No home folder: one line saying so, exit 1, nothing created (not even the report log).
nohome="$home/nohome"; mkdir "$nohome"
status=0
(cd "$nohome" && env -u HOME -u XDG_DOCUMENTS_DIR -u XDG_CONFIG_HOME XDG_RUNTIME_DIR="$home" \
    QT_QPA_PLATFORM=offscreen FIMBREL_PROGRESS_SOCKET= \
    "$sample" slient --virtual-keyboard --report-log "$nohome/r.log" 2>"$home/stderr") || status=$?
[ "$status" -eq 1 ] || fail "no home folder: exited $status"
grep -q "^fimbrel: no home folder" "$home/stderr" || fail "no home folder not said: $(cat "$home/stderr")"
[ -z "$(ls -A "$nohome")" ] || fail "no home folder: files were created: $(ls -A "$nohome")"
rmdir "$nohome"

earlier="line of an earlier run"
echo "$earlier" > "$home/ok.log"
status=0; run "$sample" "$home/ok.log" || status=$?
[ "$status" -eq 0 ] || fail "upgrade exited $status: $(cat "$home/stderr")"
[ "$(head -n 1 "$home/ok.log")" = "$earlier" ] || fail "the report log was not appended to"
grep -Eq "$write_start" "$home/ok.log" || fail "no command 83 with 80 00 8C 03"
blocks=$(awk -v s="$write_start" -v e="$checksum_query" '
  $0 ~ e { counting = 0 } counting { n++ } $0 ~ s { counting = 1 } END { print n + 0 }' "$home/ok.log")
[ "$blocks" -eq 908 ] || fail "$blocks data blocks between 83 and 85, expected 908"
[ -d "$home/Documents" ] || fail "documents folder was not created"
[ ! -e "$home/Documents/TessaroTemp" ] || fail "working folder left behind"

# Change the first data digit of one record, so that its checksum no longer holds.
bad_hex="$home/bad.hex"
awk 'NR == 100 { c = substr($0, 10, 1); $0 = substr($0, 1, 9) (c == "0" ? "1" : "0") substr($0, 11) } 1' \
  "$firmware" > "$bad_hex"
cmp -s "$firmware" "$bad_hex" && fail "damaging the firmware changed nothing"
"$pack_sample" --fimbrel "$fimbrel" --pack "$pack" --firmware "$bad_hex" --lang en --out "$home/bad-tool"

status=0; run "$home/bad-tool" "$home/bad.log" || status=$?
[ "$status" -ne 0 ] || fail "damaged firmware reported success"
grep -q "Upgrade failed, error  $status" "$home/stderr" \
  || fail "no failure line for code $status: $(cat "$home/stderr")"
! grep -Eq '^SET 00 a55a5583' "$home/bad.log" || fail "damaged firmware was written"
bad_status=$status

# Stopped by SIGTERM part-way through the write: the code of the step it stopped (15).
env -u XDG_DOCUMENTS_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen FIMBREL_PROGRESS_SOCKET= \
    "$sample" slient --virtual-keyboard --report-log "$home/term.log" 2>"$home/stderr" &
tool=$!
for _ in $(seq 600); do
  [ -f "$home/term.log" ] && [ "$(grep -c '^SET 00 ' "$home/term.log")" -gt 200 ] && break
  sleep 0.05
done
grep -Eq "$write_start" "$home/term.log" || { kill -TERM "$tool"; fail "the write never started"; }
kill -TERM "$tool"
status=0; wait "$tool" || status=$?
[ "$status" -eq 15 ] || fail "SIGTERM during the write exited $status: $(cat "$home/stderr")"
grep -q "Upgrade failed, error  15" "$home/stderr" || fail "no failure line for 15: $(cat "$home/stderr")"

# The keyboard already holds the package's version (0x0100): exit 18, said on the standard output.
same_ini="$home/same.ini"
sed -e 's/^FWVersion=.*/FWVersion=100/' -e 's/^autoupgrade=.*/autoupgrade=1/' \
  "$(dirname "$pack_sample")/config_en.ini" > "$same_ini"
"$pack_sample" --fimbrel "$fimbrel" --pack "$pack" --firmware "$firmware" --lang en \
  --config "$same_ini" --out "$home/same-tool"
status=0; run "$home/same-tool" "$home/same.log" > "$home/stdout" || status=$?
[ "$status" -eq 18 ] || fail "same version exited $status: $(cat "$home/stderr")"
grep -q "already installed" "$home/stdout" || fail "same version not reported: $(cat "$home/stdout")"
[ ! -s "$home/stderr" ] || fail "same version printed as a failure: $(cat "$home/stderr")"
! grep -Eq '^SET 00 a55a5581' "$home/same.log" || fail "same version asked for the boot loader"

# Boot-loader faults. A tool packed with 1 ms pauses keeps the six attempts of a failing run
# short; the runs go at once, each in its own home, as they mostly wait.
fast_ini="$home/fast.ini"
sed -e 's/^sleep=.*/sleep=1/' "$(dirname "$pack_sample")/config_en.ini" > "$fast_ini"
"$pack_sample" --fimbrel "$fimbrel" --pack "$pack" --firmware "$firmware" --lang en \
  --config "$fast_ini" --out "$home/fast-tool"
fault_run() {  # fault_run HOME ARGS... -> exit status of the tool; stderr in HOME/stderr
  local h="$1"; shift
  env -u XDG_DOCUMENTS_DIR HOME="$h" XDG_CONFIG_HOME="$h/.config" XDG_RUNTIME_DIR="$h" \
      QT_QPA_PLATFORM=offscreen FIMBREL_PROGRESS_SOCKET= \
      "$home/fast-tool" slient "$@" --report-log "$h/r.log" 2>"$h/stderr"
}
# option value | exit code: refused once the boot loader gets the next attempt right; the
# others end the run with the code of the step they stop.
fault_cases=(
  "ff-once|0"
  "ff-always|12"
  "fail-set=1|5"
  "silent-after=81|5"
  "silent-after=0x82|9"
  "refuse-block=10|15"
  "bad-checksum|17"
  "unplug-after=2|5"
  "unplug-after=400|15"  # the write fails; no boot loader comes back, the failure line stands
  "ff-once,refuse-block=0|15"
)
i=0
for case in "${fault_cases[@]}"; do
  h="$home/fault-$i"; mkdir -m 700 "$h"
  ( status=0; fault_run "$h" --virtual-keyboard "--virtual-fault=${case%|*}" || status=$?
    echo "$status" > "$h/status" ) &
  i=$((i + 1))
done
wait
i=0
for case in "${fault_cases[@]}"; do
  h="$home/fault-$i" faults="${case%|*}" code="${case#*|}"
  status=$(cat "$h/status")
  [ "$status" -eq "$code" ] || fail "fault $faults exited $status, expected $code: $(cat "$h/stderr")"
  if [ "$code" -eq 0 ]; then
    [ ! -s "$h/stderr" ] || fail "fault $faults: $(cat "$h/stderr")"
  else
    [ "$(cat "$h/stderr")" = "fimbrel: Upgrade failed, error  $code" ] \
      || fail "fault $faults: no failure line for $code: $(cat "$h/stderr")"
  fi
  [ -d "$h/Documents" ] || fail "fault $faults: the package was never unpacked"
  [ ! -e "$h/Documents/TessaroTemp" ] || fail "fault $faults: working folder left behind"
  i=$((i + 1))
done

# Fault options refused before anything is unpacked or logged.
refused=(
  "--virtual-fault|ff-once|fimbrel: --virtual-fault needs --virtual-keyboard"
  "--virtual-keyboard|--virtual-fault=ff-once,,bad-checksum|fimbrel: fault list \"ff-once,,bad-checksum\": an empty item"
  "--virtual-keyboard|--virtual-fault=fail-set=0|fimbrel: fault \"fail-set=0\": the count is a whole number from 1 to 1000000"
)
for case in "${refused[@]}"; do
  IFS='|' read -r first second expected <<< "$case"
  h="$home/refused"; rm -rf "$h"; mkdir -m 700 "$h"
  status=0; fault_run "$h" "$first" "$second" || status=$?
  [ "$status" -eq 2 ] || fail "$first $second exited $status: $(cat "$h/stderr")"
  [ "$(cat "$h/stderr")" = "$expected" ] || fail "$first $second said: $(cat "$h/stderr")"
  [ -z "$(ls -A "$h" | grep -v '^stderr$')" ] || fail "$first $second left: $(ls -A "$h")"
done

echo "end to end: unwritable logs refused; upgrade completed with 908 blocks; damaged firmware refused with code $bad_status"
echo "end to end: SIGTERM mid-write exits 15; same version exits 18; no home folder exits 1"
echo "end to end: ${#fault_cases[@]} boot-loader fault runs ended with their codes; ${#refused[@]} fault options refused"
