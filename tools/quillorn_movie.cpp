// quillorn-movie: writes a small test movie, every picture one flat colour
// naming its number, under a tone (the demo's opening and test fixtures).
//
//   quillorn-movie OUT [CODEC [WIDTH HEIGHT [FRAMES [FPS [TONE_HZ]]]]]
//
// CODEC is mpeg1video (default), mpeg4 or libx264; TONE_HZ 0 leaves it silent.
#include <cstdio>
#include <cstdlib>

#include "movie_fixture.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quillorn-movie OUT [CODEC [WIDTH HEIGHT [FRAMES [FPS [TONE_HZ]]]]]\n");
        return 2;
    }
    movie_fixture::Recipe recipe;
    recipe.path = argv[1];
    if (argc > 2) recipe.videoCodec = argv[2];
    if (argc > 4) recipe.width = std::atoi(argv[3]), recipe.height = std::atoi(argv[4]);
    if (argc > 5) recipe.frames = std::atoi(argv[5]);
    if (argc > 6) recipe.fps = std::atoi(argv[6]);
    if (argc > 7) recipe.toneHz = std::atoi(argv[7]);
    if (!movie_fixture::write(recipe)) {
        std::fprintf(stderr, "quillorn-movie: cannot write %s\n", recipe.path.c_str());
        return 1;
    }
    return 0;
}
