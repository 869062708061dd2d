#!/usr/bin/env bash
# Runs one tiny game folder through the real executable, headless, and checks
# what it printed, its exit status and its event log.
#
# In the game folder, besides the game's own files:
#   input.txt             input steps (--input)
#   args                  more command-line arguments, one line
#   NAME.utf8             converted to Shift-JIS as NAME before the run
#   setup.sh              run first in the copy of the folder (QUILLORN_PACK is set)
#   expected_status       the exit status (default 0)
#   expected_stdout.txt   stdout, exactly
#   expected_stderr.txt   stderr, exactly
#   expected_events.txt   lines that must appear in the event log, in this order
#                         (each a fixed substring of one log line)
#   expected_files.txt    files that must exist in the folder afterwards
#   expected_same.txt     pairs of files (two names a line) that must be
#                         byte for byte the same afterwards (shots of one screen)
#   check.sh              run last in the copy of the folder: the test fails
#                         when it fails (for the bytes of files the game wrote);
#                         EVENTS_FILE names the event log
set -u
quillorn=$1
source_dir=$2
export QUILLORN_PACK=${3:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source_dir"/. "$work/game"
cd "$work/game" || exit 1

# Scripts are Shift-JIS; a test keeps them readable as NAME.utf8 files.
for f in *.utf8; do
  [ -e "$f" ] || continue
  iconv -f UTF-8 -t CP932 "$f" > "${f%.utf8}" || { echo "cannot convert $f"; exit 1; }
done

if [ -f setup.sh ]; then
  bash setup.sh || { echo "setup.sh failed"; exit 1; }
fi

args=(--headless --events "$work/events.jsonl")
[ -f input.txt ] && args+=(--input input.txt)
if [ -f args ]; then
  read -r -a extra < args
  args+=("${extra[@]}")
fi

"$quillorn" "${args[@]}" . >"$work/stdout" 2>"$work/stderr" </dev/null
status=$?

failed=0
expected_status=0
[ -f expected_status ] && expected_status=$(tr -d ' \n' < expected_status)
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  failed=1
fi
for stream in stdout stderr; do
  if [ -f "expected_$stream.txt" ] && ! diff -u "expected_$stream.txt" "$work/$stream"; then
    echo "$stream differs"
    failed=1
  fi
done
if [ -f expected_events.txt ]; then
  line_no=0
  while IFS= read -r wanted || [ -n "$wanted" ]; do
    [ -z "$wanted" ] && continue
    found=$(tail -n +$((line_no + 1)) "$work/events.jsonl" | grep -n -F -m1 -- "$wanted" | cut -d: -f1)
    if [ -z "$found" ]; then
      echo "event not found (in order): $wanted"
      failed=1
      break
    fi
    line_no=$((line_no + found))
  done < expected_events.txt
fi
if [ -f expected_files.txt ]; then
  while IFS= read -r file; do
    [ -z "$file" ] && continue
    [ -e "$file" ] || { echo "missing file: $file"; failed=1; }
  done < expected_files.txt
fi
if [ -f expected_same.txt ]; then
  while read -r first second; do
    [ -z "$first" ] && continue
    cmp -s "$first" "$second" || { echo "files differ: $first $second"; failed=1; }
  done < expected_same.txt
fi
if [ -f check.sh ] && ! EVENTS_FILE="$work/events.jsonl" bash check.sh; then
  echo "check.sh failed"
  failed=1
fi
if [ "$failed" != 0 ]; then
  echo "--- stdout"; cat "$work/stdout"
  echo "--- stderr"; cat "$work/stderr"
  echo "--- events"; cat "$work/events.jsonl" 2>/dev/null | head -50
fi
exit $failed
