#pragma once
// Code that assembles the framework's part of the two scenes, wiring the references a designer
// would set in an editor. A game adds its own manager, HUD and camera to the game scene and hands
// them over (CoreSceneParts::ConnectGame).

#include "engine/object/Scene.h"

class BaseGameManager;
class CanvasScreens;
class CoreData;
class CoreGameManager;
class CoreUIManager;
class CullingManager;
class CurveManager;
class Loader;
class SaveManager;
class SceneLoader;

struct CoreSceneParts {
    CoreGameManager* core = nullptr;
    CoreData* data = nullptr;
    SaveManager* save = nullptr;
    CurveManager* curves = nullptr;
    CullingManager* culling = nullptr;
    Loader* loader = nullptr;
    CoreUIManager* ui = nullptr;
    // Content that could not be read; the game still starts, with what was read.
    bool contentComplete = true;

    void ConnectGame(BaseGameManager& specific, CanvasScreens& hud) const;
};

// Scene 1's framework objects: the core game manager with every manager it references, the
// catalogues read from the content folder.
CoreSceneParts BuildCoreManagers(engine::Scene& scene);

// Scene 0, "Loader": the loading screen (spinning icon, gauge, fading canvas group).
SceneLoader& BuildLoaderScene(engine::Scene& scene);
