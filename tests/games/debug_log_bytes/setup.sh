# The log is never truncated: a record of an earlier run stays in front.
printf 'earlier run\r\n' > debuglog.txt
