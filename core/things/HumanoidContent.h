#pragma once
// The human puppet's figure as authored in content/humanoid.json: the skeleton (bones, parents
// first, with rest positions and rotations), the limb each bone carries (its collider shape and
// size, its mass, the outfit colour it wears), the outfit's colours, the clips of keyframed
// rotations and hip offsets, and the animator states the catalogue's parameters switch between
// (content/animations.json names them). A file is read whole or refused with one message naming
// the file, the place and the problem.

#include "engine/anim/SkeletalClip.h"
#include "engine/base/Color.h"
#include "engine/base/Math.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

enum class HumanoidLimbShape { Box, Capsule, Sphere };

struct HumanoidLimb {
    HumanoidLimbShape shape = HumanoidLimbShape::Capsule;
    engine::Vector3 size{0.f}; // boxes
    float radius = 0.f;        // capsules (along the bone's y) and spheres
    float height = 0.f;        // capsules, caps included
    engine::Vector3 center{0.f};
    float mass = 1.f;
    std::string outfit;
};

struct HumanoidDefinition {
    std::shared_ptr<engine::SkeletalAnimationSet> animation;
    std::vector<HumanoidLimb> limbs; // one per bone
    std::map<std::string, engine::Color> outfit;
};

// Reads ContentPath(relativePath). False with the message in `error` when the file is refused.
bool ReadHumanoidDefinition(const std::string& path, HumanoidDefinition& out, std::string& error);
