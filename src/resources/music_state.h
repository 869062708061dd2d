// The music record: the four players that sound at once (the BGM, the
// two-part BGM on channels 198 and 199, MIDI, emulated CD audio), the music
// volume with its fades and ducking, and the music thread.
//
// The music thread and the interpreter share the two-part state under the
// music lock; the music attenuation is one atomic integer that both write.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class MixVoice;

constexpr int kFirstPartChannel = 198;
constexpr int kLoopPartChannel = 199;

// One streaming player: its voice in the mixer and what it plays.
struct MusicVoice {
    MixVoice* voice = nullptr;
    std::string file;  // the script's name
    bool loop = false;
    std::shared_ptr<std::atomic<std::uint32_t>> loops;  // counted by the decoder
    std::uint32_t loopsLogged = 0;
};

struct MusicState {
    MusicState() = default;
    MusicState(const MusicState&) = delete;
    MusicState& operator=(const MusicState&) = delete;
    ~MusicState() { stopThread(); }

    // Volume: attenuations 0 (full) .. 100 (silent).
    std::atomic<int> attenuation{0};      // what sounds now: ducking and fades move it
    std::atomic<int> baseAttenuation{0};  // as `bgmvol` set it
    int fadeInMs = 0, fadeOutMs = 0;
    std::atomic<bool> fading{false};      // ducking keeps off a fade (in or out)
    std::atomic<bool> ducking{false};     // `bgmdownmode`
    bool noMusicSlider = false;           // `delbgmvol`
    std::atomic<bool> closing{false};     // the player confirmed quitting: fades end

    // The BGM player (what a save keeps of it: file, loop, save flag, number).
    MusicVoice bgm;
    bool playing = false;     // the BGM player plays a file
    bool saveFlag = false;    // restarted after loading a game
    bool hasNumber = false;   // "(N)" before the file name
    std::string numberText;   // the N
    bool voiceAsMusic = false;  // `mv`: a voice on the BGM player, at the voice volume
    int backendChannel = kLoopPartChannel;  // alternates 198/199 on a version-2 backend
    bool onBackend = false;
    bool backendDucked = false;  // the backend's immediate ducking under a voice
    int backendSavedAttenuation = 0;

    // The two-part BGM: state 0 none, 1 first part (198), 2 loop part (199).
    std::recursive_mutex lock;  // the music lock (headless, the passes run inside the interpreter's calls)
    std::atomic<int> twoPartState{0};
    std::string firstPartFile, loopPartFile;
    std::uint32_t handOversWhenArmed = 0;
    bool firstPartEnded = false;  // the switch happened; 198 is released at the next tick

    // MIDI.
    MusicVoice midi;

    // CD audio from cd/trackNN.EXT.
    MusicVoice cd;
    int cdTrack = -1;
    bool cdLoop = false;
    int cdStopFadeMs = 1000;  // `cdfadeout`
    int cdVolume = 65535;     // 0..65535, linear
    int cdRestoreVolume = -1;  // -1: none
    bool cdOn = true;          // the window menu's CD-DA switch
    bool cdWarned = false;

    // The music thread: from the first reset until exit; headless its
    // passes are events of the virtual clock instead.
    std::thread thread;
    std::atomic<bool> threadEnd{false};
    std::uint32_t nextPass = 0;  // headless: the virtual time of the next pass
    bool passesStarted = false;
    std::uint32_t lastDuckChange = 0;

    void stopThread() {
        if (!thread.joinable()) return;
        threadEnd.store(true);
        thread.join();
    }
};
