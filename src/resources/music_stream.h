// Music as a stream into the mixer: a file's bytes decoded as they are
// played, at the mixer's rate, stereo, looping at the sample when asked.
//
// Ogg Vorbis (libvorbisfile), MP3 (libmpg123, gapless), WAV (every coding
// the channel bank reads) and MIDI (FluidSynth, rendered here: no audio
// driver of its own).  With a device of its own thread, a decoder thread
// keeps about a second decoded ahead and the audio thread only copies; with
// a device pulled on the caller's thread (headless, --audio-out) the frames
// are decoded there, when they are pulled, so that runs repeat exactly.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "resources/mixer.h"

enum class MusicFormat { Ogg, Mp3, Wav, Midi, Unknown };

// By the file name's extension ("mid" and "midi" are MIDI; an unknown
// extension is tried as WAV only when its bytes say RIFF).
MusicFormat musicFormatOfName(std::string_view name);

// The sound font for MIDI: $QUILLORN_SOUNDFONT, else the system's default
// General MIDI font; nothing when neither exists.
std::optional<std::string> midiSoundFont();

// Frames of a decoded source, already at 44100 Hz stereo.
class MusicRenderer {
public:
    virtual ~MusicRenderer() = default;
    // Up to FRAMES frames into OUT; fewer only at the end (0 after it).
    virtual int render(std::int16_t* out, int frames) = 0;
};

// Nothing when the bytes are not music of FORMAT (or MIDI has no font).
// LOOP: the end goes straight on to the first frame, and LOOPS (when given)
// counts the times.  MAXFRAMES bounds what the renderer ever produces (0: no
// bound), for the fuzzer.
using LoopCount = std::shared_ptr<std::atomic<std::uint32_t>>;
std::unique_ptr<MusicRenderer> openMusic(platform::Bytes bytes, MusicFormat format, bool loop,
                                         std::uint64_t maxFrames = 0, LoopCount loops = nullptr);

// The mixer's stream over a renderer.  THREADED: the decoder thread.
std::unique_ptr<MixStream> makeMusicStream(std::unique_ptr<MusicRenderer> renderer, bool threaded);
