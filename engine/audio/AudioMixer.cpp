/*
 * Sums the active voices into one clamped stereo stream and opens, feeds and closes the SDL device
 * that plays it. Play fills a voice under _lock and parks the clip's owner in _clips; the device
 * callback, or PumpCapture when there is no device, mixes the voices, and Update later releases
 * the clips of those that ended. A device is opened on a second thread that writes only to an
 * Opening struct, which TakeOverDevice collects after joining that thread. With a capture on, the
 * mix also goes through a ring that DrainRing empties into the file. Samples have to be made
 * before a mix can reach them, so that rendering stays off the audio thread.
 */
#include "engine/audio/AudioMixer.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <dlfcn.h>

namespace engine {

namespace {

constexpr int kDeviceBufferFrames = 512; // about 10 ms at 48 kHz

// The enum values 0 to 2 are the slots of _groupDb, so a new group also needs a larger array.
size_t GroupIndex(MixerGroup g) {
    return static_cast<size_t>(g);
}

// ALSA's library prints every step that fails while a device is looked for straight to stderr
// (nine lines on a machine without a sound card). Its lines go to the log as information; the one
// warning of OpenDevice says on the terminal that sound is off.
void AlsaToLog(const char* file, int line, const char* function, int err, const char* format, ...) {
    (void)file;
    (void)line;
    (void)function;
    (void)err;
    // Longer messages are cut to 511 characters, since vsnprintf keeps the last byte for the
    // terminator.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Log::Info(std::string("[Audio] ALSA: ") + text);
}

// Installs AlsaToLog in the ALSA library SDL uses (the same library, loaded once per process).
void QuietAlsa() {
    // A static initialiser runs once however often a device is opened, and later calls skip it.
    static const bool installed = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
        if (alsa == nullptr) {
            return false; // no ALSA: nothing to quieten
        }
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        // Looked up at run time, so a library without this symbol only leaves the messages as they
        // were.
        auto* set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        return set != nullptr && set(&AlsaToLog) == 0;
    }();
    (void)installed;
}

} // namespace

const char* ToString(MixerGroup group) {
    switch (group) {
    case MixerGroup::Master:
        return "Master";
    case MixerGroup::Music:
        return "Music";
    case MixerGroup::SFX:
        return "SFX";
    }
    return "?";
}

AudioMixer& AudioMixer::Instance() {
    static AudioMixer mixer;
    return mixer;
}

// On a new mixer the StopCapture and Close inside Reset find nothing to end; the call is here for
// the default parameters and gains.
AudioMixer::AudioMixer() {
    _history.reserve(kRecordCapacity);
    Reset();
}

AudioMixer::~AudioMixer() {
    Close();
}

bool AudioMixer::OpenDevice() {
    OpenDeviceInBackground();
    return WaitForDevice();
}

void AudioMixer::OpenDeviceInBackground() {
    if (_device != 0 || IsOpeningDevice()) {
        return;
    }
    // Made before the thread starts because the thread writes into it. From here IsOpeningDevice
    // is true, so Update holds the voices still.
    _openingResult = std::make_unique<Opening>();
    _openingResult->mixer = this;
    _opener = SDL_CreateThread(&AudioMixer::OpenOn, "audio open", _openingResult.get());
    if (_opener == nullptr) {
        // Fills the same struct on this thread. _opener stays null, which tells TakeOverDevice
        // that there is nothing to join.
        OpenOn(_openingResult.get()); // no thread to be had: opened here, as before
    }
}

