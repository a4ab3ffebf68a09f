#pragma once
// The race game manager's small companions kept from the framework's game template: the camera
// manager of the race (the view itself is driven by the camera rig), a placeholder world and a
// placeholder pooled character. The racers are the two controllers.

#include "core/things/BaseCameraManager.h"
#include "core/things/BaseThing.h"

#include "engine/base/Math.h"
#include "engine/object/Component.h"

class CoreGameManager;
class InputManager;
namespace engine {
class CameraBrain;
class Transform;
} // namespace engine

namespace CustomGame {
class GameManager;
}

class MyCamera : public BaseCameraManager {
public:
    float SpeedLerpPosition = 0.05f;
    float SpeedSlerpRot = 2.f;
    engine::Transform* TsfmWanted = nullptr;
    // The rig's brain on the camera (optional): its blended field of view reaches the camera.
    engine::CameraBrain* brain = nullptr;

    using BaseCameraManager::Init;
    // The base initialisation, then Reset.
    void Init(CustomGame::GameManager* game);
    void Reset() override;
    // Moves nothing: the camera rig drives the view. Returns true.
    bool DoUpdate() override;
    // Copies the initial pose into the wanted pose and onto TsfmWanted (not called by the race).
    void DoUpdateGameCam();

private:
    engine::Vector3 _posInit{0.f};
    engine::Quaternion _rotInit{1.f, 0.f, 0.f, 0.f};
    engine::Vector3 _posCamWanted{0.f};
    engine::Quaternion _rotCamWanted{1.f, 0.f, 0.f, 0.f};
};

class World : public engine::Component {
public:
    void Init(CustomGame::GameManager* game, CoreGameManager* core) {
        _gameManager = game;
        _gameCore = core;
    }
    void DoUpdate() {}
    void Reset() {}

private:
    CustomGame::GameManager* _gameManager = nullptr;
    CoreGameManager* _gameCore = nullptr;
};

class Character : public BaseThing {
public:
    using BaseThing::Init;
    // Keeps the managers, then the base initialisation.
    void Init(CustomGame::GameManager* game);
    // The base reset, then its staged routines stopped.
    void Reset() override;

private:
    CustomGame::GameManager* _gameManager = nullptr;
    CoreGameManager* _gameCore = nullptr;
    ::InputManager* _inputManager = nullptr;
};
