#pragma once
// The loading screen of scene 0 ("Loader"): loads the game scene additively, follows the game's
// start-up on its gauge, fades out in 0.33 s of real time and unloads its own scene.

#include "engine/anim/AnimationCurve.h"
#include "engine/object/Component.h"
#include "engine/routine/Routine.h"

class CoreGameManager;
namespace engine {
class Image;
class CanvasGroup;
class Camera;
} // namespace engine

class SceneLoader : public engine::Component {
public:
    engine::Image* imgLoadingRotate = nullptr; // optional spinning icon
    engine::Image* imgLoadingGaugeFiller = nullptr;
    engine::CanvasGroup* canvasGrpLoading = nullptr;
    engine::Camera* cam = nullptr;
    engine::Component* audioListener = nullptr; // switched off once the game scene is there
    engine::AnimationCurve curveFadeOut = engine::AnimationCurve::Linear(0.f, 1.f, 1.f, 0.f);

    static constexpr float TimeFadeOut = 0.33f;
    static constexpr const char* nameSceneLoader = "Loader";
    // Build index of the game scene.
    static constexpr int kGameSceneIndex = 1;

    static SceneLoader* Instance() { return _instance; }
    static void SetInstance(SceneLoader* loader) { _instance = loader; }
    bool IsLoadingScene() const { return _isLoadingScene; }
    void SetIsLoadingScene(bool loading) { _isLoadingScene = loading; }
    CoreGameManager* Game() const { return _game; }
    void SetGame(CoreGameManager* game) { _game = game; }

    void Start() override;
    void OnDestroy() override;
    void ShowProgress(float progress);
    void Show();
    void Hide();
    void InitExternalSDK();

private:
    engine::Routine crtn_LoadMain();

    static inline SceneLoader* _instance = nullptr;
    static inline bool _hasDoneFirstSceneLoad = false; // the social SDK was started in this launch
    bool _isLoadingScene = false;
    CoreGameManager* _game = nullptr;
};
