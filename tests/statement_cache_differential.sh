#!/usr/bin/env bash
# Runs every game folder of tests/games and every script of the fuzz corpus
# twice, with the statement cache on and off (QUILLORN_STATEMENT_CACHE=off),
# and compares stdout, stderr, the exit status and the whole event log byte
# for byte.  Each run starts from a fresh copy of its folder at the same path.
#
# The scripts of tests/statement_cache_scripts/ (next to this file) run the
# same way as the corpus: they exercise the decoded commands and their errors.
#
#   statement_cache_differential.sh QUILLORN GAMES_DIR CORPUS_DIR [PACK_TOOL]
set -u
quillorn=$(realpath "$1")
games=$2
corpus=$3
export QUILLORN_PACK=${4:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Commands that start programs or write by a path the script names stay out,
# as in the fuzzer.
left_out='exec|shell|remove|create|csv|dll|spi|arc|lua|write|plugin|save'

# run SOURCE_FOLDER_OR_FILE MODE OUT: one headless run into OUT.{stdout,stderr,status,events}
run() {
  local source=$1 mode=$2 out=$3
  rm -rf "$work/game"
  mkdir -p "$work/game"
  local args=(--headless --events "$out.events")
  if [ -d "$source" ]; then
    cp -r "$source"/. "$work/game"
    (
      cd "$work/game" || exit 1
      for f in *.utf8; do
        [ -e "$f" ] || continue
        iconv -f UTF-8 -t CP932 "$f" > "${f%.utf8}"
      done
      [ -f setup.sh ] && bash setup.sh >/dev/null 2>&1
      exit 0
    )
    [ -f "$work/game/input.txt" ] && args+=(--input input.txt)
    if [ -f "$work/game/args" ]; then
      read -r -a extra < "$work/game/args"
      args+=("${extra[@]}")
    fi
  else
    cp "$source" "$work/game/0.txt"
    args+=(--statement-limit 5000)
  fi
  (
    cd "$work/game" || exit 1
    if [ "$mode" = off ]; then export QUILLORN_STATEMENT_CACHE=off; else unset QUILLORN_STATEMENT_CACHE; fi
    timeout 60 "$quillorn" "${args[@]}" . >"$out.stdout" 2>"$out.stderr" </dev/null
    echo $? > "$out.status"
  )
  touch "$out.events"
}

failed=0
count=0
compare() {
  local source=$1
  run "$source" on "$work/on"
  run "$source" off "$work/off"
  count=$((count + 1))
  local part
  for part in status stdout stderr events; do
    if ! cmp -s "$work/on.$part" "$work/off.$part"; then
      echo "differs with the cache on and off: $source ($part)"
      diff "$work/off.$part" "$work/on.$part" | head -20
      failed=1
    fi
  done
}

for game in "$games"/*/; do
  compare "${game%/}"
done
for script in "$corpus"/* "$(dirname "$0")"/statement_cache_scripts/*; do
  [ -f "$script" ] || continue
  LC_ALL=C grep -qiE "$left_out" "$script" && continue
  compare "$script"
done
echo "$count runs compared"
exit $failed
