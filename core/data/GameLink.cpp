/*
 * Answers what the data classes need from the running game. CoreGameManager::Instance() is asked
 * anew on each call and every pointer is tested before use, so an answer can change once a game
 * exists. GameOptions goes through Catalogue for its template, and IsPlayerPlaying and
 * GameSaveManager decide what InfoGamestat records and whether it can save.
 */
#include "core/data/GameLink.h"

#include "core/BaseGameManager.h"
#include "core/CoreGameManager.h"
#include "core/ProgressSimulator.h"
#include "core/data/CoreData.h"
#include "core/data/Options.h"

namespace datalink {

CoreData* Catalogue() {
    const CoreGameManager* game = CoreGameManager::Instance();
    // A game whose catalogue pointer is still null counts as no game here, so the registered
    // singleton answers.
    if (game != nullptr && game->CoreData != nullptr) {
        return game->CoreData;
    }
    return CoreData::Instance();
}

const Options& GameOptions() {
    if (const CoreGameManager* game = CoreGameManager::Instance()) {
        if (const Options* options = game->GameOptions()) {
            return *options;
        }
    }
    if (const Options* options = Options::Instance()) {
        return *options;
    }
    if (const CoreData* data = Catalogue(); data != nullptr && data->templateOptions != nullptr) {
        return *data->templateOptions;
    }
    // Construction values; never destroyed, so it stays valid during static teardown.
    static const Options* defaults = new Options();
    return *defaults;
}

bool IsPlayerPlaying() {
    const CoreGameManager* game = CoreGameManager::Instance();
    if (game == nullptr || game->GameManagerSpecific == nullptr) {
        // InfoGamestat therefore still follows extremes and cumulates at Reset when no game runs.
        return true;
    }
    return game->GameManagerSpecific->IsPlayerPlaying();
}

SaveManager* GameSaveManager() {
    const CoreGameManager* game = CoreGameManager::Instance();
    return game != nullptr ? game->SaveManager : nullptr;
}

const OverrideGamestat* EnabledOverride(const TypeOfGamestat& type) {
    CoreGameManager* game = CoreGameManager::Instance();
    // The order matters: each test protects the next dereference, and the override is fetched only
    // once HasOverride has confirmed it.
    if (game == nullptr || game->ProgressSimulator == nullptr ||
        !game->ProgressSimulator->HasOverride(type)) {
        return nullptr;
    }
    return game->ProgressSimulator->GetSimulatedGameStatInfo(type);
}

int RandomInt(int minIncluded, int maxExcluded) {
    if (CoreGameManager* game = CoreGameManager::Instance()) {
        return game->RandomGenerator().NextInt(minIncluded, maxExcluded);
    }
    // Static, so successive calls continue one sequence instead of seeding again each time.
    static engine::Random own = engine::Random::FromTime();
    return own.NextInt(minIncluded, maxExcluded);
}

engine::Transform* EffectPoolsRoot() {
    const CoreGameManager* game = CoreGameManager::Instance();
    return game != nullptr && game->EffectManager != nullptr ? game->EffectManager->objAllFXPools : nullptr;
}

} // namespace datalink
