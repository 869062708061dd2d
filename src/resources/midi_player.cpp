/*
 * Keeps at most one MIDI voice, held in the music state. A request ends the old voice first, then
 * gets MIDI bytes, read as they are or converted from another format, and passes them to the music
 * voice code. The requested name is stored only after the voice has started, and stopMidi() resets
 * the whole record.
 */
#include "resources/midi_player.h"

#include <cstdio>

#include "engine/engine_state.h"
#include "platform/text_encoding.h"
#include "resources/music_stream.h"
#include "resources/music_volume.h"
#include "resources/sound_bank.h"
#include "resources/sound_files.h"

namespace {

std::optional<platform::Bytes> midiBytes(EngineState& s, const std::string& file) {
    if (musicFormatOfName(file) == MusicFormat::Midi) return readMusicFile(s, file);
    auto converted = convertMidiWithSoundPress(s, file);
    if (!converted) reportMusicNotOpened(s, file);
    return converted;
}

}  // namespace

void playMidi(EngineState& s, const std::string& file, bool loop) {
    stopMidi(s);
    if (file.empty()) return;
    auto bytes = midiBytes(s, file);
    if (!bytes) return;
    if (!midiSoundFont()) {
        static bool warned = false;
        if (!warned) std::fprintf(stderr, "quillorn: no General MIDI sound font; MIDI music is silent\n");
        warned = true;
        return;
    }
    MusicState& m = s.music;
    // A file FluidSynth cannot read does nothing.  The name stays the
    // player's, as a save keeps it.
    std::string name = file;
    // A converted file gets a MIDI extension for the voice only: song.abc is started as
    // song.abc.mid, while m.midi.file keeps song.abc.
    if (musicFormatOfName(name) != MusicFormat::Midi) name += ".mid";
    if (!startMusicVoice(s, m.midi, name, std::move(*bytes), loop, MixGroup::None, 1.0f)) return;
    m.midi.file = file;
    logMusicEvent("midi", "play", file);
}

void stopMidi(EngineState& s) {
    MusicState& m = s.music;
    if (!m.midi.voice) return;
    logMusicEvent("midi", "stop", m.midi.file);
    stopMusicVoice(s, m.midi);
    m.midi = MusicVoice{};
}

void midiHousekeeping(EngineState& s) { musicVoiceEnded(s, s.music.midi, "midi"); }
