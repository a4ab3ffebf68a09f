#pragma once
// The framework's game shell as far as a sample needs it, for facilities that reach the running
// game (the framework camera, the shared curves, the transition manager): a central game manager
// on an inactive object (its staged start-up never runs: the sample drives what it shows), the
// data catalogue from content/, a game-specific manager whose camera manager holds the sample's
// camera, the shared curves and the transition manager.

#include "engine/object/Scene.h"

class BaseCameraManager;
class CoreData;
class CoreGameManager;
class CurveManager;
class TransitionManager;
namespace engine {
class Camera;
}

struct SampleGame {
    CoreGameManager* core = nullptr;
    CoreData* data = nullptr;
    BaseCameraManager* cameraManager = nullptr;
    CurveManager* curves = nullptr;
    TransitionManager* transitions = nullptr;
};

SampleGame AddSampleGame(engine::Scene& scene, engine::Camera& camera);
