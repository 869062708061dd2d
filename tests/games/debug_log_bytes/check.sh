# debuglog.txt byte for byte: each command's record is its header, "> ", the
# script line with its LF and CR LF; each read adds its text and CR LF.  The
# record of `debuglog 1` is not in the file; that of `debuglog 0` is the last.
{
  printf 'earlier run\r\n'
  printf '0.txt line:8 命令:mov\r\n> mov %%4,%%3\n\r\n'
  printf '数字変数%%3へアクセス：値7\r\n'
  printf '0.txt line:9 命令:mov\r\n> mov $1,"あ":mov $2,$1+"x"\n\r\n'
  printf '0.txt line:9 命令:mov\r\n> mov $1,"あ":mov $2,$1+"x"\n\r\n'
  printf '文字列変数$1へアクセス：値"あ"\r\n'
  printf '0.txt line:10 命令:mov\r\n> mov %%%%3,ten+[2]\n\r\n'
  printf '数字変数%%3へアクセス：値7\r\n'
  printf 'エイリアスtenへアクセス：値10\r\n'
  printf '[]内の式の値2\r\n'
  printf '0.txt line:11 命令:debuglog\r\n> debuglog 0\n\r\n'
} | iconv -f UTF-8 -t CP932 > expected.log
cmp expected.log debuglog.txt || { od -c debuglog.txt | head -40; exit 1; }
