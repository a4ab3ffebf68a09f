#pragma once
// The narrow phase of a trigger pair of two boxes. A trigger needs to know only whether the boxes
// overlap; Bullet's box-against-box test clips faces into up to four contact points every step,
// which costs far more (the pieces of a broken wall lying in a perfect zone were the largest
// share of the racers' narrow phase). This one separates the boxes on the fifteen axes of the
// separating-axis test and keeps a single point whose distance is the boxes' separation, so that
// touching starts at overlap and lasts within Bullet's contact distance, as for other pairs.

#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <LinearMath/btTransform.h>

namespace engine::detail {

// The largest separation of two boxes (centre and axes in `a` and `b`, half extents `ha` and
// `hb`) along the separating-axis test's axes: above zero they are apart (by at least that
// much), at or below zero they overlap (by about that much).
btScalar BoxSeparation(const btTransform& a, const btVector3& ha, const btTransform& b, const btVector3& hb);

// Makes the overlap-only algorithm for two box shapes, at least one of them a trigger.
btCollisionAlgorithm* NewBoxTriggerOverlap(btCollisionDispatcher& dispatcher, btPersistentManifold* shared,
                                           const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b);

} // namespace engine::detail
