#pragma once
// The parameter store of an animator: named bool, integer, float and trigger values, declared with
// their defaults when the animator is built. Game code writes them (a movement state, a screen to
// show, a one-shot "punch"); the renderer's animation reads them. The `Animator` component owns one;
// it is usable on its own.
//
// Using a name that was not declared, or a declared name with the wrong kind, is a content mistake
// (the name comes from authored data): it is logged as a warning once per name and the call is
// ignored (a read then gives false / 0).

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

const char* ToString(AnimatorParameterType type);

class AnimatorParameters {
public:
    // Declaring a name twice is a programmer error: std::invalid_argument
    // ("Animator parameter already declared: " + name).
    void AddFloat(std::string_view name, float defaultValue = 0.f);
    void AddInteger(std::string_view name, int defaultValue = 0);
    void AddBool(std::string_view name, bool defaultValue = false);
    // A trigger starts reset; it is set by SetTrigger and stays set until it is consumed or reset.
    void AddTrigger(std::string_view name);

    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    // The kind of a declared name; false when the name is not declared.
    bool TypeOf(std::string_view name, AnimatorParameterType& type) const;
    int Count() const { return static_cast<int>(_parameters.size()); }

    void SetFloat(std::string_view name, float value);
    void SetInteger(std::string_view name, int value);
    void SetBool(std::string_view name, bool value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);

    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    bool GetBool(std::string_view name) const;
    // Whether the trigger is set, without consuming it.
    bool IsTriggerSet(std::string_view name) const;
    // Reads and resets the trigger in one step: true once per SetTrigger. For the animation that
    // reacts to it.
    bool ConsumeTrigger(std::string_view name);

    // Every parameter back to its declared default; triggers reset.
    void Rebind();

private:
    struct Parameter {
        std::string name;
        AnimatorParameterType type;
        // Float parameters use the float; the others the integer (bools and triggers as 0/1).
        float floatValue;
        int intValue;
        float floatDefault;
        int intDefault;
    };

    void Declare(std::string_view name, AnimatorParameterType type, float f, int i);
    const Parameter* Find(std::string_view name) const;
    // Index of the parameter when it exists with that kind; otherwise warns (once per name) and
    // gives -1.
    int Use(std::string_view name, AnimatorParameterType type) const;
    Parameter* UseMutable(std::string_view name, AnimatorParameterType type) {
        const int i = Use(name, type);
        return i < 0 ? nullptr : &_parameters[static_cast<size_t>(i)];
    }
    const Parameter* UseConst(std::string_view name, AnimatorParameterType type) const {
        const int i = Use(name, type);
        return i < 0 ? nullptr : &_parameters[static_cast<size_t>(i)];
    }

    // Few parameters per animator: a linear search over a small vector beats a map and lets every
    // lookup by a string_view run without allocating.
    std::vector<Parameter> _parameters;
    // Names already warned about, so that a mistake in a per-frame call is logged only once.
    mutable std::vector<std::string> _warned;
};

} // namespace engine
