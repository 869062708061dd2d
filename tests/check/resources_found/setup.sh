# packed.wav lives only in the QL2 archive.
printf RIFF > packed.wav
"$QUILLORN_PACK" create-ql2 00.ql2 packed.wav >/dev/null
rm packed.wav
