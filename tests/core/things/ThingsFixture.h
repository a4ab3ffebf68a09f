#pragma once
// A fresh world with the pieces of the game shell that things, pools, culling and the camera manager
// reach: a central game manager (on an inactive object, so its start-up never runs), its options,
// data catalogue, game-wide culling manager, and a game-specific manager whose camera manager holds
// a perspective camera at the origin looking along +Z.

#include "EngineFixture.h"

#include "core/BaseGameManager.h"
#include "core/CoreGameManager.h"
#include "core/data/CoreData.h"
#include "core/data/Options.h"
#include "core/things/BaseCameraManager.h"
#include "core/things/BaseThing.h"
#include "core/things/CullingManager.h"
#include "core/things/Pool.h"

#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/CullingGroup.h"

#include <string>
#include <vector>

namespace test {

class TestGameManager : public BaseGameManager {
public:
    BaseUIManager* GetUIManager() override { return nullptr; }
    BaseCameraManager* GetCameraManager() override { return cameraManager; }
    engine::Routine ctrn_NewGame() override { co_return; }
    int GetNbMaxLevel() const override { return 5; }
    void DoUpdate() override {}
    BaseCameraManager* cameraManager = nullptr;
};

// A thing that counts its calls and can release itself from its own update.
class Probe : public BaseThing {
public:
    void Init() override {
        ++inits;
        BaseThing::Init();
    }
    bool DoUpdate() override {
        ++updates;
        if (releaseOnUpdate) {
            SetActive(false, false);
        }
        return true;
    }
    bool Show() override {
        ++shows;
        return BaseThing::Show();
    }
    bool Hide(bool remember) override {
        ++hides;
        return BaseThing::Hide(remember);
    }
    float SizeSqrt() const { return _sizeSqrt; }
    int inits = 0;
    int updates = 0;
    int shows = 0;
    int hides = 0;
    bool releaseOnUpdate = false;
    std::string kind; // which template built it
};

// A template of probes; `built` (when given) records every build.
inline engine::Template ProbeTemplate(std::string kind = "probe", bool culled = false,
                                      std::vector<std::string>* built = nullptr) {
    return [kind, culled, built](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
        engine::GameObject& o = scene.CreateGameObject(kind, parent);
        Probe& p = o.AddComponent<Probe>();
        p.kind = kind;
        p.hasCullingBoundingSphere = culled;
        if (built != nullptr) {
            built->push_back(kind);
        }
        return o;
    };
}

class ThingsFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::Camera::SetScreenSize(1000, 1000);
        shell = &scene->CreateGameObject("Game");
        shell->SetActive(false);
        game = &shell->AddComponent<CoreGameManager>();
        game->SetRandomGenerator(engine::Random(7));
        options = &shell->AddComponent<Options>();
        game->SetGameOptions(options);
        catalogue = &shell->AddComponent<CoreData>();
        game->CoreData = catalogue;
        specific = &shell->AddComponent<TestGameManager>();
        game->GameManagerSpecific = specific;
        gameWideCulling = &shell->AddComponent<CullingManager>();
        game->CullingManager = gameWideCulling;

        cameraObject = &scene->CreateGameObject("Camera");
        camera = &cameraObject->AddComponent<engine::Camera>();
        camera->SetFieldOfView(90.f);
        cameraManager = &cameraObject->AddComponent<BaseCameraManager>();
        cameraManager->CamCurrent = camera;
        specific->cameraManager = cameraManager;
    }
    void TearDown() override {
        engine::Camera::SetScreenSize(1080, 1920);
        EngineFixture::TearDown();
    }

    // A pool of `size` elements made from `templates`, initialised.
    Pool& MakePool(const std::string& name, int size, std::vector<engine::Template> templates) {
        Pool& pool = scene->CreateGameObject(name).AddComponent<Pool>();
        pool.Name = name;
        pool.NbElementsMax = size;
        pool.allTemplates = std::move(templates);
        pool.Init();
        return pool;
    }
    static Probe* Take(Pool& pool) { return static_cast<Probe*>(pool.NextInactiveElement()); }

    // Runs the culling as a frame does: counts pushed to the groups, then every group tested.
    static void Cull(CullingManager& manager) {
        manager.UpdateCullingGroup();
        engine::CullingGroup::UpdateAll();
    }

    engine::GameObject* shell = nullptr;
    CoreGameManager* game = nullptr;
    Options* options = nullptr;
    CoreData* catalogue = nullptr;
    TestGameManager* specific = nullptr;
    CullingManager* gameWideCulling = nullptr;
    engine::GameObject* cameraObject = nullptr;
    engine::Camera* camera = nullptr;
    BaseCameraManager* cameraManager = nullptr;
};

} // namespace test
