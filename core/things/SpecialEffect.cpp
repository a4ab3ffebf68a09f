/*
 * Carries a pooled effect through one use after another. The posed Init clears what the last use
 * left, places the effect and starts particles, sound and shake. It then either leaves the end to
 * DoUpdate, which tests each frame whether something still plays, or schedules it through AskStop
 * and AskDestroy. Both ways meet in StopFinal and DestroyFinal, the latter marking the effect
 * ready for reuse. The flags isWantedStop and isWantedDestroy carry a request over a spell of
 * inactivity to OnEnable. The parameterless Init has to run first, since it records the parent
 * that DestroyFinal goes back to.
 */
#include "core/things/SpecialEffect.h"

#include "core/BaseGameManager.h"
#include "core/CoreGameManager.h"
#include "core/data/CoreData.h"
#include "core/things/BaseCameraManager.h"
#include "core/things/SoundManager.h"
#include "core/things/ThingsInternal.h"
#include "core/ui/CoreUIManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/render/DecalProjector.h"
#include "engine/render/Renderers.h"
#include "engine/ui/UiElements.h"

#include <algorithm>

namespace ti = things_internal;

namespace {

// Own name, then "/" and each parent's name up to the root.
std::string NamePath(const engine::GameObject& object) {
    // Leaf first: an object Spark under Pool under Root gives "Spark/Pool/Root".
    std::string path = object.Name();
    for (const engine::Transform* t = object.GetTransform().Parent(); t != nullptr; t = t->Parent()) {
        path += "/" + t->GetGameObject().Name();
    }
    return path;
}

} // namespace

CoreGameManager* SpecialEffect::Game() {
    return ti::Game();
}

std::string SpecialEffect::ToString() const {
    return "[GFX] name: " + Name() + " path: " + NamePath(GetGameObject()) +
           " IsReadyToRestart: " + ti::Bool(_isReadyToRestart) +
           " activeInHierarchy: " + ti::Bool(GetGameObject().ActiveInHierarchy());
}

void SpecialEffect::Init() {
    BaseThing::Init();
    _tsfmParentInit = GetTransform().Parent();
}

// --- A use ---------------------------------------------------------------------------------------

void SpecialEffect::Init(const engine::Vector3& position, const engine::Quaternion& rotation,
                         bool isPlaySound, float timeToStop, float timeToDestroy) {
    // The requests of the last use go with it.
    engine::StopAllRoutines(*this);
    // Cleared before the object is switched off and on below; OnEnable could otherwise act on a
    // leftover request and end the new use.
    isWantedStop = false;
    isWantedDestroy = false;
    _tsfmToFollow = nullptr;
    _followObject = {};

    CoreGameManager* game = Game();
    engine::Transform& self = GetTransform();
    if (isUI) {
        self.SetPosition(position);
        engine::Transform* canvas = nullptr;
        // canvasInteractive is preferred and rootAllUIEffects is the fallback; with neither, the
        // effect stays under its present parent.
        if (game != nullptr && game->UIManager != nullptr) {
            canvas = game->UIManager->canvasInteractive != nullptr
                         ? &game->UIManager->canvasInteractive->GetTransform()
                         : game->UIManager->rootAllUIEffects;
        }
        if (canvas != nullptr) {
            self.SetParent(canvas, true);
        }
    } else {
        engine::Transform* root =
            game != nullptr && game->CoreData != nullptr ? game->CoreData->rootSpecialEffects : nullptr;
        if (root != nullptr) {
            self.SetParent(root, true);
        }
        self.SetPosition(position);
    }
    self.SetRotation(rotation);
    _pos = position;

    // World-space particles of the last use would otherwise be drawn where they were.
    if (hasWorldParticle()) {
        GetGameObject().SetActive(false);
        GetGameObject().SetActive(true);
    }

    _isReadyToRestart = false;
    IsAlive = true;
    _posInit = position;
    _rot = rotation;
    PlayParticles();

    if (isPlaySound && game != nullptr && game->SoundManager != nullptr) {
        game->SoundManager->PlayFromTransformLocalNeutral(sound1, self);
    }
    if (BaseCameraManager* camera =
            game != nullptr && game->GameManagerSpecific != nullptr ? game->cam() : nullptr) {
        camera->StartShake(shake);
    }

    timeAlive = 0.f;
    _timeStop = -1.f;
    // A time given by the caller turns the auto end off even when isAutoDestroy is set: a stop
    // time of -1 with a return time of 2 takes the timed path, and the stop then comes from
    // timeToStopSecs.
    _useAutoDestroy = timeToStop < 0.f && isAutoDestroy && timeToDestroy < 0.f;
    if (_useAutoDestroy) {
        // _timeStop stays at -1 here, so UseProgress gives 1 for the whole auto-ending use.
        return;
    }

    float stopDelay = -1.f;
    if (timeToStop >= 0.f) {
        stopDelay = timeToStop;
    } else if (timeToStopSecs >= 0.f) {
        stopDelay = timeToStopSecs;
    } else {
        engine::Log::Error("[SpecialEffect] Init not auto destroy but no time to stop! " + ToString());
    }
    _timeStop = stopDelay;
    // With no stop time from either source the delay is still -1, which AskStop treats as at once.
    AskStop(stopDelay);

    // Both delays count from the start of the use: 2 to stop and 3 to return leave live particles
    // one second to finish. A return delay of 0 ends the use within this call.
    const float destroyDelay = timeToDestroy >= 0.f ? timeToDestroy : timeToDestroySec;
    if (destroyDelay >= 0.f) {
        AskDestroy(destroyDelay);
    }
}

