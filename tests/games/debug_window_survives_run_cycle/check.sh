# The window outlives the run cycle (one opening); debuglog is 0 again in
# the new cycle, so only the record of definereset reached the file.
[ "$(grep -c '"event":"debug"' "$EVENTS_FILE")" = 1 ] || exit 1
printf '0.txt line:8 命令:definereset\r\n> definereset\n\r\n' | iconv -f UTF-8 -t CP932 > expected.log
cmp expected.log debuglog.txt
