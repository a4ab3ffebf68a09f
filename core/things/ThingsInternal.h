#pragma once
// Internal to core/things (callers keep out): the few places where things, pools, culling and the
// camera manager reach the game shell, and the text forms their descriptions use.

#include "engine/base/Math.h"
#include "engine/object/ObjectHandle.h"

#include <string>

class CoreData;
class CoreGameManager;
class CullingManager;
class Pool;
namespace engine {
class Camera;
}

namespace things_internal {

// --- The game shell ---
CoreGameManager* Game();
// The central game manager's game-wide culling manager; nullptr without a game.
CullingManager* GameWideCullingManager();
// The options say release build (no game or options: not release).
bool IsRelease(const CoreGameManager* game);
// The game's running gate; false without a game.
bool IsGameRunning(CoreGameManager* game);
// Hands the pool to the data catalogue and returns that catalogue; nullptr (nothing done) when
// the catalogue cannot be reached.
CoreData* RegisterPool(CoreGameManager* game, Pool& pool);
// Takes the pool off the catalogue it registered with, if that catalogue still exists (`object`
// is the catalogue's object, which may have gone first when a scene is torn down).
void UnregisterPool(CoreData* catalogue, const engine::ObjectHandle& object, Pool& pool);
// The current camera of the game-specific manager's camera manager, or nullptr.
engine::Camera* CurrentCamera(CoreGameManager* game);
// A double in [0, 1) from the game's shared generator.
double RandomDouble(CoreGameManager* game);

// --- Text forms ("True"/"False", shortest floats, vectors as "(x, y, z)") ---
const char* Bool(bool b);
std::string Float(float f);
std::string Vector(const engine::Vector3& v);

} // namespace things_internal
