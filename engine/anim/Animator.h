#pragma once
// The animator component: the parameters game code drives (AnimatorParameters), the playback speed,
// whether root motion applies, and the name of the override set (the form-specific set of clips
// that replaces the defaults) for the renderer to read. Parameters are declared by whoever builds
// the object; Rebind returns them to their defaults.

#include "engine/anim/AnimatorParameters.h"
#include "engine/object/Component.h"

#include <string>
#include <string_view>

namespace engine {

class Animator : public Component {
public:
    AnimatorParameters& Parameters() { return _parameters; }
    const AnimatorParameters& Parameters() const { return _parameters; }

    void SetFloat(std::string_view name, float value) { _parameters.SetFloat(name, value); }
    void SetInteger(std::string_view name, int value) { _parameters.SetInteger(name, value); }
    void SetBool(std::string_view name, bool value) { _parameters.SetBool(name, value); }
    void SetTrigger(std::string_view name) { _parameters.SetTrigger(name); }
    void ResetTrigger(std::string_view name) { _parameters.ResetTrigger(name); }
    float GetFloat(std::string_view name) const { return _parameters.GetFloat(name); }
    int GetInteger(std::string_view name) const { return _parameters.GetInteger(name); }
    bool GetBool(std::string_view name) const { return _parameters.GetBool(name); }
    bool IsTriggerSet(std::string_view name) const { return _parameters.IsTriggerSet(name); }

    // Every parameter back to its default. The override set, speed and root motion stay.
    void Rebind() { _parameters.Rebind(); }

    // Playback speed factor (1 = as authored).
    float Speed() const { return _speed; }
    void SetSpeed(float speed) { _speed = speed; }
    bool ApplyRootMotion() const { return _applyRootMotion; }
    void SetApplyRootMotion(bool apply) { _applyRootMotion = apply; }

    // Empty: the default clips.
    const std::string& OverrideSet() const { return _overrideSet; }
    void SetOverrideSet(std::string name) { _overrideSet = std::move(name); }

private:
    AnimatorParameters _parameters;
    float _speed = 1.f;
    bool _applyRootMotion = false;
    std::string _overrideSet;
};

} // namespace engine
