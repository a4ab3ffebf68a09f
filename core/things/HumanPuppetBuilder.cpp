/*
 * Builds a complete human figure from a definition: a tree of bones, each with a collider, a rigid
 * body and a visible primitive, topped by a root that holds the animator, the puppet and the
 * skeletal poser. One loop over the skeleton creates the bones and collects their transforms and
 * bodies by bone index, and later bones, the puppet and the poser all use those lists. Bodies
 * start kinematic, and the joints between them matter once the puppet's ragdoll is enabled. The
 * definition is loaded once and shared by the templates made from it.
 */
#include "core/things/HumanPuppetBuilder.h"

#include "core/ContentPath.h"
#include "core/things/HumanPuppet.h"

#include "engine/anim/Animator.h"
#include "engine/anim/SkeletalAnimator.h"
#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderers.h"

#include <map>

using engine::GameObject;
using engine::Vector3;

namespace {

// The limbs' bend before their joint holds them, in degrees (about the bone's x axis, then y and z).
constexpr float kSwingX = 70.f;
constexpr float kSwingY = 40.f;
constexpr float kSwingZ = 40.f;

// The collider sits on the bone itself, so size, centre and radius are in the bone's own space.
void AddLimbShape(GameObject& bone, const HumanoidLimb& limb) {
    switch (limb.shape) {
    case HumanoidLimbShape::Box: {
        auto& c = bone.AddComponent<engine::BoxCollider>();
        c.SetSize(limb.size);
        c.SetCenter(limb.center);
        break;
    }
    case HumanoidLimbShape::Capsule: {
        auto& c = bone.AddComponent<engine::CapsuleCollider>();
        c.SetRadius(limb.radius);
        c.SetHeight(limb.height);
        c.SetCenter(limb.center);
        break;
    }
    case HumanoidLimbShape::Sphere: {
        auto& c = bone.AddComponent<engine::SphereCollider>();
        c.SetRadius(limb.radius);
        c.SetCenter(limb.center);
        break;
    }
    }
}

// The mesh goes on a child object because its scale would otherwise stretch the bone's collider
// and child bones as well.
engine::MeshRenderer& AddLimbLook(engine::Scene& scene, GameObject& bone, const HumanoidLimb& limb,
                                  const std::shared_ptr<engine::Material>& material) {
    engine::PrimitiveType type = engine::PrimitiveType::Capsule;
    Vector3 scale(1.f);
    switch (limb.shape) {
    case HumanoidLimbShape::Box:
        type = engine::PrimitiveType::Cube;
        scale = limb.size;
        break;
    // A radius of 0.1 and a height of 1.2 give the scale (0.2, 0.6, 0.2).
    case HumanoidLimbShape::Capsule:
        // The shared capsule is 1 across and 2 high.
        scale = {limb.radius * 2.f, limb.height * 0.5f, limb.radius * 2.f};
        break;
    case HumanoidLimbShape::Sphere:
        type = engine::PrimitiveType::Sphere;
        scale = Vector3(limb.radius * 2.f);
        break;
    }
    GameObject& look = engine::CreatePrimitive(scene, type, bone.Name() + "_Look", material);
    look.GetTransform().SetParent(&bone.GetTransform(), false);
    look.GetTransform().SetLocalPosition(limb.center);
    look.GetTransform().SetLocalScale(scale);
    return *look.GetComponent<engine::MeshRenderer>();
}

} // namespace

