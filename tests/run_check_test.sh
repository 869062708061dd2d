#!/usr/bin/env bash
# Checks one game folder with `quillorn --check` and compares the findings.
#
#   run_check_test.sh QUILLORN FOLDER PACK_TOOL          a check fixture
#   run_check_test.sh QUILLORN FOLDER PACK_TOOL --clean  a game that plays cleanly
#
# The folder is prepared as run_game_test.sh does (NAME.utf8, setup.sh).  A
# fixture holds expected_check.txt (stdout, exactly), and may hold
# expected_check.jsonl (the --json output) and expected_check_status (default:
# 1 when an error is expected, else 0).  With --clean, a game whose play ends
# with status 0 must check with status 0 (warnings allowed); other games are
# skipped.  Either way the check must leave the folder as it found it.
set -u
quillorn=$1
source_dir=$2
export QUILLORN_PACK=${3:-}
mode=${4:-fixture}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source_dir"/. "$work/game"
cd "$work/game" || exit 1
for f in *.utf8; do
  [ -e "$f" ] || continue
  iconv -f UTF-8 -t CP932 "$f" > "${f%.utf8}" || { echo "cannot convert $f"; exit 1; }
done
if [ -f setup.sh ]; then
  bash setup.sh || { echo "setup.sh failed"; exit 1; }
fi

snapshot() { find . -type f -exec md5sum {} + | sort; }
before=$(snapshot)
"$quillorn" --check . >"$work/stdout" 2>"$work/stderr"
status=$?
failed=0
if [ "$(snapshot)" != "$before" ]; then
  echo "the check changed the game folder"
  failed=1
fi

if [ "$mode" = --clean ]; then
  play_status=0
  [ -f expected_status ] && play_status=$(tr -d ' \n' < expected_status)
  if [ "$play_status" != 0 ]; then echo "skipped: the game does not play cleanly"; exit 0; fi
  if [ "$status" != 0 ]; then echo "check status $status, expected 0"; failed=1; fi
else
  expected_status=0
  grep -q ': error: ' expected_check.txt && expected_status=1
  [ -f expected_check_status ] && expected_status=$(tr -d ' \n' < expected_check_status)
  [ "$status" != "$expected_status" ] && { echo "check status $status, expected $expected_status"; failed=1; }
  diff -u expected_check.txt "$work/stdout" || { echo "findings differ"; failed=1; }
  if [ -f expected_check.jsonl ]; then
    "$quillorn" --check --json . >"$work/json" 2>/dev/null
    diff -u expected_check.jsonl "$work/json" || { echo "JSON findings differ"; failed=1; }
  fi
fi
if [ "$failed" != 0 ]; then
  echo "--- stdout"; cat "$work/stdout"
  echo "--- stderr"; cat "$work/stderr"
fi
exit $failed
