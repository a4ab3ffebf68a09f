#pragma once
// Hands out effects: any code asks for an effect of a type at a pose and gets a ready element of
// that type's pool (the catalogue row CoreData::GetSFXInfos(type) made it at start-up), which then
// plays and returns to its pool by itself. No effect is ever created during play: a type without a
// pool, or whose pool is exhausted, gives nullptr after an error, and callers must accept that.
//
// Times: pass -1 for both to let an effect end by itself (or use its own defaults), or seconds of
// game time before the particles stop and before the effect goes back to its pool.

#include "core/data/DataEnums.h"

#include "engine/base/Color.h"
#include "engine/base/Math.h"
#include "engine/object/Component.h"

#include <string>

class CoreGameManager;
class SpecialEffect;
class SpecialEffectInfos;
class TypeOfVFX;
namespace engine {
class Transform;
} // namespace engine

class SpecialEffectManager : public engine::Component {
public:
    ~SpecialEffectManager() override;

    static SpecialEffectManager* Instance() { return _instance; }

    // Editor-set: the object under which every effect pool is made.
    engine::Transform* objAllFXPools = nullptr;
    // The last effect handed out.
    SpecialEffect* effect = nullptr;

    // Start-up stage 2, after the catalogue: keeps the game and registers as Instance() (a second
    // manager is logged and takes over).
    void Init(CoreGameManager* game_);

    SpecialEffect* MakeNewEffect(EffectType type, const engine::Vector3& position,
                                 const engine::Quaternion& rotation, bool isPlaySound, float timeToStop,
                                 float timeToDestroy);
    SpecialEffect* MakeNewEffect(const TypeOfVFX& type, const engine::Vector3& position,
                                 const engine::Quaternion& rotation, bool isPlaySound, float timeToStop,
                                 float timeToDestroy);
    SpecialEffect* MakeNewEffect(SpecialEffectInfos& row, const engine::Vector3& position,
                                 const engine::Quaternion& rotation, bool isPlaySound, float timeToStop,
                                 float timeToDestroy);

    // A flying text's short form: at `position` (jittered within 0.1 when asked), 0.5 above it,
    // not a billboard, not following, with sound, stopping after 1.3 s and back in its pool after
    // 1.4 s.
    SpecialEffect* MakeNewEffectAndSetup(EffectType type, const engine::Vector3& position,
                                         const engine::Quaternion& rotation, const std::string& text,
                                         const engine::Color& color, bool randomizePosition);
    // Makes the effect; a FlyingText3D effect obtained is set up with the text, follow, colour,
    // offset and billboard (other types do not use them).
    SpecialEffect* MakeNewEffectAndSetup(EffectType type, const engine::Vector3& position,
                                         const engine::Quaternion& rotation, const std::string& text,
                                         const engine::Color& color, const engine::Vector3& offset,
                                         bool billboard, bool follow, bool isPlaySound, float timeToStop,
                                         float timeToDestroy);

    void OnDestroy() override;

private:
    // A point inside the unit sphere from the game's generator (the origin without a game).
    engine::Vector3 RandomInsideUnitSphere() const;

    static inline SpecialEffectManager* _instance = nullptr;
    CoreGameManager* _game = nullptr;
};
