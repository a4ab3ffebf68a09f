#pragma once
// Tweens of a transform's scale, position and rotation. Each is linked to the transform's object
// (it ends silently once the object is destroyed, so it never writes to a freed transform) and has
// the transform as its target (KillTarget / CompleteTarget).

#include "engine/object/Transform.h"
#include "engine/tween/TweenManager.h"

namespace engine::tween {

Tween Scale(Transform& transform, const Vector3& end, float duration);
Tween Scale(Transform& transform, float uniformEnd, float duration);
// World position.
Tween Move(Transform& transform, const Vector3& end, float duration);
Tween LocalMove(Transform& transform, const Vector3& end, float duration);
Tween Rotate(Transform& transform, const Quaternion& end, float duration);
Tween LocalRotate(Transform& transform, const Quaternion& end, float duration);

// The tweens acting on that transform, through TweenManager::Instance().
inline int Kill(const Transform& transform, bool complete = false) {
    return TweenManager::Instance().KillTarget(&transform, complete);
}
inline int Complete(const Transform& transform, bool withCallbacks = true) {
    return TweenManager::Instance().CompleteTarget(&transform, withCallbacks);
}

} // namespace engine::tween
