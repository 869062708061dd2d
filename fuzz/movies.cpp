// Arbitrary bytes opened as a movie through the player's own reader and a
// bounded number of pictures decoded on the virtual clock.  The first byte
// picks the source: the bytes as a whole file, or as a byte range inside a
// larger file (junk before and after, as an entry stored in an archive).
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "platform/temp_folder.h"
#include "resources/movie_player.h"

namespace {

constexpr int kPictures = 40;
constexpr std::int64_t kStepMs = 40;

const std::filesystem::path& fuzzFile() {
    static const std::filesystem::path path = platform::uniqueTempPath(".mov");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool inRange = (data[0] & 1) != 0;
    std::string bytes;
    MovieSource source{fuzzFile(), 0, 0};
    if (inRange) {
        bytes.assign(37, '\xAB');
        source.offset = bytes.size();
        source.size = size - 1;
    }
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    if (inRange) bytes.append(61, '\xCD');
    if (!platform::writeFile(fuzzFile(), bytes.data(), bytes.size())) return 0;

    MovieOpenFailure failure = MovieOpenFailure::None;
    std::string text;
    auto player = MoviePlayer::open(source, 32, 24, failure, text);
    if (!player) return 0;
    player->start();
    MovieFrame frame;
    std::int16_t sound[512 * 2];
    std::int64_t t = 0;
    for (int i = 0; i < kPictures && !player->finished(t, true); ++i, t += kStepMs) {
        player->takeFrameDue(t, true, frame);
        player->waitForSound();
        player->render(sound, 512);
        if (i == kPictures / 2 && (data[0] & 2)) player->rewind();
    }
    player->stop();
    return 0;
}
