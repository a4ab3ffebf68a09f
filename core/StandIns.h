#pragma once
// The developer tools the core drives, gathered for the core's headers (they once were stand-ins
// here; each lives in its own file under core/tools/ now).

#include "core/RoutineLauncher.h"
// Callers that took SoundSettings from here (the UI manager's screen sounds).
#include "core/things/SoundSettings.h"
#include "core/tools/AdminScreenManager.h"
#include "core/tools/TweakableManager.h"

#include "engine/object/Component.h"
#include "engine/object/Transform.h"

#include <string>
#include <vector>
