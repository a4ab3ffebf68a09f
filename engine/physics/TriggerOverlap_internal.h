#pragma once
// The narrow phase of trigger pairs that have a closed form. A trigger needs to know only whether
// two shapes overlap. Bullet clips two boxes into up to four contact points at every step, and
// finds a capsule (a racer) inside a box or at a sphere by GJK's iterations; both cost many times
// the direct answer (the pieces of a broken wall lying in a perfect zone, and the racers inside
// the zones and the water, were the larger part of the narrow phase). These pairs keep a single
// point whose distance is the shapes' separation, so that touching starts at overlap and lasts
// within Bullet's contact distance, as for other pairs.
//
// The separations follow Bullet's shapes: a box is its whole box against another box (as Bullet's
// box test takes it), and its core rounded by its margin against a capsule (as GJK takes it); a
// capsule is its segment rounded by its radius.

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <LinearMath/btTransform.h>

namespace engine::detail {

// The largest separation of two boxes (centre and axes in `a` and `b`, half extents `ha` and
// `hb`) along the separating-axis test's axes: above zero they are apart (by at least that
// much), at or below zero they overlap (by about that much).
btScalar BoxSeparation(const btTransform& a, const btVector3& ha, const btTransform& b, const btVector3& hb);

// The distance from the segment `from` + t `along` (t in [0, 1]) to the box of half extents `half`
// about the origin, with the box's axes.
btScalar SegmentBoxDistance(const btVector3& from, const btVector3& along, const btVector3& half);

// The overlap-only algorithm for a trigger pair of these shapes (box and box, capsule and box,
// capsule and sphere), or nullptr for any other pair.
btCollisionAlgorithm* NewTriggerOverlap(btCollisionDispatcher& dispatcher, btPersistentManifold* shared,
                                        const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b);

} // namespace engine::detail
