/*
 * Builds a minimal game shell in a scene and returns pointers to its parts, which are components
 * on the scene's objects. AddSampleGame creates them and links them as it goes: the core manager
 * gets the options, the game-specific manager and the catalogue, and the camera manager is handed
 * to the game-specific one so that GetCameraManager can return it. The transition manager is also
 * set as the shared instance.
 */
#include "samples/SampleGame.h"

#include "samples/SampleScene.h"

#include "core/BaseGameManager.h"
#include "core/CoreGameManager.h"
#include "core/TransitionManager.h"
#include "core/data/CoreData.h"
#include "core/data/Options.h"
#include "core/geometry/CurveManager.h"
#include "core/things/BaseCameraManager.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"

namespace {

// The game contract with nothing of a game in it: the sample's scene is the game.
class SampleGameManager : public BaseGameManager {
public:
    BaseCameraManager* cameraManager = nullptr;
    BaseUIManager* GetUIManager() override { return nullptr; }
    BaseCameraManager* GetCameraManager() override { return cameraManager; }
    engine::Routine ctrn_NewGame() override { co_return; }
    int GetNbMaxLevel() const override { return 1; }
    void DoUpdate() override {}
};

} // namespace

SampleGame AddSampleGame(engine::Scene& scene, engine::Camera& camera) {
    SampleGame game;
    engine::GameObject& shell = scene.CreateGameObject("GameShell");
    // Switched off before the components are added, so that none of them ever joins an active
    // object.
    shell.SetActive(false);
    game.core = &shell.AddComponent<CoreGameManager>();
    Options& options = shell.AddComponent<Options>();
    game.core->SetGameOptions(&options);
    auto& specific = shell.AddComponent<SampleGameManager>();
    game.core->GameManagerSpecific = &specific;

    CoreData& data = AddSampleCatalogue(scene);
    game.core->CoreData = &data;
    game.data = &data;

    game.cameraManager = &camera.GetGameObject().AddComponent<BaseCameraManager>();
    game.cameraManager->CamCurrent = &camera;
    specific.cameraManager = game.cameraManager;

    engine::GameObject& managers = scene.CreateGameObject("Managers");
    game.curves = &managers.AddComponent<CurveManager>();
    // A failed load is logged and the setup goes on, so the caller still gets a curve manager.
    if (!game.curves->LoadFromContent()) {
        engine::Log::Error("[Samples] the shared curves could not be read (see above)");
    }
    game.curves->Init();
    game.transitions = &managers.AddComponent<TransitionManager>();
    TransitionManager::SetInstance(game.transitions);
    return game;
}
