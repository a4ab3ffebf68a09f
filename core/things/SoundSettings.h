#pragma once
// A sound to play, as the objects that make noise author it (effects, screens, the tutorial
// pop-up): which kind of sound, after what delay, with what volume factor and pitch range, and the
// voice it plays through. SoundManager::PlayFromTransformLocalNeutral plays it.

#include "core/data/BaseDataSettings.h"
#include "core/data/BaseTypeStdOrCustom.h"

#include "engine/object/ObjectHandle.h"

namespace engine {
class AudioSource;
} // namespace engine

// The voice of one settings record: an audio source made on the record's first play under the
// object that played it. The object's handle is kept beside the pointer, so that a voice destroyed
// with its object reads as empty (and is made again) instead of dangling.
class AudioVoiceSlot {
public:
    // The voice, or nullptr when there is none or its object has been destroyed.
    engine::AudioSource* Get() const;
    // Takes `source` (nullptr empties the slot).
    void Set(engine::AudioSource* source);
    bool IsEmpty() const { return Get() == nullptr; }

private:
    engine::AudioSource* _source = nullptr;
    engine::ObjectHandle _object; // the voice's object, to tell whether _source still exists
};

struct SoundSettings : public BaseDataSettings {
    TypeOfSound TypeSound;  // the kind; None plays nothing
    float delaySecs = 0.f;  // seconds of game time before the sound starts
    float volumeMult = 1.f; // times the template's volume
    float pitchMin = 1.f;   // a pitch other than 1 at either end draws one in [min, max] per play
    float pitchMax = 1.f;
    AudioVoiceSlot audio1; // this record's own voice

    SoundSettings() = default;
    explicit SoundSettings(SoundRef type, float volumeMult_ = 1.f, float pitchMin_ = 1.f,
                           float pitchMax_ = 1.f, float delaySecs_ = 0.f)
        : TypeSound(type), delaySecs(delaySecs_), volumeMult(volumeMult_), pitchMin(pitchMin_),
          pitchMax(pitchMax_) {}
};
