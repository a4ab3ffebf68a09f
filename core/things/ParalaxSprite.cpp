/*
 * Shifts a sprite along x by where its placed position falls in the main camera's view, measuring
 * from that saved position so that shifts do not pile up.
 */
#include "core/things/ParalaxSprite.h"

#include "core/things/ThingsInternal.h"

#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"

// Needed before the first update: until then the placed position is zero, and the parallax would
// work from the world's origin.
void ParalaxSprite::SaveParalaxOriginPos() {
    _posAtReset = GetTransform().Position();
    posParalax = _posAtReset;
}

bool ParalaxSprite::DoUpdate() {
    if (!BaseSprite::DoUpdate()) {
        return false;
    }
    const engine::Camera* current = things_internal::CurrentCamera(things_internal::Game());
    if (current == nullptr || !current->Orthographic()) {
        return false;
    }
    DoUpdateParalaxPosition();
    return true;
}

void ParalaxSprite::DoUpdateParalaxPosition() {
    const engine::Camera* camera = engine::Camera::Main();
    if (camera == nullptr) {
        return;
    }
    const engine::Vector3 p = camera->WorldToViewportPoint(_posAtReset);
    posviewAtOrigin = p;
    fScreen = (p.x + 1.f) * 0.5f;
    const float scaleX = GetTransform().LocalScale().x;
    minScreenX = -Size * scaleX;
    maxScreenX = 1.f + Size * scaleX;
    if (fScreen < minScreenX || fScreen > maxScreenX) {
        return;
    }
    // With orthographic size 5 and speedReducerX 1, fScreen 0.5 shifts x by 2.5 and fScreen 1 by
    // nothing.
    const float x = _posAtReset.x + (1.f - fScreen) * camera->OrthographicSize() * speedReducerX;
    posParalax.x = x;
    SetPosition({x, posParalax.y, posParalax.z});
}
