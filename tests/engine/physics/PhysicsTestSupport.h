#pragma once
// Physics tests: the engine fixture with the physics step installed, builders for colliders and
// bodies, and a component that writes down every contact notice it receives.

#include "EngineFixture.h"

#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace test {

// Every notice its object receives, with the physics step it came in.
class ContactJournal : public engine::Component {
public:
    struct Entry {
        std::string what; // "enter", "stay", "exit", "collision"
        std::string other;
        int64_t step;
        float x; // the object's x when the notice came
    };

    void OnTriggerEnter(engine::Collider& other) override { Note("enter", other.GetGameObject().Name()); }
    void OnTriggerStay(engine::Collider& other) override { Note("stay", other.GetGameObject().Name()); }
    void OnTriggerExit(engine::Collider& other) override { Note("exit", other.GetGameObject().Name()); }
    void OnCollisionEnter(const engine::Collision& collision) override {
        Note("collision", collision.GetGameObject().Name());
        collisions.push_back(collision);
    }

    int Count(const std::string& what) const {
        int n = 0;
        for (const Entry& e : entries) {
            n += e.what == what ? 1 : 0;
        }
        return n;
    }
    const Entry* First(const std::string& what) const {
        for (const Entry& e : entries) {
            if (e.what == what) {
                return &e;
            }
        }
        return nullptr;
    }

    std::vector<Entry> entries;
    std::vector<engine::Collision> collisions;

private:
    void Note(const char* what, const std::string& other) {
        entries.push_back(
            {what, other, engine::PhysicsWorld::Instance().StepCount(), GetTransform().Position().x});
    }
};

class PhysicsFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::LayerMask::ResetLayerNames();
        engine::PhysicsWorld::Instance().ResetSettings();
        engine::PhysicsWorld::InstallInRuntime();
    }
    void TearDown() override {
        engine::PhysicsWorld::UninstallFromRuntime();
        EngineFixture::TearDown();
        engine::PhysicsWorld::Instance().ResetSettings();
    }

    // A box object centred at `center` with edge lengths `size`.
    engine::GameObject& Box(const std::string& name, const engine::Vector3& center,
                            const engine::Vector3& size, const char* layer = "Default",
                            const std::string& tag = "Untagged", bool trigger = false,
                            engine::Transform* parent = nullptr) {
        engine::GameObject& o = scene->CreateGameObject(name, parent);
        o.GetTransform().SetPosition(center);
        o.SetLayer(engine::LayerMask::NameToLayer(layer));
        o.SetTag(tag);
        auto& box = o.AddComponent<engine::BoxCollider>();
        box.SetSize(size);
        box.SetIsTrigger(trigger);
        return o;
    }

    engine::Rigidbody& Body(engine::GameObject& o, bool kinematic, bool gravity = true, float mass = 1.f) {
        auto& rb = o.AddComponent<engine::Rigidbody>();
        rb.SetIsKinematic(kinematic);
        rb.SetUseGravity(gravity);
        rb.SetMass(mass);
        return rb;
    }

    // Physics steps of the fixed duration, run directly (for exact arithmetic on one step).
    void PhysicsSteps(int steps) {
        for (int i = 0; i < steps; ++i) {
            engine::PhysicsWorld::Instance().Step(engine::Time::FixedDeltaTime());
        }
    }
};

// Angle in degrees between a surface normal and world up.
inline float AngleFromUp(const engine::Vector3& normal) {
    return std::acos(std::clamp(normal.y / glm::length(normal), -1.f, 1.f)) * engine::math::kRad2Deg;
}

} // namespace test