// The auto-end test runs last, so the frame that ends the use still returns true; later calls
// return false until a new use sets IsAlive.
bool SpecialEffect::DoUpdate() {
    if (!BaseThing::DoUpdate() || !IsAlive) {
        return false;
    }
    timeAlive += engine::Time::DeltaTime();
    if (_tsfmToFollow != nullptr) {
        // The handle is asked before the pointer is used, because the target may have been
        // destroyed since the last frame. The effect then stays at its last position.
        if (_followObject.Get() != nullptr) {
            GetTransform().SetPosition(_tsfmToFollow->Position());
        } else {
            _tsfmToFollow = nullptr;
        }
    }
    CheckIfCanDestroy();
    return true;
}

// A voice that is not yet made or not playing does not hold the use open, so an effect with no
// live particles and no playing sound ends on its first update.
void SpecialEffect::CheckIfCanDestroy() {
    if (!_useAutoDestroy) {
        return;
    }
    if (sound1.IsInGame && !sound1.TypeSound.IsNone()) {
        const engine::AudioSource* voice = sound1.audio1.Get();
        if (voice != nullptr && voice->IsPlaying()) {
            return;
        }
    }
    for (const engine::ParticleSystem* ps : particlesNow) {
        if (ps != nullptr && ps->IsAlive(true)) {
            return;
        }
    }
    StopFinal();
    DestroyFinal();
}

void SpecialEffect::AskStop(float timeToWaitSecs) {
    if (timeToWaitSecs <= 0.f) {
        StopFinal();
        return;
    }
    // Set before the active test: an inactive object gets no routine, and OnEnable then stops the
    // particles at once, whatever the delay was.
    isWantedStop = true;
    if (GetGameObject().ActiveInHierarchy()) {
        engine::StartRoutine(*this, StopAfterRoutine(timeToWaitSecs));
    }
}

engine::Routine SpecialEffect::StopAfterRoutine(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    StopFinal();
}

void SpecialEffect::StopFinal() {
    for (engine::ParticleSystem* ps : particlesNow) {
        if (ps != nullptr) {
            ps->Stop(true, engine::ParticleStopBehavior::StopEmitting);
        }
    }
    isWantedStop = false;
}

void SpecialEffect::AskDestroy(float timeToWaitSecs) {
    if (!IsAlive) {
        return;
    }
    isWantedDestroy = true;
    if (!GetGameObject().ActiveInHierarchy()) {
        return; // runs when the object is enabled again
    }
    if (timeToWaitSecs > 0.f) {
        engine::StartRoutine(*this, DestroyAfterRoutine(timeToWaitSecs));
    } else {
        DestroyFinal();
    }
}

engine::Routine SpecialEffect::DestroyAfterRoutine(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    DestroyFinal();
}

void SpecialEffect::DestroyFinal() {
    // The timer, the auto end, OnEnable and direct calls can all lead here. The first ends the use
    // and the others do nothing, so the effect is handed back once.
    if (!IsAlive) {
        return;
    }
    isWantedDestroy = false;
    IsAlive = false;
    _isReadyToRestart = true;
    // Undoes the move under the canvas, the effects root or an anchor; without a remembered parent
    // the effect stays where it is.
    if (_tsfmParentInit != nullptr) {
        GetTransform().SetParent(_tsfmParentInit, true);
    }
    SetActive(false, false);
}

void SpecialEffect::OnEnable() {
    // The return deactivates the object again, yet the stop below still runs, so its flag does not
    // outlive the use.
    if (isWantedDestroy) {
        DestroyFinal();
    }
    if (isWantedStop) {
        StopFinal();
    }
}

// --- Parts ---------------------------------------------------------------------------------------

void SpecialEffect::PlayParticles() {
    IsAlive = true;
    for (engine::ParticleSystem* ps : particlesNow) {
        if (ps != nullptr) {
            ps->Play(true);
        }
    }
}

engine::ParticleSystem* SpecialEffect::PartSystem() const {
    // Two or more systems are refused just like none. A single entry that is null is returned
    // without a log, so callers must test the result.
    if (particlesNow.size() != 1) {
        engine::Log::Error("[SpecialEffect] PartSystem but no particles!");
        return nullptr;
    }
    return particlesNow.front();
}

