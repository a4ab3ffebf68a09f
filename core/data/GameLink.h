#pragma once
// Internal to core/data (callers elsewhere keep out): the few places where the data classes reach
// the running game. Everything goes through CoreGameManager::Instance(), as the game shell is the
// owner of the catalogue, the options and the save manager; without a running game each answer
// falls back to the registered singletons, then to construction defaults, so that tools and tests
// may use the data classes alone.

class CoreData;
class Options;
namespace engine {
class Transform;
} // namespace engine
class SaveManager;
class OverrideGamestat;
class TypeOfGamestat;

namespace datalink {

// The core manager's catalogue, else CoreData::Instance(); nullptr when there is neither.
CoreData* Catalogue();
// The core manager's GameOptions(), else Options::Instance(), else the catalogue's template; a
// default-constructed Options when there is none of these. Never null.
const Options& GameOptions();
// The game-specific manager's IsPlayerPlaying; true without a game (the base manager's answer).
bool IsPlayerPlaying();
// The core manager's save manager; nullptr without a game.
SaveManager* GameSaveManager();
// The progress simulator's override for the statistic when it has an enabled one; else nullptr.
const OverrideGamestat* EnabledOverride(const TypeOfGamestat& type);
// A uniform integer in [minIncluded, maxExcluded) from the game's shared generator (a generator of
// this module's own without a game).
int RandomInt(int minIncluded, int maxExcluded);
// Where the effect pools are made: the effect manager's pool root (nullptr: the scene root).
engine::Transform* EffectPoolsRoot();
// There is no editor: the engine is always playing.
inline bool IsEnginePlaying() {
    return true;
}

} // namespace datalink
