sleep 1
: > done
