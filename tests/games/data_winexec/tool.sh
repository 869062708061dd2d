printf "%s|" "$@" > out.txt
