#pragma once
// The mixer: a fixed set of voices summed into a stereo float stream, either for the SDL audio
// device (its callback runs Mix on the audio thread) or for the null device of headless runs,
// where Update advances the voices on the frame clock and nothing is heard. Both keep a record of
// what was played (clip name, volume, pitch, group, time).
//
// A voice's gain is its volume x its group's gain x the master gain; group gains are set in
// decibels through exposed parameters ("volumeSFX" sets the SFX group). Pitch is a playback-rate
// factor (2 = an octave up, twice as fast); clips of any sample rate are resampled by linear
// interpolation.
//
// Capture: StartCapture(path) also writes what the mixer outputs to a WAV file (16-bit stereo at
// the output rate) until StopCapture: the device's stream as it is heard, or, on the null device,
// the mix of each frame's time, made in Update on the frame clock (so a headless run records its
// sounds as they would have been heard).
//
// Opening the device takes a while (probing the sound servers and ALSA: tens of milliseconds, more
// without a sound card), so a window opens it in the background (OpenDeviceInBackground) while it
// sets up the rest. Until the opening has ended the mixer takes sounds as ever, but holds them at
// their start instead of advancing them on the frame clock: once the device is there they are heard
// whole; where none opens, the usual one warning is logged and they go on as on the null device.
// The main thread takes the opened device over in its next Update (or WaitForDevice).
//
// Threads: the main thread calls everything; the audio thread runs Mix; the opening thread (SDL's)
// opens the device (SDL's audio set-up and the device, paused) and hands it over. The main and audio
// threads take one mutex, held for the copy of a command on the main thread and for one buffer's mix
// on the audio thread; the audio thread never allocates or frees (clips are released on the main
// thread, in Update; a capture's samples pass through a ring made at StartCapture and are written on
// the main thread).
// A clip made on demand gets its samples on the main thread once it is heard: when it is played
// with a device or a capture, or when one of them starts (or the device is taken over) while it
// plays. Unheard, a voice only counts its clip's frames.

#include "engine/audio/AudioClip.h"
#include "engine/audio/WavWriter.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class MixerGroup { Master = 0, Music = 1, SFX = 2 };
const char* ToString(MixerGroup group);

// Names one use of a voice: index plus the generation of that use, so a handle kept after its
// sound ended (and the voice was reused) reads as not playing and changes nothing.
struct VoiceHandle {
    int index = -1;
    uint32_t generation = 0;
    bool IsValid() const { return index >= 0; }
    bool operator==(const VoiceHandle&) const = default;
};

struct PlayRecord {
    std::string clip;
    float volume = 1.f;
    float pitch = 1.f;
    MixerGroup group = MixerGroup::SFX;
    double time = 0.0; // Time::RealtimeSinceStartup at the call
};

class AudioMixer {
public:
    static constexpr int kVoiceCount = 24;
    static constexpr int kOutputRate = 48000;
    static constexpr int kRecordCapacity = 512; // the oldest quarter is dropped when full
    static constexpr float kMinimumDb = -80.f;  // at or below: silent
    static constexpr float kMaximumDb = 20.f;

