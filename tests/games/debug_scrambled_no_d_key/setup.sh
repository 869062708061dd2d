"$QUILLORN_PACK" scramble script.txt qscript.zat >/dev/null
rm script.txt
