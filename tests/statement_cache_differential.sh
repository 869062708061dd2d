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

# run SLOT SOURCE_FOLDER_OR_FILE MODE OUT: one headless run in SLOT/game into
# OUT.{stdout,stderr,status,events}
run() {
  local slot=$1 source=$2 mode=$3 out=$4
  local game=$slot/game
  rm -rf "$game"
  mkdir -p "$game"
  local args=(--headless --events "$out.events")
  if [ -d "$source" ]; then
    cp -r "$source"/. "$game"
    (
      cd "$game" || exit 1
      for f in *.utf8; do
        [ -e "$f" ] || continue
        iconv -f UTF-8 -t CP932 "$f" > "${f%.utf8}"
      done
      [ -f setup.sh ] && bash setup.sh >/dev/null 2>&1
      exit 0
    )
    [ -f "$game/input.txt" ] && args+=(--input input.txt)
    if [ -f "$game/args" ]; then
      read -r -a extra < "$game/args"
      args+=("${extra[@]}")
    fi
  else
    cp "$source" "$game/0.txt"
    args+=(--statement-limit 5000)
  fi
  (
    cd "$game" || exit 1
    if [ "$mode" = off ]; then export QUILLORN_STATEMENT_CACHE=off; else unset QUILLORN_STATEMENT_CACHE; fi
    timeout 60 "$quillorn" "${args[@]}" . >"$out.stdout" 2>"$out.stderr" </dev/null
    echo $? > "$out.status"
  )
  touch "$out.events"
}

# compare N SOURCE: both runs in slot N; a difference is written to N.diff.
compare() {
  local slot=$work/slot$1 source=$2
  mkdir -p "$slot"
  run "$slot" "$source" off "$slot/off"
  run "$slot" "$source" on "$slot/on"
  local part
  for part in status stdout stderr events; do
    if ! cmp -s "$slot/on.$part" "$slot/off.$part"; then
      {
        echo "differs with the cache on and off: $source ($part)"
        diff "$slot/off.$part" "$slot/on.$part" | head -20
      } >> "$work/$1.diff"
    fi
  done
}

# These wait for a real program; the clock logs the real time it took, which
# differs from run to run whatever the cache does.
not_repeatable='^data_winexec'

sources=()
for game in "$games"/*/; do
  name=$(basename "$game")
  if [[ $name =~ $not_repeatable ]]; then
    echo "left out (not repeatable): $name"
    continue
  fi
  sources+=("${game%/}")
done
for script in "$corpus"/* "$(dirname "$0")"/statement_cache_scripts/*; do
  [ -f "$script" ] || continue
  LC_ALL=C grep -qiE "$left_out" "$script" && continue
  sources+=("$script")
done

# A few at a time: most of each run is the program starting.
slots=$(( $(nproc) < 4 ? $(nproc) : 4 ))
for ((i = 0; i < ${#sources[@]}; ++i)); do
  compare $((i % slots)) "${sources[i]}" &
  if (( (i + 1) % slots == 0 )); then wait; fi
done
wait
echo "${#sources[@]} runs compared"
if compgen -G "$work/*.diff" >/dev/null; then
  cat "$work"/*.diff
  exit 1
fi
exit 0
