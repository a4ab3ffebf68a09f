#pragma once
// One row of the effect catalogue (CoreData::allSFXInfos, entry i for EffectType value i): the
// template of the effect, its pool size and, once start-up has made it, its pool.

#include "core/data/BaseTypeStdOrCustom.h"
#include "engine/object/Scene.h"

#include <span>
#include <string>

class CoreGameManager;
class Pool;

class SpecialEffectInfos {
public:
    TypeOfVFX TypeVFX;
    int nbPooled = 1; // pool size; 0 makes no pool
    // Builds one effect (an object with a SpecialEffect); empty when the row has none. The scene
    // builder sets it from templateName.
    engine::Template effect;
    std::string templateName; // authored name of the effect template
    Pool* pool = nullptr;     // made by Init

    // "Core_" + the effect type's name ("Core_GetCoin").
    std::string Name() const { return "Core_" + EnumName(TypeVFX.valStandard); }
    // "[iVFX] Core_GetCoin(x3)".
    std::string ToString() const { return "[iVFX] " + Name() + "(x" + std::to_string(nbPooled) + ")"; }

    // Start-up: with a pooled count and a template, makes the pool "Pool_" + Name() (elements
    // updated every frame) under the effect manager's pool root.
    void Init(CoreGameManager* game);

    // Every row of the running game's catalogue, in array order.
    static std::span<SpecialEffectInfos> GetAllSpecialEffects();
};
