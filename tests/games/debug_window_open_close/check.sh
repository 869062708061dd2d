# One window for two createdebugwindow (the second is traced); nothing traced while it was closed,
# whatever debuglog holds, and the `debuglog 1` before it opened is not traced.
[ "$(grep -c '"event":"debug","open":true' "$EVENTS_FILE")" = 2 ] || { echo "debug window opened more than twice"; exit 1; }
! grep -q 'mov %2,%1\|debuglog' "$EVENTS_FILE" || { echo "traced while closed"; exit 1; }
{
  printf '0.txt line:4 命令:createdebugwindow\r\n> createdebugwindow\n\r\n'
  printf '0.txt line:5 命令:game\r\n> game\n\r\n'
  printf '0.txt line:7 命令:mov\r\n> mov %%1,5\n\r\n'
  printf '0.txt line:8 命令:click\r\n> click\n\r\n'
  printf '0.txt line:11 命令:mov\r\n> mov %%3,%%2\n\r\n'
  printf '数字変数%%2へアクセス：値5\r\n'
  printf '0.txt line:12 命令:end\r\n> end\n\r\n'
} | iconv -f UTF-8 -t CP932 > expected.log
cmp expected.log debuglog.txt
