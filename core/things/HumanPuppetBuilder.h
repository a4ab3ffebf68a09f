#pragma once
// Builds a human puppet as an editor would author it, from the figure of content/humanoid.json: a
// root object carrying the HumanPuppet, its Animator (the parameters its states use, as the
// catalogue's human rows name them) and the SkeletalAnimator that poses the bones; under it one
// object per bone with the limb's collider, a kinematic rigid body (listed as a ragdoll limb) and
// a joint to its parent bone, and a child drawing the limb. The figure faces +z.

#include "core/things/HumanoidContent.h"

#include "engine/object/Scene.h"

#include <memory>

class HumanPuppet;

// The template of a puppet of that figure. Its object is built inactive, wired, then activated,
// so that the puppet is animated from its first frame.
engine::Template HumanPuppetTemplate(std::shared_ptr<const HumanoidDefinition> figure);

// The figure read from content/humanoid.json, read once per launch; nullptr (logged) when the file
// is refused.
std::shared_ptr<const HumanoidDefinition> LoadedHumanoidDefinition();