// Leaves the mixer's own fields and the log alone: the result, or the text of the failure, goes
// into the Opening for the main thread to act on.
int AudioMixer::OpenOn(void* data) {
    Opening& opening = *static_cast<Opening*>(data);
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        // The text is copied here because SDL keeps its last error per thread; the main thread
        // could not read it later.
        opening.failure = std::string("[Audio] no audio output (") + SDL_GetError() +
                          "): sound is off; sounds are recorded, not heard";
        opening.done.store(true, std::memory_order_release);
        return 0;
    }
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kDeviceBufferFrames;
    want.callback = &AudioMixer::DeviceCallback;
    want.userdata = opening.mixer;
    SDL_AudioSpec have{};
    // Only the rate may differ from what we ask; SDL converts anything else for us. The device
    // opens paused: it mixes nothing until the main thread has taken it over.
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        opening.failure = std::string("[Audio] no audio device (") + SDL_GetError() +
                          "): sound is off; sounds are recorded, not heard";
        // Undoes the SDL_InitSubSystem above, since Close does this only when a device was taken
        // over.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
        opening.device = device;
        opening.rate = have.freq;
    }
    // Has to be the last write: the release pairs with the acquire load in Update, so whoever sees
    // done set also sees the fields written before it.
    opening.done.store(true, std::memory_order_release);
    return 0;
}

bool AudioMixer::WaitForDevice() {
    if (IsOpeningDevice()) {
        TakeOverDevice();
    }
    return _device != 0;
}

// Call only while IsOpeningDevice is true, as the result is dereferenced. It blocks until the
// opening thread has ended.
void AudioMixer::TakeOverDevice() {
    if (_opener != nullptr) {
        SDL_WaitThread(static_cast<SDL_Thread*>(_opener), nullptr);
        _opener = nullptr;
    }
    // Moving the result out ends the opening state, so if no device came, the voices advance on
    // the frame clock from the next check on.
    const std::unique_ptr<Opening> opening = std::move(_openingResult);
    if (opening->device == 0) {
        Log::Warning(opening->failure);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(_lock);
        // Set under the lock because the mix divides by it. The device may have chosen another
        // rate than asked for, such as 44100.
        _outputRate = opening->rate;
    }
    _device = opening->device;
    MakeVoicesSamples(); // the sounds played while it opened are heard from now on
    // Started last: once unpaused, the callback may mix at any moment, and by then the rate is set
    // and the samples of waiting sounds are made.
    SDL_PauseAudioDevice(_device, 0);
    Log::Info("[Audio] device open at " + std::to_string(opening->rate) + " Hz, " +
              std::to_string(kVoiceCount) + " voices");
}

void AudioMixer::OpenNullDevice() {
    Close();
}

