/*
 * Turns the parsed figure file into a skeleton, limbs, clips and animator states, replacing names
 * with indices along the way. The stages run in a fixed order, because each looks names up in what
 * came before: bones need the outfit's colours, clips need the bones, states need the clips, and
 * the default state needs the states. One Check is passed through all the readers; once it has
 * failed, the later stages are skipped and its message becomes the caller's error. Everything
 * gathers in a local definition that reaches the caller only after the last check.
 */
#include "core/things/HumanoidContent.h"

#include "core/ContentJson.h"

#include <cmath>
#include <type_traits>

using content::Check;
using content::Json;
using content::ObjectReader;

namespace {

// Needs exactly three numbers. Components are written as they are read, so a bad third one leaves
// the first two already changed in out; callers drop the target on failure.
bool ReadVector(Check& check, const Json& v, const std::string& place, engine::Vector3& out) {
    if (!v.is_array() || v.size() != 3) {
        return check.Fail(place, "must be [x, y, z]");
    }
    for (size_t i = 0; i < 3; ++i) {
        float c = 0.f;
        if (!content::ReadValue(check, v[i], place + "[" + std::to_string(i) + "]", c)) {
            return false;
        }
        out[static_cast<int>(i)] = c;
    }
    return true;
}

// Alpha is not optional: three numbers are refused. The channels gather in a local array, so out
// changes only when all four are within 0 to 1, both ends included.
bool ReadColor(Check& check, const Json& v, const std::string& place, engine::Color& out) {
    if (!v.is_array() || v.size() != 4) {
        return check.Fail(place, "must be [red, green, blue, alpha], each from 0 to 1");
    }
    float c[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        if (!content::ReadValue(check, v[i], place + "[" + std::to_string(i) + "]", c[i]) || c[i] < 0.f ||
            c[i] > 1.f) {
            return check.Fail(place + "[" + std::to_string(i) + "]", "must be a number from 0 to 1");
        }
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

// Zero is refused as well as negatives. The result of Fail is false, so callers can return or test
// this directly.
bool Positive(Check& check, const std::string& place, float v) {
    return v > 0.f ? true : check.Fail(place, "must be greater than 0");
}

// The shape decides which measures are read: size for a box, radius for a sphere, radius and
// height for a capsule. Measures of the other shapes keep their defaults. The outfit name is not
// set here; the bone loop fills it in.
bool ReadLimb(Check& check, const Json& v, const std::string& place, HumanoidLimb& limb) {
    ObjectReader r(check, v, place, {"shape", "size", "radius", "height", "center", "mass", "note"});
    std::string shape;
    r.Required("shape", shape);
    r.Required("mass", limb.mass);
    if (check.Failed()) {
        return false;
    }
    // The result is not tested here: a bad center stays recorded in check, and the failure tests
    // further down refuse the limb.
    if (const Json* c = r.Field("center", false)) {
        ReadVector(check, *c, place + ".center", limb.center);
    }
    if (!Positive(check, place + ".mass", limb.mass)) {
        return false;
    }
    if (shape == "box") {
        limb.shape = HumanoidLimbShape::Box;
        const Json* s = r.Field("size", true);
        if (s == nullptr || !ReadVector(check, *s, place + ".size", limb.size)) {
            return false;
        }
        if (limb.size.x <= 0.f || limb.size.y <= 0.f || limb.size.z <= 0.f) {
            return check.Fail(place + ".size", "every side must be greater than 0");
        }
    } else if (shape == "capsule" || shape == "sphere") {
        limb.shape = shape == "capsule" ? HumanoidLimbShape::Capsule : HumanoidLimbShape::Sphere;
        r.Required("radius", limb.radius);
        if (check.Failed() || !Positive(check, place + ".radius", limb.radius)) {
            return false;
        }
        if (limb.shape == HumanoidLimbShape::Capsule) {
            r.Required("height", limb.height);
            if (check.Failed()) {
                return false;
            }
            // Height includes both caps, each one radius tall. With radius 0.1, a height of 0.2 is
            // accepted and leaves no straight part, while 0.15 is refused.
            if (limb.height < 2.f * limb.radius) {
                return check.Fail(place + ".height", "must be at least twice the radius (the caps)");
            }
        }
    } else {
        return check.Fail(place + ".shape", "must be one of box, capsule, sphere");
    }
    return !check.Failed();
}

// Shared by bone tracks and the root's offsets, which differ only in the value's field name and
// the member it lands in. The clip's length must already be read, since key times are measured
// against it. Keys accepted before a bad one remain in out, so a false result means the whole clip
// is to be dropped.
template <class Key>
bool ReadKeys(Check& check, const Json* keys, const std::string& place, float length, const char* valueField,
              std::vector<Key>& out) {
    if (keys == nullptr) {
        return false;
    }
    if (keys->empty()) {
        return check.Fail(place, "needs at least one key");
    }
    for (size_t i = 0; i < keys->size(); ++i) {
        const std::string at = place + "[" + std::to_string(i) + "]";
        ObjectReader r(check, (*keys)[i], at, {"time", valueField});
        Key key;
        r.Required("time", key.time);
        const Json* value = r.Field(valueField, true);
        if (check.Failed() || value == nullptr) {
            return false;
        }
        engine::Vector3 v(0.f);
        if (!ReadVector(check, *value, at + "." + valueField, v)) {
            return false;
        }
        // Decided at compile time: the branch not taken is not instantiated, so each key type
        // needs only its own member, euler or offset.
        if constexpr (std::is_same_v<Key, engine::BoneKey>) {
            key.euler = v;
        } else {
            key.offset = v;
        }
        // Both ends are allowed: in a clip of length 1, keys at 0 and at 1 pass and one at 1.2 is
        // refused.
        if (key.time < 0.f || key.time > length) {
            return check.Fail(at + ".time", "must be within the clip (0 to its length)");
        }
        // Times must strictly increase, so 0, 0.5, 0.5 fails at the third key. The comparison is
        // with the last key in out, which is why callers pass an empty list.
        if (!out.empty() && key.time <= out.back().time) {
            return check.Fail(at + ".time", "must come after the key before it");
        }
        out.push_back(key);
    }
    return true;
}

// The skeleton must be complete by now, as tracks store bone indices rather than names. Uniqueness
// of the clip's name is left to the caller, which holds the list of clips.
bool ReadClip(Check& check, const Json& v, const std::string& place, const engine::Skeleton& skeleton,
              engine::SkeletalClip& clip) {
    ObjectReader r(check, v, place, {"name", "length", "loop", "rootSpeed", "tracks", "root", "note"});
    r.Required("name", clip.name);
    r.Required("length", clip.length);
    r.Required("loop", clip.loop);
    r.Optional("rootSpeed", clip.rootSpeed);
    // Checked before any track, because every key time is tested against this length.
    if (check.Failed() || !Positive(check, place + ".length", clip.length)) {
        return false;
    }
    const Json* tracks = r.RequiredArray("tracks");
    if (tracks == nullptr) {
        return false;
    }
    for (size_t i = 0; i < tracks->size(); ++i) {
        const std::string at = place + ".tracks[" + std::to_string(i) + "]";
        ObjectReader t(check, (*tracks)[i], at, {"bone", "keys"});
        std::string bone;
        t.Required("bone", bone);
        if (check.Failed()) {
            return false;
        }
        engine::BoneTrack track;
        track.bone = skeleton.IndexOf(bone);
        if (track.bone < 0) {
            return check.Fail(at + ".bone", "no bone is named '" + bone + "'");
        }
        if (!ReadKeys(check, t.RequiredArray("keys"), at + ".keys", clip.length, "rotation", track.keys)) {
            return false;
        }
        clip.tracks.push_back(std::move(track));
    }
    // Hip offsets may be left out, and clip.root then stays empty.
    if (const Json* root = r.Array("root", false)) {
        if (!ReadKeys(check, root, place + ".root", clip.length, "offset", clip.root)) {
            return false;
        }
    }
    return !check.Failed();
}

// Clips must be loaded first, since the clip's name becomes an index here. The next state is
// handed back as a name, because it may be listed later and have no index yet.
bool ReadState(Check& check, const Json& v, const std::string& place, engine::SkeletalAnimationSet& set,
               engine::AnimatorStateDefinition& state, std::string& next) {
    ObjectReader r(check, v, place, {"name", "clip", "entry", "parameter", "next", "fade", "note"});
    std::string clip, entry;
    r.Required("name", state.name);
    r.Required("clip", clip);
    r.Required("entry", entry);
    r.Optional("next", next);
    r.Optional("fade", state.fadeSecs);
    if (check.Failed()) {
        return false;
    }
    state.clip = set.ClipIndex(clip);
    if (state.clip < 0) {
        return check.Fail(place + ".clip", "no clip is named '" + clip + "'");
    }
    if (entry == "default") {
        state.entry = engine::AnimatorStateEntry::Default;
    } else if (entry == "bool" || entry == "trigger") {
        state.entry =
            entry == "bool" ? engine::AnimatorStateEntry::Bool : engine::AnimatorStateEntry::Trigger;
        // Only bool and trigger entries need a parameter; a default state is accepted without one.
        r.Required("parameter", state.parameter);
        if (check.Failed()) {
            return false;
        }
        if (state.parameter.empty()) {
            return check.Fail(place + ".parameter", "must name the animator parameter");
        }
    } else {
        return check.Fail(place + ".entry", "must be one of default, bool, trigger");
    }
    // Tested after entry is known, since the rule depends on it: a default or bool state with a
    // next is refused.
    if (!next.empty() && state.entry != engine::AnimatorStateEntry::Trigger) {
        return check.Fail(place + ".next", "only a trigger state goes on to a next state");
    }
    if (state.fadeSecs < 0.f) {
        return check.Fail(place + ".fade", "must be 0 or more");
    }
    return true;
}

} // namespace

// On refusal out is left untouched and error holds the message; on success error is not written.
bool ReadHumanoidDefinition(const std::string& path, HumanoidDefinition& out, std::string& error) {
    Check check(path);
    Json doc;
    if (!content::ParseFile(check, path, doc)) {
        error = check.Error();
        return false;
    }
    HumanoidDefinition def;
    def.animation = std::make_shared<engine::SkeletalAnimationSet>();
    // Refers to the set owned by the shared pointer, so filling it here fills def.animation.
    engine::SkeletalAnimationSet& set = *def.animation;
    ObjectReader r(check, doc, "", {"note", "outfit", "bones", "clips", "states", "defaultState"});
    if (const Json* outfit = r.Object("outfit", true)) {
        for (const auto& [name, colour] : outfit->items()) {
            engine::Color c;
            if (!ReadColor(check, colour, "outfit." + name, c)) {
                break;
            }
            def.outfit[name] = c;
        }
    }
    // After an earlier failure the array is not even asked for; clips and states are guarded the
    // same way.
    if (const Json* bones = check.Failed() ? nullptr : r.RequiredArray("bones")) {
        if (bones->empty()) {
            check.Fail("bones", "needs at least one bone");
        }
        for (size_t i = 0; i < bones->size() && !check.Failed(); ++i) {
            const std::string at = "bones[" + std::to_string(i) + "]";
            ObjectReader b(check, (*bones)[i], at,
                           {"name", "parent", "position", "rotation", "limb", "color", "note"});
            std::string name, parent, outfit;
            engine::Vector3 position(0.f), rotation(0.f);
            b.Required("name", name);
            b.Required("parent", parent);
            b.Required("color", outfit);
            const Json* p = b.Field("position", true);
            if (check.Failed() || p == nullptr || !ReadVector(check, *p, at + ".position", position)) {
                break;
            }
            if (const Json* q = b.Field("rotation", false);
                q != nullptr && !ReadVector(check, *q, at + ".rotation", rotation)) {
                break;
            }
            // This bone is not in the skeleton yet, so a match can only be an earlier one.
            // Refusing empty names also means that an empty parent can never be found below.
            if (name.empty() || set.skeleton.IndexOf(name) >= 0) {
                check.Fail(at + ".name", "must be a name no other bone has");
                break;
            }
            int parentIndex = -1;
            if (i == 0) {
                if (!parent.empty()) {
                    check.Fail(at + ".parent", "the first bone is the root: its parent is \"\"");
                    break;
                }
            } else {
                // Only earlier bones are in the skeleton, so a parent's index is always smaller
                // than its child's, which rules out cycles. For hips, spine, head, with head under
                // spine, head is bone 2 with parent 1. An empty parent finds nothing, so there is
                // exactly one root.
                parentIndex = set.skeleton.IndexOf(parent);
                if (parentIndex < 0) {
                    check.Fail(at + ".parent", "must name a bone listed before this one");
                    break;
                }
            }
            if (def.outfit.find(outfit) == def.outfit.end()) {
                check.Fail(at + ".color", "must name one of the outfit colours");
                break;
            }
            HumanoidLimb limb;
            const Json* l = b.Field("limb", true);
            if (l == nullptr || !ReadLimb(check, *l, at + ".limb", limb)) {
                break;
            }
            limb.outfit = outfit;
            // Nothing is appended until every check on the bone has passed. These four lists and
            // def.limbs grow together, so index i means the same bone in all of them.
            set.skeleton.names.push_back(name);
            set.skeleton.parents.push_back(parentIndex);
            set.skeleton.restPositions.push_back(position);
            set.skeleton.restRotations.push_back(engine::math::Euler(rotation));
            def.limbs.push_back(limb);
        }
    }
    if (const Json* clips = check.Failed() ? nullptr : r.RequiredArray("clips")) {
        for (size_t i = 0; i < clips->size() && !check.Failed(); ++i) {
            engine::SkeletalClip clip;
            const std::string at = "clips[" + std::to_string(i) + "]";
            if (!ReadClip(check, (*clips)[i], at, set.skeleton, clip)) {
                break;
            }
            // Looked up before the clip is added, so it cannot match itself.
            if (set.ClipIndex(clip.name) >= 0) {
                check.Fail(at + ".name", "two clips are named '" + clip.name + "'");
                break;
            }
            set.clips.push_back(std::move(clip));
        }
    }
    // Runs parallel to set.states: entry i is the name state i goes on to, or empty.
    std::vector<std::string> nexts;
    if (const Json* states = check.Failed() ? nullptr : r.RequiredArray("states")) {
        for (size_t i = 0; i < states->size() && !check.Failed(); ++i) {
            engine::AnimatorStateDefinition state;
            std::string next;
            const std::string at = "states[" + std::to_string(i) + "]";
            if (!ReadState(check, (*states)[i], at, set, state, next)) {
                break;
            }
            if (set.StateIndex(state.name) >= 0) {
                check.Fail(at + ".name", "two states are named '" + state.name + "'");
                break;
            }
            set.states.push_back(std::move(state));
            nexts.push_back(next);
        }
    }
    // A second pass, so that a state may go on to one listed after it, or to itself. With idle,
    // jump, land and jump's next being land, states[1].next becomes 2. States without a next keep
    // the definition's initial value.
    for (size_t i = 0; i < nexts.size() && !check.Failed(); ++i) {
        if (!nexts[i].empty()) {
            set.states[i].next = set.StateIndex(nexts[i]);
            if (set.states[i].next < 0) {
                check.Fail("states[" + std::to_string(i) + "].next", "no state is named '" + nexts[i] + "'");
            }
        }
    }
    if (!check.Failed()) {
        std::string defaultState;
        r.Required("defaultState", defaultState);
        set.defaultState = set.StateIndex(defaultState);
        // The index is tested for being negative before it is used on the list. An empty list of
        // states is refused here too, since no name can be found in it.
        if (!check.Failed() &&
            (set.defaultState < 0 || set.states[static_cast<size_t>(set.defaultState)].entry !=
                                         engine::AnimatorStateEntry::Default)) {
            check.Fail("defaultState", "must name a state whose entry is default");
        }
    }
    if (check.Failed()) {
        error = check.Error();
        return false;
    }
    // The only write to out, made once every stage has passed.
    out = std::move(def);
    return true;
}