// The returned function shares ownership of the definition, which therefore lives as long as the
// template does. figure must not be null: each build dereferences it.
engine::Template HumanPuppetTemplate(std::shared_ptr<const HumanoidDefinition> figure) {
    return [figure](engine::Scene& scene, engine::Transform* parent) -> GameObject& {
        GameObject& root = scene.CreateGameObject("HumanPuppet", parent);
        // Stays inactive until everything is wired, so that no half-built figure is active;
        // HumanPuppet::Awake, for one, walks the limb list that is filled further down.
        root.SetActive(false);
        const engine::SkeletalAnimationSet& set = *figure->animation;
        const engine::Skeleton& skeleton = set.skeleton;

        auto& animator = root.AddComponent<engine::Animator>();
        // Several states may use one parameter, so each name is added just once. States entered in
        // another way need none.
        for (const engine::AnimatorStateDefinition& state : set.states) {
            if (state.entry == engine::AnimatorStateEntry::Bool &&
                !animator.Parameters().Has(state.parameter)) {
                animator.Parameters().AddBool(state.parameter);
            } else if (state.entry == engine::AnimatorStateEntry::Trigger &&
                       !animator.Parameters().Has(state.parameter)) {
                animator.Parameters().AddTrigger(state.parameter);
            }
        }

        // One material per outfit piece, shared by the limbs wearing it and created anew in each
        // build.
        std::map<std::string, std::shared_ptr<engine::Material>> materials;
        for (const auto& [piece, colour] : figure->outfit) {
            materials[piece] = engine::Material::Create("Puppet_" + piece, colour);
        }

        auto& puppet = root.AddComponent<HumanPuppet>();
        puppet.animator = &animator;
        // Entry i of both lists belongs to bone i of the skeleton, so every round of the loop must
        // push exactly one of each.
        std::vector<engine::Transform*> bones;
        std::vector<engine::Rigidbody*> bodies;
        for (int i = 0; i < skeleton.BoneCount(); ++i) {
            const size_t b = static_cast<size_t>(i);
            const int parentBone = skeleton.parents[b];
            // The skeleton must list parents before children: a bone 3 with parent 1 reads
            // bones[1], pushed two rounds earlier. A negative parent hangs the bone on the root.
            engine::Transform* boneParent =
                parentBone < 0 ? &root.GetTransform() : bones[static_cast<size_t>(parentBone)];
            GameObject& bone = scene.CreateGameObject(skeleton.names[b], boneParent);
            bone.GetTransform().SetLocalPosition(skeleton.restPositions[b]);
            bone.GetTransform().SetLocalRotation(skeleton.restRotations[b]);
            // The limbs run parallel to the skeleton, so the definition needs one for each bone.
            const HumanoidLimb& limb = figure->limbs[b];
            AddLimbShape(bone, limb);
            // Bodies are added parents first, so that a ragdoll's step writes a parent's pose before
            // its children's.
            auto& body = bone.AddComponent<engine::Rigidbody>();
            body.SetMass(limb.mass);
            // Starts under the animation's control; EnableRagdoll frees the body later.
            body.SetIsKinematic(true);
            body.SetDrag(0.05f);
            body.SetAngularDrag(0.6f);
            // A bone without a parent gets no joint, which leaves it free to fall and carry the
            // rest of the ragdoll along.
            if (parentBone >= 0) {
                auto& joint = bone.AddComponent<engine::ConfigurableJoint>();
                joint.SetConnectedBody(bodies[static_cast<size_t>(parentBone)]);
                joint.SetAnchor(Vector3(0.f));
                // The rest position is this bone's origin seen from its parent, so both anchors
                // name the same point and the locked joint is not strained in the rest pose.
                joint.SetConnectedAnchor(skeleton.restPositions[b]);
                joint.SetXMotion(engine::ConfigurableJointMotion::Locked);
                joint.SetYMotion(engine::ConfigurableJointMotion::Locked);
                joint.SetZMotion(engine::ConfigurableJointMotion::Locked);
                joint.SetAngularXMotion(engine::ConfigurableJointMotion::Limited);
                joint.SetAngularYMotion(engine::ConfigurableJointMotion::Limited);
                joint.SetAngularZMotion(engine::ConfigurableJointMotion::Limited);
                // The x axis takes separate lower and upper limits, here -70 and 70 degrees, while
                // y and z take one limit each.
                joint.SetAngularXLimits(-kSwingX, kSwingX);
                joint.SetAngularYLimit(kSwingY);
                joint.SetAngularZLimit(kSwingZ);
            }
            puppet.meshRenderers.push_back(&AddLimbLook(scene, bone, limb, materials[limb.outfit]));
            bones.push_back(&bone.GetTransform());
            bodies.push_back(&body);
        }
        // The same bodies serve the puppet's general body list and its ragdoll, since every limb
        // takes part in both.
        puppet.rigidbodies = bodies;
        puppet.ragdollRigibodies = bodies;

        auto& poser = root.AddComponent<engine::SkeletalAnimator>();
        poser.animationSet = figure->animation;
        poser.animator = &animator;
        poser.bones = bones;
        poser.motionRoot = &root.GetTransform();
        // Comes after the set, animator, bones and root are assigned, because binding works on
        // those fields.
        poser.Bind();
        root.SetActive(true);
        return root;
    };
}

// The file is read on the first call and the outcome kept for the rest of the run. That includes
// failure: the error is logged once and every later call returns null too, so callers must check
// before building a template.
std::shared_ptr<const HumanoidDefinition> LoadedHumanoidDefinition() {
    static std::shared_ptr<const HumanoidDefinition> loaded = [] {
        auto figure = std::make_shared<HumanoidDefinition>();
        std::string error;
        if (!ReadHumanoidDefinition(ContentPath("humanoid.json"), *figure, error)) {
            engine::Log::Error("[HumanPuppet] " + error);
            return std::shared_ptr<const HumanoidDefinition>();
        }
        return std::shared_ptr<const HumanoidDefinition>(std::move(figure));
    }();
    return loaded;
}
