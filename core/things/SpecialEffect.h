#pragma once
// A visual effect (particle bursts, decals, flashes, flying texts) as a pooled thing: the effect
// manager takes one from its type's pool and starts a use (Init with a pose and times); the effect
// plays its particles, its sound and its camera shake, then stops (the particles stop emitting)
// and returns to its pool, either after the given times or, for an auto-ending use, once its
// particles have died and its sound has ended.
//
// Per use: taken (active) -> Init(...) (IsAlive, playing) -> auto end, or timed StopFinal and timed
// DestroyFinal -> back in the pool (IsReadyToRestart). A use with neither auto end nor a return
// time stays out of the pool until code ends it or the pool is reset. Timed stops and returns are
// routines of the effect: a new use cancels them, and deactivating the object suspends them as
// pending requests that run when it is enabled again.

#include "core/things/BaseThing.h"
#include "core/things/ShakeSettings.h"
#include "core/things/SoundSettings.h"

#include "engine/base/Color.h"
#include "engine/base/Math.h"
#include "engine/object/ObjectHandle.h"
#include "engine/render/ParticleSystem.h"
#include "engine/routine/Routine.h"

#include <memory>
#include <string>
#include <vector>

class CoreGameManager;
namespace engine {
class DecalProjector;
class MeshRenderer;
class Texture;
class Transform;
} // namespace engine

class SpecialEffect : public BaseThing {
public:
    // --- Editor-set ---
    std::vector<engine::DecalProjector*> allProjectors;
    std::vector<engine::ParticleSystem*> particlesNow; // played and stopped together
    std::vector<engine::MeshRenderer*> allMeshRenderers;
    SoundSettings sound1;          // played when a use starts
    ShakeSettings shake;           // asked of the camera manager when a use starts
    bool isUI = false;             // lives on the interactive UI canvas
    bool isAutoDestroy = true;     // a use without times ends by itself
    float timeToStopSecs = -1.f;   // default stop delay; negative: none
    float timeToDestroySec = -1.f; // default return delay; negative: none

    // --- State of the current use ---
    float timeAlive = 0.f; // seconds since the use started
    bool IsAlive = true;   // playing, not yet returned
    bool isWantedDestroy = false;
    bool isWantedStop = false;

    bool IsReadyToRestart() const { return _isReadyToRestart; }
    bool UseAutoDestroy() const { return _useAutoDestroy; }
    float TimeStop() const { return _timeStop; }
    engine::Vector3 PosInitUse() const { return _posInit; }
    engine::Quaternion RotInitUse() const { return _rot; }
    engine::Transform* TsfmParentInit() const { return _tsfmParentInit; }

    // --- BaseThing ---
    std::string ToString() const override;
    // One-time, from the pool: remembers the parent the effect goes back under at each end.
    void Init() override;
    // Each frame, from the pool: false when the base says so or the effect has ended; otherwise
    // counts the time, follows its transform, and runs the auto-end test.
    bool DoUpdate() override;

    // --- A use ---
    // Starts a use at that pose. Negative times: the effect's defaults (or, for an auto-ending
    // effect with both negative, the end by itself).
    virtual void Init(const engine::Vector3& position, const engine::Quaternion& rotation, bool isPlaySound,
                      float timeToStop, float timeToDestroy);
    void Restart(const engine::Vector3& position, const engine::Quaternion& rotation, bool isPlaySound,
                 float timeToStop, float timeToDestroy) {
        Init(position, rotation, isPlaySound, timeToStop, timeToDestroy);
    }
    // Stops the particles after t seconds of game time (at once for t <= 0).
    virtual void AskStop(float timeToWaitSecs);
    // Stops every particle system: they stop emitting, live particles finish.
    virtual void StopFinal();
    // Returns the effect to its pool after t seconds of game time (at once for t <= 0).
    virtual void AskDestroy(float timeToWaitSecs);
    // Ends the use: back under its first parent, deactivated and handed back to its pool.
    virtual void DestroyFinal();

    void PlayParticles();
    // The one particle system when there is exactly one; otherwise logs and gives nullptr.
    engine::ParticleSystem* PartSystem() const;
    bool hasWorldParticle() const;
    void setProjectorSizeColor(float size, const engine::Color& color);
    void setProjectorTex(std::shared_ptr<engine::Texture> texture);
    void setMaterialColor(const std::string& shaderColorId, const engine::Color& color);
    // Re-parents the effect (world pose kept); unless keepPosRotScale, then at the parent's
    // origin, unrotated, at scale one.
    void AnchorToTsfm(engine::Transform& parent, bool keepPosRotScale);
    // Follows that transform's world position without re-parenting (nullptr: follows nothing).
    void FollowTsfmNoAnchor(engine::Transform* tsfm);
    // Places the live particles of PartSystem at the given points, emitting one per point first.
    // A list shorter than the live particles places as many as it has (logged).
    void SetParticlePosition(const std::vector<engine::Vector3>& positions);
    void SetParticleStartColor(const engine::Color& color);
    // The object alone, without the pool's bookkeeping.
    void Activate();
    void Deactivate();

    // Pending requests made while the object was inactive run now: the return, then the stop.
    void OnEnable() override;

protected:
    // The central game manager; nullptr without one.
    static CoreGameManager* Game();
    // "t" of the current use for the text curves: the time alive over the stop delay.
    float UseProgress() const;

    bool _useAutoDestroy = false;
    engine::Transform* _tsfmToFollow = nullptr;
    engine::ObjectHandle _followObject; // _tsfmToFollow's object: a destroyed one is no longer followed
    bool _isReadyToRestart = false;
    std::vector<engine::Particle> m_Particles; // work buffer of SetParticlePosition
    engine::ParticleSystem::MainModule* _mainModule = nullptr;
    float _timeStop = -1.f;
    engine::Vector3 _posInit{0.f};
    engine::Quaternion _rot{1.f, 0.f, 0.f, 0.f};
    engine::Transform* _tsfmParentInit = nullptr;

private:
    engine::Routine StopAfterRoutine(float seconds);
    engine::Routine DestroyAfterRoutine(float seconds);
    void CheckIfCanDestroy();
};
