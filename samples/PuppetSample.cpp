// The human puppet: a figure built from content/humanoid.json dances the catalogue's dances one
// after another (drawn at random); a click knocks it over into a ragdoll on its joints, pushed
// away from the camera, and three seconds later it gets up where it fell and dances again.
#include "samples/SampleRegistry.h"
#include "samples/SampleScene.h"

#include "core/data/CoreData.h"
#include "core/things/HumanPuppet.h"
#include "core/things/HumanPuppetBuilder.h"

#include "engine/anim/Animator.h"
#include "engine/anim/SkeletalAnimator.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/ui/UiElements.h"

#include <cstdio>
#include <cstring>

using engine::GameObject;
using engine::Vector3;

namespace {

constexpr float kSecondsDown = 3.f;
constexpr float kPush = 7.f;

// Switches between dancing and lying down on _down: Knock starts the fall, Update counts its time
// and calls GetUp. The pointers are used unchecked, so the setup must fill them before the first
// update.
class PuppetDemo : public engine::Component {
public:
    HumanPuppet* puppet = nullptr;
    engine::SkeletalAnimator* poser = nullptr;
    engine::Camera* camera = nullptr;
    engine::Text* status = nullptr;

    void Knock(const Vector3& direction) {
        // A knock while the figure is down does nothing, so repeated clicks neither push it again
        // nor lengthen the three seconds.
        if (_down) {
            return;
        }
        // The ragdoll has to be on before the push, which acts on it.
        puppet->EnableRagdoll();
        puppet->addForceToRagdoll(direction, kPush);
        _down = true;
        _downFor = 0.f;
    }

    void Update() override {
        if (_down) {
            _downFor += engine::Time::DeltaTime();
            if (_downFor >= kSecondsDown) {
                GetUp();
            }
        } else {
            // Between dances the machine rests in its default state: start the next one.
            if (std::strcmp(poser->CurrentStateName(), "Idle") == 0 && poser->StateTime() > 0.4f) {
                puppet->PlayAnimationRandomDance();
            }
            if (PointerPressedInWorld()) {
                const engine::Ray ray = camera->ScreenPointToRay(
                    Vector3(engine::Input::MousePosition().x, engine::Input::MousePosition().y, 0.f));
                // The ray gives only the horizontal heading; the fixed upward part of 0.35
                // replaces its own slope, so a camera looking down does not press the figure into
                // the floor. Normalising leaves the strength to kPush.
                Knock(glm::normalize(Vector3(ray.direction.x, 0.35f, ray.direction.z)));
            }
        }
        char text[96];
        // Tested afresh, because the branch above may just have changed it; 1.2 s into a fall the
        // text shows 1.8 s.
        if (_down) {
            std::snprintf(text, sizeof(text), "ragdoll: up again in %.1f s", kSecondsDown - _downFor);
        } else {
            std::snprintf(text, sizeof(text), "%s - click to knock it over", poser->CurrentStateName());
        }
        status->text = text;
    }

private:
    // The figure stands up where its hips lie: its root moves under them, the hips keep their pose.
    void GetUp() {
        engine::Transform& root = puppet->GetTransform();
        engine::Transform& hips = *poser->bones.front();
        // Moving the root carries the hips along, so their world pose is read first and written
        // back after. Hips at (1.2, 0.2, 0.8) put the root at (1.2, 0, 0.8), level with the floor.
        const Vector3 at = hips.Position();
        const engine::Quaternion turn = hips.Rotation();
        root.SetPosition({at.x, 0.f, at.z});
        hips.SetPositionAndRotation(at, turn);
        puppet->DisableRagdoll(true);
        _down = false;
    }

    bool _down = false;
    float _downFor = 0.f;
};

} // namespace

RACE_SAMPLE(Puppet, "puppet", "A dancing puppet that a click drops into a ragdoll") {
    SampleView view;
    view.cameraPosition = {0.f, 1.7f, -4.6f};
    view.lookAt = {0.f, 0.9f, 0.f};
    SampleFrame frame = BuildSampleFrame(scene, sample, view);
    engine::PhysicsWorld::InstallInRuntime();
    AddSampleCatalogue(scene);

    GameObject& ground = engine::CreatePrimitive(scene, engine::PrimitiveType::Plane, "Ground",
                                                 engine::Material::Create("Floor", {0.5f, 0.45f, 0.6f, 1.f}));
    auto& floorCollider = ground.AddComponent<engine::BoxCollider>();
    floorCollider.SetSize({10.f, 1.f, 10.f});
    // A centre half the box's height below zero puts its top at y = 0, the height GetUp gives the
    // root.
    floorCollider.SetCenter({0.f, -0.5f, 0.f});
    GameObject& spot = engine::CreatePrimitive(scene, engine::PrimitiveType::Cylinder, "Spot",
                                               engine::Material::Create("Spot", {0.95f, 0.8f, 0.3f, 1.f}));
    spot.GetTransform().SetLocalScale({2.2f, 0.02f, 2.2f});

    const auto figure = LoadedHumanoidDefinition();
    // Without a figure the floor and the message stay, and no demo is added that would need one.
    if (figure == nullptr) {
        frame.status->text = "content/humanoid.json was refused (see the log)";
        return;
    }
    GameObject& body = engine::Instantiate(HumanPuppetTemplate(figure), scene);
    body.GetTransform().SetRotation(engine::math::Euler(0.f, 180.f, 0.f)); // facing the camera
    auto& demo = scene.CreateGameObject("PuppetDemo").AddComponent<PuppetDemo>();
    demo.puppet = body.GetComponent<HumanPuppet>();
    demo.poser = body.GetComponent<engine::SkeletalAnimator>();
    demo.camera = frame.camera;
    demo.status = frame.status;
    demo.puppet->Init();
    demo.puppet->PlayAnimationRandomDance();

    engine::Button& knock =
        SampleButton(scene, "KnockButton", *frame.canvas, {0.5f, 0.f}, {0.f, 60.f}, {420.f, 160.f}, "KNOCK");
    // The captured reference is to the component in the scene, not to a local object, so it stays
    // good after this function returns, for as long as the component exists. The fixed direction
    // points away from the camera and slightly to the right.
    knock.onClick.Subscribe([&demo] { demo.Knock(glm::normalize(Vector3(0.3f, 0.35f, 1.f))); });
}
