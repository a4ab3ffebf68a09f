#pragma once
// Stand-ins for managers that later work builds for real: each accepts the calls the core makes,
// in the core's order, and does nothing else yet. Each moves to its own file when it is built;
// docs/architecture.md lists them.

#include "core/RoutineLauncher.h"

#include "engine/object/Component.h"
#include "engine/object/Transform.h"

#include <string>
#include <vector>

class CoreGameManager;
struct InfoTutorial;

// A sound to play, with its settings (the sound manager reads them).
struct SoundSettings {
    bool IsInGame = true;
};

class SoundManager : public engine::Component {
public:
    void Init(CoreGameManager* /*game*/) {}
    void DoUpdate() {}
    void PlayFromTransformLocalNeutral(const SoundSettings& /*sound*/, engine::Transform& /*where*/) {}
};

class SpecialEffectManager : public engine::Component {
public:
    void Init(CoreGameManager* /*game*/) {}
};

class InputManager : public engine::Component {
public:
    void Init(CoreGameManager* /*game*/) {}
    void DoUpdate() {}
    void DoUpdateAfterAll() {}
    void OnStartNewGame() {}
};

class TimeManager : public engine::Component {
public:
    void Init(CoreGameManager* /*game*/) {}
    void Reset() {}
    void DoUpdate() {}
};

class TutorialManager : public engine::Component {
public:
    void Init(CoreGameManager* /*game*/) {}
};

class TransitionManager : public engine::Component {
public:
    static TransitionManager* Instance() { return _instance; }
    static void SetInstance(TransitionManager* instance) { _instance = instance; }
    void Reset() {}

private:
    static inline TransitionManager* _instance = nullptr;
};

class TweakableManager : public engine::Component {
public:
    void Init(CoreGameManager* /*game*/) {}
};

class AdminScreenManager : public engine::Component {
public:
    void Init(CoreGameManager* /*game*/) {}
};
