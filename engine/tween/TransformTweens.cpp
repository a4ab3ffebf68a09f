/*
 * Builds tweens whose getter and setter capture the transform's address, then has Bind attach the
 * target and the link. Nothing is read from the transform here: the manager calls the getter when
 * the tween starts, so a move made during the delay counts. The captured pointer is raw, so it
 * relies on the link, which the manager checks before it runs the accessors in an update.
 */
#include "engine/tween/TransformTweens.h"

#include "engine/object/GameObject.h"

namespace engine::tween {

namespace {
Tween Bind(Tween tween, Transform& transform) {
    return tween.SetTarget(&transform).SetLink(transform.GetGameObject());
}
} // namespace

Tween Scale(Transform& transform, const Vector3& end, float duration) {
    Transform* t = &transform;
    return Bind(TweenManager::Instance().ToVector3([t] { return t->LocalScale(); },
                                                   [t](const Vector3& v) { t->SetLocalScale(v); }, end,
                                                   duration),
                transform);
}

// One number for all three axes: uniformEnd 2 ends at (2, 2, 2), whatever the proportions at the
// start.
Tween Scale(Transform& transform, float uniformEnd, float duration) {
    return Scale(transform, Vector3(uniformEnd), duration);
}

Tween Move(Transform& transform, const Vector3& end, float duration) {
    Transform* t = &transform;
    return Bind(TweenManager::Instance().ToVector3([t] { return t->Position(); },
                                                   [t](const Vector3& v) { t->SetPosition(v); }, end,
                                                   duration),
                transform);
}

Tween LocalMove(Transform& transform, const Vector3& end, float duration) {
    Transform* t = &transform;
    return Bind(TweenManager::Instance().ToVector3([t] { return t->LocalPosition(); },
                                                   [t](const Vector3& v) { t->SetLocalPosition(v); }, end,
                                                   duration),
                transform);
}

// Goes through ToRotation, which blends with slerp, so the turn takes the shorter way round: an
// end 350 degrees ahead is reached by turning 10 degrees back.
Tween Rotate(Transform& transform, const Quaternion& end, float duration) {
    Transform* t = &transform;
    return Bind(TweenManager::Instance().ToRotation([t] { return t->Rotation(); },
                                                    [t](const Quaternion& q) { t->SetRotation(q); }, end,
                                                    duration),
                transform);
}

Tween LocalRotate(Transform& transform, const Quaternion& end, float duration) {
    Transform* t = &transform;
    return Bind(TweenManager::Instance().ToRotation([t] { return t->LocalRotation(); },
                                                    [t](const Quaternion& q) { t->SetLocalRotation(q); }, end,
                                                    duration),
                transform);
}

} // namespace engine::tween
