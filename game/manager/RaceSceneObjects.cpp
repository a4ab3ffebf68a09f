/*
 * The race's companions add little to the framework's base classes: each Init and Reset runs the
 * base version too, and the camera manager also records the camera's starting pose and, on each
 * DoUpdate, passes the blended field of view from the rig to the camera.
 */
#include "game/manager/RaceSceneObjects.h"

#include "game/manager/GameManager.h"

#include "core/CoreGameManager.h"

#include "engine/camera_rig/CameraRig.h"
#include "engine/object/GameObject.h"

void MyCamera::Init(CustomGame::GameManager* game) {
    BaseCameraManager::Init(game);
    // The pose is read once the base initialisation has run; without a camera the stored pose
    // stays at its defaults.
    if (CamCurrent != nullptr) {
        _posInit = CamCurrent->GetTransform().Position();
        _rotInit = CamCurrent->GetTransform().Rotation();
    }
    Reset();
}

void MyCamera::Reset() {
    BaseCameraManager::Reset();
}

bool MyCamera::DoUpdate() {
    // The lens follows the rig's blend; the pose is the rig's own business.
    if (brain != nullptr && CamCurrent != nullptr) {
        CamCurrent->SetFieldOfView(brain->FieldOfView());
    }
    return true;
}

void MyCamera::DoUpdateGameCam() {
    _posCamWanted = _posInit;
    _rotCamWanted = _rotInit;
    if (TsfmWanted != nullptr) {
        TsfmWanted->SetPositionAndRotation(_posCamWanted, _rotCamWanted);
    }
}

void Character::Init(CustomGame::GameManager* game) {
    _gameManager = game;
    _gameCore = CoreGameManager::Instance();
    _inputManager = _gameCore != nullptr ? _gameCore->InputManager : nullptr;
    BaseThing::Init();
}

void Character::Reset() {
    BaseThing::Reset();
    engine::StopAllRoutines(*this);
}
