#pragma once
// A sprite that slides horizontally with the camera's view, for a parallax effect under an
// orthographic camera: while the point where it was placed is in view (its viewport x mapped to
// fScreen in [-Size x scale, 1 + Size x scale]), it sits at that point's x plus
// (1 - fScreen) x the camera's orthographic size x speedReducerX. Outside that window it stays
// where it last was. Under a perspective camera, or hidden, it does not move.

#include "core/things/BaseSprite.h"

#include "engine/base/Math.h"

class ParalaxSprite : public BaseSprite {
public:
    // --- Editor-set ---
    float speedReducerX = 1.f;

    engine::Vector3 posviewAtOrigin{0.f}; // viewport point of the placed position, last update
    engine::Vector3 posParalax{0.f};      // where the parallax puts the sprite
    float minScreenX = 0.f;
    float maxScreenX = 0.f;
    float fScreen = 0.f;

    // The present position becomes the placed one.
    void SaveParalaxOriginPos();
    // False when hidden or when the framework camera's current camera is not orthographic;
    // otherwise the parallax position is updated.
    bool DoUpdate() override;
    void DoUpdateParalaxPosition();

    engine::Vector3 PosAtReset() const { return _posAtReset; }

private:
    engine::Vector3 _posAtReset{0.f};
};
