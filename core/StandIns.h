#pragma once
// Stand-ins for managers that later work builds for real: each accepts the calls the core makes,
// in the core's order, and does nothing else yet. Each moves to its own file when it is built;
// docs/architecture.md lists them.

#include "core/RoutineLauncher.h"
// Callers that took SoundSettings from here (the UI manager's screen sounds).
#include "core/things/SoundSettings.h"

#include "engine/object/Component.h"
#include "engine/object/Transform.h"

#include <string>
#include <vector>

class CoreGameManager;

class TweakableManager : public engine::Component {
public:
    void Init(CoreGameManager* /*game*/) {}
};

class AdminScreenManager : public engine::Component {
public:
    void Init(CoreGameManager* /*game*/) {}
};