bool SpecialEffect::hasWorldParticle() const {
    return std::any_of(particlesNow.begin(), particlesNow.end(), [](const engine::ParticleSystem* ps) {
        return ps != nullptr && ps->main.simulationSpace == engine::SimulationSpace::World;
    });
}

void SpecialEffect::setProjectorSizeColor(float size, const engine::Color& color) {
    for (engine::DecalProjector* projector : allProjectors) {
        if (projector == nullptr) {
            continue;
        }
        projector->orthographicSize = size;
        projector->GetMaterial().SetColor(engine::Material::kColor, color);
        // The projection depth grows with the size: size 2 puts the far plane at 6.
        projector->farClipPlane = 3.f * size;
    }
}

void SpecialEffect::setProjectorTex(std::shared_ptr<engine::Texture> texture) {
    for (engine::DecalProjector* projector : allProjectors) {
        if (projector != nullptr) {
            projector->GetMaterial().SetTexture(engine::DecalProjector::kShadowTex, texture);
        }
    }
}

void SpecialEffect::setMaterialColor(const std::string& shaderColorId, const engine::Color& color) {
    for (engine::MeshRenderer* renderer : allMeshRenderers) {
        if (renderer == nullptr) {
            continue;
        }
        // Several materials only bring a warning; the colour still goes to the one GetMaterial()
        // gives.
        if (renderer->SharedMaterials().size() > 1) {
            engine::Log::Warning("[SpecialEffect] WARNING setMaterialColor but mesh: " +
                                 NamePath(renderer->GetGameObject()) + " has multiple materials?");
        }
        renderer->GetMaterial().SetColor(shaderColorId, color);
    }
}

// Call it after the posed Init, which would move the effect back under the canvas or the effects
// root.
void SpecialEffect::AnchorToTsfm(engine::Transform& parent, bool keepPosRotScale) {
    engine::Transform& self = GetTransform();
    self.SetParent(&parent, true);
    if (!keepPosRotScale) {
        self.SetLocalPosition(engine::Vector3(0.f));
        self.SetLocalRotation(engine::Quaternion(1.f, 0.f, 0.f, 0.f));
        self.SetLocalScale(engine::Vector3(1.f));
    }
}

// Only the position is followed, from the next DoUpdate on. The posed Init clears the target, so
// set it after starting the use.
void SpecialEffect::FollowTsfmNoAnchor(engine::Transform* tsfm) {
    _tsfmToFollow = tsfm;
    _followObject = tsfm != nullptr ? tsfm->GetGameObject().Handle() : engine::ObjectHandle{};
}

void SpecialEffect::SetParticlePosition(const std::vector<engine::Vector3>& positions) {
    engine::ParticleSystem* ps = PartSystem();
    if (ps == nullptr) {
        return;
    }
    const size_t capacity = static_cast<size_t>(std::max(0, ps->main.maxParticles));
    // The buffer only grows, so repeated calls reuse it.
    if (m_Particles.size() < capacity) {
        m_Particles.resize(capacity);
    }
    ps->Emit(static_cast<int>(positions.size()));
    const int alive = ps->GetParticles(m_Particles.data(), static_cast<int>(m_Particles.size()));
    // Particles from before the call count too: 2 live ones plus 5 emitted for 5 positions make 7,
    // of which the first 5 read are placed and the shortfall is logged. With fewer live particles
    // than positions, the surplus positions are dropped without a log.
    const size_t placed = std::min(static_cast<size_t>(alive), positions.size());
    if (placed < static_cast<size_t>(alive)) {
        engine::Log::Error("[SpecialEffect] SetParticlePosition with " + std::to_string(positions.size()) +
                           " positions for " + std::to_string(alive) + " live particles: " + ToString());
    }
    for (size_t i = 0; i < placed; ++i) {
        m_Particles[i].position = positions[i];
    }
    // Writes back the full count read, including particles left where they were.
    ps->SetParticles(m_Particles.data(), alive);
}

void SpecialEffect::SetParticleStartColor(const engine::Color& color) {
    for (engine::ParticleSystem* ps : particlesNow) {
        if (ps != nullptr) {
            ps->main.startColor = color;
        }
    }
}

void SpecialEffect::Activate() {
    GetGameObject().SetActive(true);
}

void SpecialEffect::Deactivate() {
    // Under an inactive parent the object's own active flag is left as it is.
    if (GetGameObject().ActiveInHierarchy()) {
        GetGameObject().SetActive(false);
    }
}

// Not clamped: with a stop delay of 2, half a second alive gives 0.25, and 3 seconds, with the
// return still pending, gives 1.5. A separate AskStop call does not change the delay used here.
float SpecialEffect::UseProgress() const {
    // A use without a stop delay (auto-ending, or stopped at once) counts as ended.
    return _timeStop > 0.f ? timeAlive / _timeStop : 1.f;
}
