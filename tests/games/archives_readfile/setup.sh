# The note lives only inside arc.qla, LZSS-packed; 00.ql2 holds a newer copy
# of another file, which wins over the QLA one.
mkdir -p data
printf 'packed note' > data/note.txt
printf 'old' > data/which.txt
"$QUILLORN_PACK" create-qla arc.qla --compress 2 data/note.txt data/which.txt >/dev/null
printf 'new' > data/which.txt
"$QUILLORN_PACK" create-ql2 00.ql2 data/which.txt >/dev/null
rm -r data
