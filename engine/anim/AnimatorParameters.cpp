/*
 * Keeps an animator's named values in one vector and checks each typed read or write against the
 * declared kind. The Add methods go through Declare, which refuses a duplicate name; the typed
 * setters and getters go through Use, which turns a name into an index or a single logged warning.
 * A setter that gets no parameter does nothing, and a getter falls back to zero or false. Names
 * must therefore be declared before game code uses them.
 */
#include "engine/anim/AnimatorParameters.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

const char* ToString(AnimatorParameterType type) {
    switch (type) {
    case AnimatorParameterType::Float:
        return "float";
    case AnimatorParameterType::Int:
        return "integer";
    case AnimatorParameterType::Bool:
        return "bool";
    case AnimatorParameterType::Trigger:
        return "trigger";
    }
    return "?";
}

// Stores f and i twice, as the current value and as the default that Rebind restores. The
// duplicate check comes first, because Find stops at the first match and a second entry with the
// same name could not be reached.
void AnimatorParameters::Declare(std::string_view name, AnimatorParameterType type, float f, int i) {
    if (Find(name) != nullptr) {
        throw std::invalid_argument("Animator parameter already declared: " + std::string(name));
    }
    _parameters.push_back(Parameter{std::string(name), type, f, i, f, i});
}

void AnimatorParameters::AddFloat(std::string_view name, float defaultValue) {
    Declare(name, AnimatorParameterType::Float, defaultValue, 0);
}
void AnimatorParameters::AddInteger(std::string_view name, int defaultValue) {
    Declare(name, AnimatorParameterType::Int, 0.f, defaultValue);
}
void AnimatorParameters::AddBool(std::string_view name, bool defaultValue) {
    Declare(name, AnimatorParameterType::Bool, 0.f, defaultValue ? 1 : 0);
}
void AnimatorParameters::AddTrigger(std::string_view name) {
    Declare(name, AnimatorParameterType::Trigger, 0.f, 0);
}

const AnimatorParameters::Parameter* AnimatorParameters::Find(std::string_view name) const {
    for (const Parameter& p : _parameters) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

bool AnimatorParameters::TypeOf(std::string_view name, AnimatorParameterType& type) const {
    const Parameter* p = Find(name);
    if (p != nullptr) {
        type = p->type;
    }
    return p != nullptr;
}

// Pointer arithmetic turns the entry into its index, which the mutable and const wrappers use to
// reach the element again.
int AnimatorParameters::Use(std::string_view name, AnimatorParameterType type) const {
    const Parameter* p = Find(name);
    if (p != nullptr && p->type == type) {
        return static_cast<int>(p - _parameters.data());
    }
    // _warned holds names alone, so a name misused first as a float and later as a bool is logged
    // once. It is mutable because the const getters also land here.
    if (std::find(_warned.begin(), _warned.end(), name) == _warned.end()) {
        _warned.emplace_back(name);
        if (p == nullptr) {
            Log::Warning("[Animator] parameter \"" + std::string(name) + "\" does not exist; ignored");
        } else {
            Log::Warning("[Animator] parameter \"" + std::string(name) + "\" is declared as " +
                         ToString(p->type) + ", not as " + ToString(type) + "; ignored");
        }
    }
    return -1;
}

void AnimatorParameters::SetFloat(std::string_view name, float value) {
    if (Parameter* p = UseMutable(name, AnimatorParameterType::Float)) {
        p->floatValue = value;
    }
}
void AnimatorParameters::SetInteger(std::string_view name, int value) {
    if (Parameter* p = UseMutable(name, AnimatorParameterType::Int)) {
        p->intValue = value;
    }
}
void AnimatorParameters::SetBool(std::string_view name, bool value) {
    if (Parameter* p = UseMutable(name, AnimatorParameterType::Bool)) {
        p->intValue = value ? 1 : 0;
    }
}
void AnimatorParameters::SetTrigger(std::string_view name) {
    if (Parameter* p = UseMutable(name, AnimatorParameterType::Trigger)) {
        p->intValue = 1;
    }
}
void AnimatorParameters::ResetTrigger(std::string_view name) {
    if (Parameter* p = UseMutable(name, AnimatorParameterType::Trigger)) {
        p->intValue = 0;
    }
}

float AnimatorParameters::GetFloat(std::string_view name) const {
    const Parameter* p = UseConst(name, AnimatorParameterType::Float);
    return p != nullptr ? p->floatValue : 0.f;
}
int AnimatorParameters::GetInteger(std::string_view name) const {
    const Parameter* p = UseConst(name, AnimatorParameterType::Int);
    return p != nullptr ? p->intValue : 0;
}
bool AnimatorParameters::GetBool(std::string_view name) const {
    const Parameter* p = UseConst(name, AnimatorParameterType::Bool);
    return p != nullptr && p->intValue != 0;
}
bool AnimatorParameters::IsTriggerSet(std::string_view name) const {
    const Parameter* p = UseConst(name, AnimatorParameterType::Trigger);
    return p != nullptr && p->intValue != 0;
}
// Two SetTrigger calls before one read still give a single true, since the trigger is a 0/1 flag
// and not a count.
bool AnimatorParameters::ConsumeTrigger(std::string_view name) {
    Parameter* p = UseMutable(name, AnimatorParameterType::Trigger);
    if (p == nullptr || p->intValue == 0) {
        return false;
    }
    p->intValue = 0;
    return true;
}

// Copies both default fields whatever the kind, which also clears triggers, as their default is 0.
// Names already warned about stay in _warned.
void AnimatorParameters::Rebind() {
    for (Parameter& p : _parameters) {
        p.floatValue = p.floatDefault;
        p.intValue = p.intDefault;
    }
}

} // namespace engine
