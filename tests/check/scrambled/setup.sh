"$QUILLORN_PACK" scramble script.txt qscript.dat >/dev/null
rm script.txt
