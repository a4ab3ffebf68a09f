/*
 * Turns a request for an effect into a running element of a pool. The overloads narrow step by
 * step: an effect type is looked up in the catalogue to get its row, a TypeOfVFX brings its
 * standard row along, and the row overload takes an inactive element from the row's pool and
 * starts it. The set-up pair goes through the type overload and then adds the text of a flying 3D
 * text. Init registers the manager as the shared instance, and both OnDestroy and the destructor
 * take it off again.
 */
#include "core/things/SpecialEffectManager.h"

#include "core/CoreGameManager.h"
#include "core/data/CoreData.h"
#include "core/things/EffectText3D.h"
#include "core/things/Pool.h"
#include "core/things/SpecialEffect.h"

#include "engine/base/Log.h"

namespace {

constexpr float kTextJitter = 0.1f;
constexpr float kTextRise = 0.5f;
// The particles stop 0.1 s before the element goes back to its pool, so keep this below
// kTextReturnSecs.
constexpr float kTextStopSecs = 1.3f;
constexpr float kTextReturnSecs = 1.4f;

} // namespace

SpecialEffectManager::~SpecialEffectManager() {
    // Init lets a later manager take over the instance, so an older one that dies afterwards must
    // not clear the newcomer's registration.
    if (_instance == this) {
        _instance = nullptr;
    }
}

void SpecialEffectManager::OnDestroy() {
    // Same guard as in the destructor; whichever of the two runs first clears the pointer, and the
    // other then finds nothing to do.
    if (_instance == this) {
        _instance = nullptr;
    }
}

void SpecialEffectManager::Init(CoreGameManager* game_) {
    if (_instance != nullptr && _instance != this) {
        engine::Log::Warning("[SpecialEffectManager] Instance Singleton not null...");
    }
    _game = game_;
    _instance = this;
}

SpecialEffect* SpecialEffectManager::MakeNewEffect(EffectType type, const engine::Vector3& position,
                                                   const engine::Quaternion& rotation, bool isPlaySound,
                                                   float timeToStop, float timeToDestroy) {
    // Before Init, _game is still null, so the shared game stands in. The catalogue is chosen the
    // same way: the game's own first, then the shared one.
    CoreGameManager* game = _game != nullptr ? _game : CoreGameManager::Instance();
    CoreData* catalogue =
        game != nullptr && game->CoreData != nullptr ? game->CoreData : CoreData::Instance();
    SpecialEffectInfos* row = catalogue != nullptr ? catalogue->GetSFXInfos(type) : nullptr;
    if (row == nullptr) {
        engine::Log::Error("[SpecialEffectManager] MakeNewEffect " + EnumName(type) + ": no catalogue row");
        return nullptr;
    }
    return MakeNewEffect(*row, position, rotation, isPlaySound, timeToStop, timeToDestroy);
}

SpecialEffect* SpecialEffectManager::MakeNewEffect(const TypeOfVFX& type, const engine::Vector3& position,
                                                   const engine::Quaternion& rotation, bool isPlaySound,
                                                   float timeToStop, float timeToDestroy) {
    return MakeNewEffect(type.valStandard, position, rotation, isPlaySound, timeToStop, timeToDestroy);
}

SpecialEffect* SpecialEffectManager::MakeNewEffect(SpecialEffectInfos& row, const engine::Vector3& position,
                                                   const engine::Quaternion& rotation, bool isPlaySound,
                                                   float timeToStop, float timeToDestroy) {
    if (row.pool == nullptr) {
        engine::Log::Error("[SpecialEffectManager] MakeNewEffect iVFX: " + row.ToString() + " no pool!");
        return nullptr;
    }
    BaseThing* element = row.pool->NextInactiveElement();
    if (element == nullptr) {
        engine::Log::Error("[SpecialEffectManager] MakeNewEffect iVFX: " + row.ToString() +
                           " not enough pooled objects!");
        return nullptr;
    }
    // Every element of an effect pool is built by an effect template.
    effect = static_cast<SpecialEffect*>(element);
    effect->Init(position, rotation, isPlaySound, timeToStop, timeToDestroy);
    // The member keeps the last success only: a failed request returns earlier and leaves the
    // previous effect in it, so callers should test the returned pointer and not the member.
    return effect;
}

SpecialEffect* SpecialEffectManager::MakeNewEffectAndSetup(EffectType type, const engine::Vector3& position,
                                                           const engine::Quaternion& rotation,
                                                           const std::string& text,
                                                           const engine::Color& color,
                                                           bool randomizePosition) {
    // The random point is at most 1 long, so scaling gives the reach: a point 0.8 from the centre
    // shifts the text by 0.08.
    const engine::Vector3 jitter =
        randomizePosition ? RandomInsideUnitSphere() * kTextJitter : engine::Vector3(0.f);
    // The three flags are, in order, billboard, follow and sound.
    return MakeNewEffectAndSetup(type, position + jitter, rotation, text, color,
                                 engine::math::Up() * kTextRise, false, false, true, kTextStopSecs,
                                 kTextReturnSecs);
}

SpecialEffect* SpecialEffectManager::MakeNewEffectAndSetup(
    EffectType type, const engine::Vector3& position, const engine::Quaternion& rotation,
    const std::string& text, const engine::Color& color, const engine::Vector3& offset, bool billboard,
    bool follow, bool isPlaySound, float timeToStop, float timeToDestroy) {
    SpecialEffect* made = MakeNewEffect(type, position, rotation, isPlaySound, timeToStop, timeToDestroy);
    if (type == EffectType::FlyingText3D && made != nullptr) {
        // The row's pool decides which class comes out, so the type alone does not prove that this
        // is a 3D text. On a mismatch the effect has already been started and is still returned,
        // only without its text.
        if (auto* text3D = dynamic_cast<EffectText3D*>(made)) {
            text3D->SetupFly(text, follow, color, offset, billboard);
        } else {
            engine::Log::Error("[SpecialEffectManager] MakeNewEffectAndSetup FlyingText3D but " +
                               made->ToString() + " is no 3D text");
        }
    }
    return made;
}

engine::Vector3 SpecialEffectManager::RandomInsideUnitSphere() const {
    CoreGameManager* game = _game != nullptr ? _game : CoreGameManager::Instance();
    if (game == nullptr) {
        return engine::Vector3(0.f);
    }
    // Rejection from the cube: uniform in the ball, and only the shared generator is drawn from.
    for (;;) {
        // A draw such as (0.9, 0.9, 0) has squared length 1.62 and is thrown away, while (0.5,
        // 0.5, 0.5) has 0.75 and is kept. About half of the draws pass, so one call advances the
        // generator by a varying number of steps.
        const engine::Vector3 p = game->RandomRange(engine::Vector3(-1.f), engine::Vector3(1.f));
        if (glm::dot(p, p) <= 1.f) {
            return p;
        }
    }
}
