#pragma once
// Skeletal animation as data: a skeleton (bones with parents and rest poses, parents first), clips
// of keyframed local rotations per bone (Euler degrees added to the rest rotation, sampled with
// Catmull-Rom splines, wrapping when the clip loops) with an offset of the root bone, and the states
// of a small state machine that an Animator's parameters switch between (see SkeletalAnimator).

#include "engine/base/Math.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Skeleton {
    std::vector<std::string> names;
    std::vector<int> parents;           // -1 for the root; a parent always comes before its children
    std::vector<Vector3> restPositions; // local, in the parent's space (the root's in the figure's)
    std::vector<Quaternion> restRotations;

    int BoneCount() const { return static_cast<int>(names.size()); }
    // -1 when there is no bone of that name.
    int IndexOf(std::string_view name) const;
};

struct BoneKey {
    float time = 0.f;
    Vector3 euler{0.f}; // degrees, added to the rest rotation
};

struct BoneTrack {
    int bone = -1;
    std::vector<BoneKey> keys; // times strictly increasing, within [0, length]
};

struct RootKey {
    float time = 0.f;
    Vector3 offset{0.f}; // added to the root bone's rest position
};

class SkeletalClip {
public:
    std::string name;
    float length = 1.f; // seconds
    bool loop = true;
    // Metres per second along the figure's forward axis, applied when the animator's root motion is
    // on.
    float rootSpeed = 0.f;
    std::vector<BoneTrack> tracks;
    std::vector<RootKey> root;

    // The clip's time for a state's elapsed time: wrapped when looping, held at the end otherwise.
    float ClipTime(float elapsed) const;
    // Rotation offset of a track, and the root offset, at clip time t.
    Vector3 SampleTrack(const BoneTrack& track, float t) const;
    Vector3 SampleRoot(float t) const;
};

// How a state is entered.
enum class AnimatorStateEntry {
    Default, // where the machine rests; entered when no other state holds
    Bool,    // while its bool parameter is true
    Trigger, // when its trigger fires; plays its clip once, then goes to `next`
};

struct AnimatorStateDefinition {
    std::string name;
    int clip = -1; // index in the set's clips
    AnimatorStateEntry entry = AnimatorStateEntry::Default;
    std::string parameter;
    // A trigger state's state after its clip ended; -1: it holds its last frame (until a trigger
    // or a bool takes the machine elsewhere).
    int next = -1;
    float fadeSecs = 0.2f; // blend from the previous pose when entered
};

struct SkeletalAnimationSet {
    Skeleton skeleton;
    std::vector<SkeletalClip> clips;
    std::vector<AnimatorStateDefinition> states;
    int defaultState = 0;

    int StateIndex(std::string_view name) const;
    int ClipIndex(std::string_view name) const;
};

} // namespace engine
