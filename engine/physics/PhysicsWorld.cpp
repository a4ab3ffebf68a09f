/*
 * Passes the public physics calls on to the one PhysicsEngine. PhysicsWorld and the static Physics
 * functions are two doors to the same state, so gravity or the trigger setting changed through one
 * is seen through the other. The PhysicsWorld object holds no data of its own. RaycastHit's
 * helpers work from the collider stored in the hit.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/object/GameObject.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsEngine_internal.h"

namespace engine {

using detail::PhysicsEngine;

PhysicsWorld& PhysicsWorld::Instance() {
    static PhysicsWorld world;
    return world;
}

void PhysicsWorld::Step(float dt) {
    PhysicsEngine::Get().Step(dt);
}
void PhysicsWorld::SyncTransforms() {
    PhysicsEngine::Get().SyncAll();
}

Vector3 PhysicsWorld::Gravity() const {
    return PhysicsEngine::Get().gravity;
}
void PhysicsWorld::SetGravity(const Vector3& gravity) {
    PhysicsEngine::Get().SetGravity(gravity);
}
bool PhysicsWorld::QueriesHitTriggers() const {
    return PhysicsEngine::Get().queriesHitTriggers;
}
void PhysicsWorld::SetQueriesHitTriggers(bool hit) {
    PhysicsEngine::Get().queriesHitTriggers = hit;
}

bool PhysicsWorld::JointChainsMove() const {
    return PhysicsEngine::Get().jointChainsMove;
}
void PhysicsWorld::SetJointChainsMove(bool move) {
    PhysicsEngine::Get().jointChainsMove = move;
}

void PhysicsWorld::SetRecordRays(bool record) {
    PhysicsEngine::Get().SetRecordRays(record);
}
bool PhysicsWorld::RecordRays() const {
    return PhysicsEngine::Get().RecordRays();
}
void PhysicsWorld::CollectDebugLines(std::vector<DebugLine>& out) {
    PhysicsEngine::Get().CollectDebugLines(out);
}

// Flushes first, so that colliders still waiting to enter or leave are counted as they will stand
// at the next step. This means a const call can change the engine's world.
int PhysicsWorld::ColliderCount() const {
    PhysicsEngine::Get().Flush();
    return PhysicsEngine::Get().ColliderCount();
}

int PhysicsWorld::BodyCount() const {
    PhysicsEngine::Get().Flush();
    return PhysicsEngine::Get().BodyCount();
}

// Unlike the two counts above, this one does not flush first, so it reports the joints as the
// engine holds them now.
int PhysicsWorld::ConnectedJointCount() const {
    return PhysicsEngine::Get().ConnectedJointCount();
}
int64_t PhysicsWorld::StepCount() const {
    return PhysicsEngine::Get().StepCount();
}

// Restores settings only: colliders, bodies and the step count stay as they are. Gravity and ray
// recording go through their setters, the two plain flags are written directly.
void PhysicsWorld::ResetSettings() {
    PhysicsEngine& e = PhysicsEngine::Get();
    e.SetGravity({0.f, -9.81f, 0.f});
    e.queriesHitTriggers = true;
    e.jointChainsMove = true;
    e.SetRecordRays(false);
}

// --- Physics ---

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      RaycastHit& hit, QueryTriggerInteraction triggers) {
    return PhysicsEngine::Get().Raycast(origin, direction, maxDistance, layerMask, &hit, triggers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    // A null hit asks only whether something was struck.
    return PhysicsEngine::Get().Raycast(origin, direction, maxDistance, layerMask, nullptr, triggers);
}

int Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                        std::vector<RaycastHit>& hits, QueryTriggerInteraction triggers) {
    return PhysicsEngine::Get().RaycastAll(origin, direction, maxDistance, layerMask, hits, triggers);
}

int Physics::OverlapSphere(const Vector3& center, float radius, int layerMask,
                           std::vector<Collider*>& results, QueryTriggerInteraction triggers) {
    return PhysicsEngine::Get().OverlapSphere(center, radius, layerMask, &results, triggers);
}

bool Physics::CheckSphere(const Vector3& center, float radius, int layerMask,
                          QueryTriggerInteraction triggers) {
    // With no list to fill, only the count matters, and one overlap is enough for true.
    return PhysicsEngine::Get().OverlapSphere(center, radius, layerMask, nullptr, triggers) > 0;
}

Vector3 Physics::Gravity() {
    return PhysicsEngine::Get().gravity;
}
void Physics::SetGravity(const Vector3& gravity) {
    PhysicsEngine::Get().SetGravity(gravity);
}
bool Physics::QueriesHitTriggers() {
    return PhysicsEngine::Get().queriesHitTriggers;
}
void Physics::SetQueriesHitTriggers(bool hit) {
    PhysicsEngine::Get().queriesHitTriggers = hit;
}
void Physics::SyncTransforms() {
    PhysicsEngine::Get().SyncAll();
}

// --- RaycastHit ---

Rigidbody* RaycastHit::GetRigidbody() const {
    return collider != nullptr ? collider->AttachedRigidbody() : nullptr;
}
GameObject& RaycastHit::GetGameObject() const {
    // Needs a hit that holds a collider; GetRigidbody is the one helper here that accepts an empty
    // hit.
    return collider->GetGameObject();
}

// Prefers the body's transform: for a wheel collider on a child of a car with the rigidbody, this
// gives the car's transform, while GetGameObject gives the wheel's object.
Transform& RaycastHit::GetTransform() const {
    Rigidbody* body = GetRigidbody();
    return body != nullptr ? body->GetTransform() : collider->GetTransform();
}

} // namespace engine