    static AudioMixer& Instance();

    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Opens the default SDL output device. Where there is none, logs a warning and keeps (or
    // opens) the null device; returns whether a real device plays.
    bool OpenDevice();
    // Starts opening the default output device on a thread of its own and returns at once (see
    // above). Nothing when a device is open or being opened. SDL's video must be set up first, or
    // not at all: SDL's subsystems are not to be started on two threads at once.
    void OpenDeviceInBackground();
    bool IsOpeningDevice() const { return _openingResult != nullptr; }
    // Waits for an opening in the background to end and takes its device over (logging as
    // OpenDevice does); returns whether a real device plays.
    bool WaitForDevice();
    void OpenNullDevice();
    // Stops every voice and closes the device (an opening still running is waited for first); the
    // mixer goes on as the null device.
    void Close();
    bool HasDevice() const { return _device != 0; }
    int OutputRate() const { return _outputRate; }

    // Plays a clip on a free voice, or on the voice that started longest ago when all are busy.
    // Volume is clamped to 0..1, pitch to 0..3 (0 holds the sound still). A null clip plays
    // nothing and gives an invalid handle.
    VoiceHandle Play(std::shared_ptr<const AudioClip> clip, float volume = 1.f, float pitch = 1.f,
                     MixerGroup group = MixerGroup::SFX, bool loop = false);
    void Stop(VoiceHandle voice);
    void StopAll();
    bool IsPlaying(VoiceHandle voice) const;
    void SetVolume(VoiceHandle voice, float volume);
    void SetPitch(VoiceHandle voice, float pitch);
    int PlayingVoiceCount() const;

    // Exposed parameters: a name bound to a group's gain in decibels (clamped to -80..20).
    // "volumeSFX" (SFX) and "volumeMusic" (Music) exist from the start. Unknown names: false.
    void ExposeParameter(std::string name, MixerGroup group);
    bool SetFloat(std::string_view name, float decibels);
    bool GetFloat(std::string_view name, float& decibels) const;
    float GroupGainDb(MixerGroup group) const;

    static float DbToLinear(float decibels);
    static float LinearToDb(float gain);

    // Adds `frames` stereo frames (interleaved L, R) to nothing: writes the mix into `out` and
    // advances the voices. The device callback calls it; tests call it to hear what plays.
    void Mix(float* out, int frames);
    // Once per frame on the main thread: the null device advances its voices by `seconds` (real
    // time); with either device, clips of ended voices are released here.
    void Update(float seconds);

    // Starts writing the output to a WAV file (see above); false, logged, when it cannot be
    // created. A capture already running is finished first.
    bool StartCapture(const std::string& path);
    // Writes what is left and finishes the file; false when the file could not be written whole.
    // Nothing (true) without a capture.
    bool StopCapture();
    bool IsCapturing() const { return _capture.IsOpen(); }
    // Whether what plays goes anywhere: a device, or a capture. Sounds that only matter when heard
    // (music) need not be made otherwise.
    bool IsHeard() const { return _device != 0 || IsCapturing(); }

    // What was played, oldest first (at most kRecordCapacity entries).
    const std::vector<PlayRecord>& History() const { return _history; }
    void ClearHistory();

    // Stops everything, closes the device, restores the parameters and forgets the record.
    void Reset();

private:
    struct Voice {
        const AudioClip* clip = nullptr; // kept alive by _clips[i] on the main thread
        double position = 0.0;           // in frames of the clip
        float volume = 1.f;
        float pitch = 1.f;
        MixerGroup group = MixerGroup::SFX;
        bool loop = false;
        bool active = false;
        uint32_t generation = 0;
        uint64_t startSerial = 0; // order of plays: the smallest is the oldest
    };
    struct Parameter {
        std::string name;
        MixerGroup group;
    };

    // What the opening thread found, read by the main thread once `done` is set.
    struct Opening {
        uint32_t device = 0;
        int rate = 0;
        std::string failure; // the warning to log when no device opened
        std::atomic<bool> done{false};
        AudioMixer* mixer = nullptr;
    };

    static void DeviceCallback(void* user, unsigned char* stream, int length);
    // The opening thread's body (an SDL thread, so that SDL frees what it keeps per thread).
    static int OpenOn(void* opening);
    // Main thread: joins the opening thread and starts the device it opened, or logs why none did.
    void TakeOverDevice();
    Voice* Find(VoiceHandle voice);
    const Voice* Find(VoiceHandle voice) const;
    void Record(const AudioClip& clip, float volume, float pitch, MixerGroup group);
    // Makes the samples of the clips on the voices (see AudioClip), before they are first heard.
    void MakeVoicesSamples();
    void Advance(Voice& v, double frames);
    void MixLocked(float* out, int frames);
    // Main thread: the null device's mix of `seconds`, then the ring to the file.
    void PumpCapture(float seconds);
    void DrainRing();

    static constexpr int kCaptureChunkFrames = 1024;

    mutable std::mutex _lock; // guards _voices and _groupDb against the audio thread
    std::array<Voice, kVoiceCount> _voices{};
    std::array<float, 3> _groupDb{};
    // Main thread only:
    std::array<std::shared_ptr<const AudioClip>, kVoiceCount> _clips{};
    std::vector<Parameter> _parameters;
    std::vector<PlayRecord> _history;
    uint64_t _serial = 0;
    uint32_t _device = 0; // SDL device id, 0 for the null device
    // Set while a device is being opened in the background: voices wait for it.
    std::unique_ptr<Opening> _openingResult;
    void* _opener = nullptr; // SDL_Thread
    int _outputRate = kOutputRate;
    // Capture (main thread, except the ring, which is guarded by _lock):
    WavWriter _capture;
    std::vector<float> _ring;   // stereo frames, made at StartCapture
    size_t _ringStart = 0;      // first unwritten frame
    size_t _ringFrames = 0;     // unwritten frames
    bool _ringOn = false;       // Mix appends to the ring
    double _captureCarry = 0.0; // frames of the frame clock not yet mixed (null device)
    std::array<float, 2 * kCaptureChunkFrames> _chunk{};
};

} // namespace engine
