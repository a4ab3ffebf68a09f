#pragma once
// What a racer shows, as data for the renderer: the game draws nothing itself. A visual's renderer
// names the materials it wears, a particle effect is playing or not, a trail emits or not; the
// renderer reads these fields.
//
// Contents: RacerRenderer, RacerParticles, RacerTrail.

#include "engine/object/Component.h"

#include <string>
#include <vector>

// The mesh renderer of one of a racer's visuals (and of the finish's cinematic figures): one
// material name per slot.
class RacerRenderer : public engine::Component {
public:
    std::vector<std::string> materials;
};

// A particle effect that plays while asked to (the racer's boost effect).
class RacerParticles : public engine::Component {
public:
    bool IsPlaying() const { return _isPlaying; }
    void Play() { _isPlaying = true; }
    void Stop() { _isPlaying = false; }

private:
    bool _isPlaying = false;
};

// A trail behind the racer (the runner's speed lines).
class RacerTrail : public engine::Component {
public:
    bool emitting = false;
};
