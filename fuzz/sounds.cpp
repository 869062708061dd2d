// Arbitrary bytes loaded into a channel as WAV, Ogg and MP3, played, mixed
// for a moment on the virtual clock and released.  The first byte picks the
// decoder, so that one corpus covers them all.
#include <cstdint>
#include <memory>
#include <span>

#include "engine/engine_state.h"
#include "platform/platform.h"
#include "resources/sound_bank.h"

namespace {

EngineState& fuzzState() {
    static std::unique_ptr<platform::Platform> platform = platform::makeHeadlessPlatform({});
    static EngineState state;
    state.platform = platform.get();
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const SoundFileKind kinds[] = {SoundFileKind::Wav, SoundFileKind::Ogg, SoundFileKind::Mp3};
    const SoundFileKind kind = kinds[data[0] % 3];
    EngineState& s = fuzzState();
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    if (loadChannel(s, 1, bytes, kind, "fuzz")) {
        playChannel(s, 1, (data[0] & 4) != 0);
        s.platform->sleep(50);
        catchUpSound(s);
        releaseChannel(s, 1);
    }
    catchUpSound(s);
    return 0;
}