void AudioMixer::Close() {
    // Joins an opening still under way first, so its thread cannot outlive the mixer it points to
    // and its device is closed below.
    WaitForDevice();
    if (_device != 0) {
        SDL_CloseAudioDevice(_device); // waits for the callback to return
        _device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    StopAll();
    // Zero seconds advances nothing; the call is there to release the clips of the voices just
    // stopped.
    Update(0.f);
    std::lock_guard<std::mutex> guard(_lock);
    _outputRate = kOutputRate;
}

// The caller holds _lock, and the pointer is good only while it does. A voice that has ended still
// matches until it is reused, so callers who care also test active.
AudioMixer::Voice* AudioMixer::Find(VoiceHandle h) {
    if (h.index < 0 || h.index >= kVoiceCount) {
        return nullptr;
    }
    Voice& v = _voices[static_cast<size_t>(h.index)];
    return v.generation == h.generation ? &v : nullptr;
}

const AudioMixer::Voice* AudioMixer::Find(VoiceHandle h) const {
    return const_cast<AudioMixer*>(this)->Find(h);
}

VoiceHandle AudioMixer::Play(std::shared_ptr<const AudioClip> clip, float volume, float pitch,
                             MixerGroup group, bool loop) {
    if (!clip) {
        return {};
    }
    if (group == MixerGroup::Master) {
        group = MixerGroup::SFX; // the master bus is not a place to play from
    }
    volume = std::clamp(volume, 0.f, 1.f);
    pitch = std::clamp(pitch, 0.f, 3.f);
    // Recorded before the test for an empty clip, so a sound of no length still shows in the
    // history.
    Record(*clip, volume, pitch, group);
    if (clip->SampleFrames() == 0) {
        return {}; // nothing to hear, and no voice taken from a sound that is
    }
    if (IsHeard()) {
        // Done before taking the lock, so a long rendering does not hold up the audio thread.
        clip->Samples(); // made here, on the main thread, before the mix reads them
    }

    VoiceHandle handle;
    // Declared outside the locked block so that its destructor, which may free the old clip, runs
    // after the unlock.
    std::shared_ptr<const AudioClip> released;
    {
        std::lock_guard<std::mutex> guard(_lock);
        int chosen = -1;
        // Takes the lowest free index; chosen stays -1 when all voices are busy.
        for (int i = 0; i < kVoiceCount && chosen < 0; ++i) {
            chosen = _voices[static_cast<size_t>(i)].active ? -1 : i;
        }
        if (chosen < 0) {
            chosen = 0;
            // Steals the voice with the smallest serial: with serials 7, 3 and 9 on the first
            // three voices and larger ones after, index 1 is taken.
            for (int i = 1; i < kVoiceCount; ++i) {
                if (_voices[static_cast<size_t>(i)].startSerial <
                    _voices[static_cast<size_t>(chosen)].startSerial) {
                    chosen = i;
                }
            }
        }
        Voice& v = _voices[static_cast<size_t>(chosen)];
        v.clip = clip.get();
        v.position = 0.0;
        v.volume = volume;
        v.pitch = pitch;
        v.group = group;
        v.loop = loop;
        v.active = true;
        // Makes handles to the voice's earlier use stale, so a late Stop cannot end the new sound.
        v.generation += 1;
        v.startSerial = ++_serial;
        handle = {chosen, v.generation};
        // The old clip may still have been in the mix a moment ago; it is freed after the lock.
        released = std::move(_clips[static_cast<size_t>(chosen)]);
        _clips[static_cast<size_t>(chosen)] = std::move(clip);
    }
    return handle;
}

void AudioMixer::Stop(VoiceHandle voice) {
    std::lock_guard<std::mutex> guard(_lock);
    if (Voice* v = Find(voice)) {
        // Only the flag changes here; the clip stays owned in _clips until the next Update or a
        // new Play on this voice.
        v->active = false;
    }
}

void AudioMixer::StopAll() {
    std::lock_guard<std::mutex> guard(_lock);
    for (Voice& v : _voices) {
        v.active = false;
    }
}

bool AudioMixer::IsPlaying(VoiceHandle voice) const {
    std::lock_guard<std::mutex> guard(_lock);
    const Voice* v = Find(voice);
    return v != nullptr && v->active;
}

void AudioMixer::SetVolume(VoiceHandle voice, float volume) {
    std::lock_guard<std::mutex> guard(_lock);
    if (Voice* v = Find(voice)) {
        v->volume = std::clamp(volume, 0.f, 1.f);
    }
}

void AudioMixer::SetPitch(VoiceHandle voice, float pitch) {
    std::lock_guard<std::mutex> guard(_lock);
    if (Voice* v = Find(voice)) {
        v->pitch = std::clamp(pitch, 0.f, 3.f);
    }
}

int AudioMixer::PlayingVoiceCount() const {
    std::lock_guard<std::mutex> guard(_lock);
    return static_cast<int>(
        std::count_if(_voices.begin(), _voices.end(), [](const Voice& v) { return v.active; }));
}

void AudioMixer::ExposeParameter(std::string name, MixerGroup group) {
    // A name already present is bound to the new group rather than added twice, since the lookups
    // stop at the first match.
    for (Parameter& p : _parameters) {
        if (p.name == name) {
            p.group = group;
            return;
        }
    }
    _parameters.push_back({std::move(name), group});
}

bool AudioMixer::SetFloat(std::string_view name, float decibels) {
    for (const Parameter& p : _parameters) {
        if (p.name == name) {
            // NaN is tested apart because std::clamp would pass it through, and it would then
            // spoil the gain of the group.
            const float db = std::isnan(decibels) ? kMinimumDb : std::clamp(decibels, kMinimumDb, kMaximumDb);
            std::lock_guard<std::mutex> guard(_lock);
            _groupDb[GroupIndex(p.group)] = db;
            return true;
        }
    }
    return false;
}

bool AudioMixer::GetFloat(std::string_view name, float& decibels) const {
    for (const Parameter& p : _parameters) {
        if (p.name == name) {
            // Gives the stored, clamped value: after setting 50 this reads 20. For an unknown name
            // the caller's variable is left as it was.
            decibels = GroupGainDb(p.group);
            return true;
        }
    }
    return false;
}

float AudioMixer::GroupGainDb(MixerGroup group) const {
    std::lock_guard<std::mutex> guard(_lock);
    return _groupDb[GroupIndex(group)];
}

float AudioMixer::DbToLinear(float decibels) {
    // Written as a negated comparison so that NaN gives silence too.
    if (!(decibels > kMinimumDb)) {
        return 0.f;
    }
    // 0 dB gives 1, -20 dB gives 0.1 and 20 dB gives 10.
    return std::pow(10.f, std::min(decibels, kMaximumDb) / 20.f);
}

float AudioMixer::LinearToDb(float gain) {
    if (!(gain > 0.f)) {
        return kMinimumDb;
    }
    return std::clamp(20.f * std::log10(gain), kMinimumDb, kMaximumDb);
}

// Needs _lock held and a voice with a clip. An active voice leaves here with its position below
// the clip's length, which MixLocked relies on when it indexes the samples.
void AudioMixer::Advance(Voice& v, double frames) {
    const double length = v.clip->SampleFrames();
    v.position += frames;
    if (v.position >= length) {
        if (v.loop && length > 0.0) {
            // Keeps the fraction and copes with steps longer than the clip: at length 100,
            // position 98.5 plus 3 gives 101.5, which wraps to 1.5.
            v.position = std::fmod(v.position, length);
        } else {
            v.active = false;
        }
    }
}

void AudioMixer::Mix(float* out, int frames) {
    std::lock_guard<std::mutex> guard(_lock);
    MixLocked(out, frames);
}

// The caller holds _lock. `out` needs room for 2 x frames floats, and its old contents are
// overwritten.
void AudioMixer::MixLocked(float* out, int frames) {
    std::fill(out, out + static_cast<ptrdiff_t>(frames) * 2, 0.f);
    const float master = DbToLinear(_groupDb[GroupIndex(MixerGroup::Master)]);
    for (Voice& v : _voices) {
        if (!v.active) {
            continue;
        }
        const AudioClip& clip = *v.clip;
        const float* data = clip.Samples().data();
        const int channels = clip.Channels();
        const int length = clip.SampleFrames();
        const float gain = v.volume * DbToLinear(_groupDb[GroupIndex(v.group)]) * master;
        // Clip frames per output frame: a 44100 Hz clip at pitch 1 on a 48000 Hz output steps
        // 0.91875. Pitch 0 gives a step of 0, so the voice stays active in place.
        const double step = static_cast<double>(v.pitch) * clip.Frequency() / _outputRate;
        for (int f = 0; f < frames && v.active; ++f) {
            const int i = static_cast<int>(v.position);
            const float frac = static_cast<float>(v.position - i);
            // The frame after the last is the first again when looping, silence otherwise.
            const int next = i + 1 < length ? i + 1 : (v.loop ? 0 : -1);
            const size_t a = static_cast<size_t>(i) * static_cast<size_t>(channels);
            // Meaningless when next is -1; the tests on next below keep it from being used as an
            // index.
            const size_t b = static_cast<size_t>(next) * static_cast<size_t>(channels);
            const float l0 = data[a];
            // The offset channels - 1 is 0 for mono, so both sides read the same value, and 1 for
            // stereo.
            const float r0 = data[a + static_cast<size_t>(channels - 1)];
            const float l1 = next < 0 ? 0.f : data[b];
            const float r1 = next < 0 ? 0.f : data[b + static_cast<size_t>(channels - 1)];
            // Linear interpolation: from 0.2 to 0.6 with frac 0.25 gives 0.3 before the gain.
            out[2 * f] += gain * (l0 + (l1 - l0) * frac);
            out[2 * f + 1] += gain * (r0 + (r1 - r0) * frac);
            Advance(v, step);
        }
    }
    // Clamped after all voices are summed, because several loud voices or a group gain above 0 dB
    // can pass 1. The ring below gets the clamped values.
    for (int i = 0; i < frames * 2; ++i) {
        out[i] = std::clamp(out[i], -1.f, 1.f);
    }
    if (_ringOn) {
        // Frames that find the ring full are lost: the main thread has not written for seconds.
        const size_t capacity = _ring.size() / 2;
        const size_t room = capacity - _ringFrames;
        const size_t n = std::min(room, static_cast<size_t>(frames));
        for (size_t f = 0; f < n; ++f) {
            // Wraps at the end of the ring: with capacity 96000, start 95000 and 900 frames
            // waiting, f = 200 lands on 100.
            const size_t at = (_ringStart + _ringFrames + f) % capacity;
            _ring[2 * at] = out[2 * f];
            _ring[2 * at + 1] = out[2 * f + 1];
        }
        _ringFrames += n;
    }
}

void AudioMixer::DeviceCallback(void* user, unsigned char* stream, int length) {
    auto* mixer = static_cast<AudioMixer*>(user);
    // The length is in bytes and a stereo float frame takes 8, so 4096 bytes are 512 frames.
    mixer->Mix(reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
}

void AudioMixer::Update(float seconds) {
    // Checks done first so that a frame does not wait for a slow opening.
    if (IsOpeningDevice() && _openingResult->done.load(std::memory_order_acquire)) {
        TakeOverDevice();
    }
    std::array<std::shared_ptr<const AudioClip>, kVoiceCount> released;
    {
        std::lock_guard<std::mutex> guard(_lock);
        for (size_t i = 0; i < _voices.size(); ++i) {
            Voice& v = _voices[i];
            // While a device opens, its sounds wait for it.
            if (v.active && _device == 0 && !IsOpeningDevice() && seconds > 0.f && !_ringOn) {
                // Clip frames passed in this time: 0.02 s at pitch 1.5 of a 44100 Hz clip is 1323.
                // Skipped while the ring is on, since PumpCapture's mix then advances the voices
                // and they would move twice.
                Advance(v, static_cast<double>(seconds) * v.pitch * v.clip->Frequency());
            }
            // Tested after the advance, so a voice that ended just now is released in this same
            // call.
            if (!v.active && _clips[i]) {
                v.clip = nullptr;
                released[i] = std::move(_clips[i]);
            }
        }
    }
    // `released` frees the clips here, outside the lock and off the audio thread.
    if (IsCapturing()) {
        PumpCapture(seconds);
    }
}

void AudioMixer::PumpCapture(float seconds) {
    if (_device == 0 && !IsOpeningDevice() && seconds > 0.f) {
        // The null device hears the frame's time now, a chunk at a time, each written at once so
        // that the ring never fills however long the frame was.
        _captureCarry += static_cast<double>(seconds) * _outputRate;
        // The fraction is carried over so that rounding does not shorten the file: 0.0101 s at
        // 48000 Hz is 484.8 frames, so 484 are mixed, and the next such frame has 485.6 due and
        // mixes 485.
        auto due = static_cast<int64_t>(_captureCarry);
        _captureCarry -= static_cast<double>(due);
        while (due > 0) {
            const int n = static_cast<int>(std::min<int64_t>(due, kCaptureChunkFrames));
            {
                std::lock_guard<std::mutex> guard(_lock);
                MixLocked(_chunk.data(), n);
            }
            due -= n;
            // Reuses _chunk as its own buffer, which is fine because MixLocked has already copied
            // the mix into the ring.
            DrainRing();
        }
        return;
    }
    DrainRing();
}

void AudioMixer::DrainRing() {
    for (;;) {
        size_t taken = 0;
        {
            std::lock_guard<std::mutex> guard(_lock);
            const size_t capacity = _ring.size() / 2;
            if (capacity == 0) {
                return;
            }
            // Limited by what is waiting, by the run up to the ring's end and by the chunk size.
            // With capacity 96000, start 95500 and 2000 frames waiting, the passes take 500, 1024
            // and 476.
            taken = std::min({_ringFrames, capacity - _ringStart, static_cast<size_t>(kCaptureChunkFrames)});
            std::copy_n(_ring.begin() + static_cast<ptrdiff_t>(2 * _ringStart), 2 * taken, _chunk.begin());
            _ringStart = (_ringStart + taken) % capacity;
            _ringFrames -= taken;
        }
        if (taken == 0) {
            return;
        }
        // Written without the lock, so slow file output does not stall the audio callback.
        _capture.Write(_chunk.data(), static_cast<int>(taken));
    }
}

bool AudioMixer::StartCapture(const std::string& path) {
    StopCapture();
    WaitForDevice(); // the file is written at the rate of the device that will be heard

    if (!_capture.Open(path, _outputRate, 2)) {
        Log::Error("[Audio] cannot write the capture " + path);
        _capture.Close();
        return false;
    }
    std::vector<float> ring(static_cast<size_t>(_outputRate) * 2 * 2); // two seconds
    // Voices that played unheard may have no samples yet; they are made before _ringOn lets a
    // capture's mix read them.
    MakeVoicesSamples();
    {
        std::lock_guard<std::mutex> guard(_lock);
        // The vector was allocated before the lock, and whatever it is swapped for is freed after
        // it, so the audio thread does not wait on memory.
        _ring.swap(ring);
        _ringStart = 0;
        _ringFrames = 0;
        _ringOn = true;
    }
    _captureCarry = 0.0;
    Log::Info("[Audio] capturing the output to " + path);
    return true;
}

bool AudioMixer::StopCapture() {
    if (!IsCapturing()) {
        return true;
    }
    PumpCapture(0.f); // what the device has mixed since the last frame
    std::vector<float> ring;
    {
        std::lock_guard<std::mutex> guard(_lock);
        // Turned off under the same lock that takes the ring away, because MixLocked takes a
        // remainder by the ring's capacity, which is then 0.
        _ringOn = false;
        _ringFrames = 0;
        _ringStart = 0;
        _ring.swap(ring);
    }
    const int64_t frames = _capture.FramesWritten();
    const std::string path = _capture.Path();
    const bool written = _capture.Close();
    if (!written) {
        Log::Error("[Audio] the capture " + path + " could not be written whole");
    } else {
        Log::Info("[Audio] capture written: " + path + ", " + std::to_string(frames) + " frames");
    }
    return written;
}

void AudioMixer::MakeVoicesSamples() {
    // _clips is the main thread's: the sounds playing unheard so far, heard from now on.
    for (const auto& clip : _clips) {
        if (clip) {
            clip->Samples();
        }
    }
}

void AudioMixer::Record(const AudioClip& clip, float volume, float pitch, MixerGroup group) {
    if (_history.size() >= static_cast<size_t>(kRecordCapacity)) {
        // Drops 128 of 512 entries at once, so the shift of the remaining 384 comes once in 128
        // plays, not at each one.
        _history.erase(_history.begin(), _history.begin() + kRecordCapacity / 4);
    }
    _history.push_back({clip.Name(), volume, pitch, group, Time::RealtimeSinceStartup()});
}

void AudioMixer::ClearHistory() {
    _history.clear();
}

void AudioMixer::Reset() {
    // Ends the capture before Close, so the file gets what the device has mixed and is finished
    // while the output rate is still the one it was opened with.
    StopCapture();
    Close();
    {
        std::lock_guard<std::mutex> guard(_lock);
        _groupDb.fill(0.f);
        // Generations carry on, so that a handle from before the reset stays dead.
        for (Voice& v : _voices) {
            v.active = false;
            v.clip = nullptr;
            v.startSerial = 0;
        }
    }
    _parameters.clear();
    // Master has no name by default; its gain stays at 0 dB until ExposeParameter binds one to it.
    _parameters.push_back({"volumeSFX", MixerGroup::SFX});
    _parameters.push_back({"volumeMusic", MixerGroup::Music});
    _history.clear();
    // Restarted together with the voices' startSerial above, so that old and new serials are not
    // compared when a voice is stolen.
    _serial = 0;
}

} // namespace engine
