[ "$(grep -c '"event":"debug"' "$EVENTS_FILE")" = 2 ] || { echo "the d key opened the window"; exit 1; }
