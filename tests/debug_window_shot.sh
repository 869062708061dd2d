#!/usr/bin/env bash
# Shows the game window and the debug window under Xvfb and writes what the
# virtual desktop shows to a PNG file (default debug-window.png), to look at.
#   bash tests/debug_window_shot.sh [QUILLORN_BINARY] [OUT.png]
# Installs Xvfb through scripts/setup.sh; needs a C compiler and Xlib's headers.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
quillorn=${1:-$here/build/quillorn}
out=$(realpath -m "${2:-debug-window.png}")
command -v Xvfb >/dev/null || bash "$here/scripts/setup.sh" xvfb
work=$(mktemp -d)
trap 'kill "$xvfb" "$game" 2>/dev/null || true; rm -rf "$work"' EXIT
cat > "$work/grab.c" <<'C'
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
int main(void) {
    Display* d = XOpenDisplay(NULL);
    if (!d) return 1;
    Window root = DefaultRootWindow(d);
    XWindowAttributes a;
    XGetWindowAttributes(d, root, &a);
    XImage* image = XGetImage(d, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    printf("P6\n%d %d\n255\n", a.width, a.height);
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            unsigned long p = XGetPixel(image, x, y);
            putchar((p >> 16) & 255); putchar((p >> 8) & 255); putchar(p & 255);
        }
    return 0;
}
C
cc "$work/grab.c" -o "$work/grab" -lX11
mkdir "$work/game"
printf '*define\ncreatedebugwindow\ngame\n*start\nmov %%1,7\nmov %%2,%%1+[3]\nclick\nend\n' > "$work/game/0.txt"
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1024x1024x24 >/dev/null 2>&1 & xvfb=$!
sleep 1
(cd "$work/game" && DISPLAY=$display SDL_VIDEODRIVER=x11 exec "$quillorn" .) >/dev/null 2>&1 & game=$!
sleep 3
DISPLAY=$display "$work/grab" > "$work/shot.ppm"
python3 - "$work/shot.ppm" "$out" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
_, size, _, pixels = data.split(b'\n', 3)
w, h = map(int, size.split())
rows = b''.join(b'\0' + pixels[y * w * 3:(y + 1) * w * 3] for y in range(h))
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
open(sys.argv[2], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
                              + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
PY
echo "wrote $out"
