#pragma once
// The framework's data catalogue: one component of the game scene holding every catalogue looked
// up by enumeration (texts, statistics, sounds, effects, human animations), the options template,
// the publishing configuration and the list of all pools. It drives the statistics as a group
// (load, reset, save) and the pools as a group (initialise, update, reset), and at start-up it
// checks, outside release mode, that each catalogue is complete and in enumeration order.
//
// Every catalogue array is indexed by the integer of its enumeration, entry 0 being None. The
// catalogues are authored in content/ and read by LoadContent:
//   gamestats.json   statistics, exactly one record per EnumGamestatTypeStd value, in order
//   texts.json       localized texts, one record per EnumTextType value (CheckIntegrity reports gaps)
//   sounds.json      sound rows, one per SoundRef value
//   effects.json     effect rows, one per EffectType value
//   animations.json  human animation rows, one per EnumAnimationHumanType value
//   options.json     the options template
// A malformed file is refused with one error naming the file, the place and the problem.
//
// Lookups: a value outside its enumeration throws std::out_of_range naming the argument; a value
// the catalogue has no entry for gives nullptr after an error (a catalogue that CheckIntegrity or
// LoadContent has already reported).

#include "core/data/InfoAnimationHuman.h"
#include "core/data/InfoGamestat.h"
#include "core/data/InfoText.h"
#include "core/data/SoundInfos.h"
#include "core/data/SpecialEffectInfos.h"
#include "engine/base/Color.h"
#include "engine/object/Component.h"

#include <cstdint>
#include <string>
#include <vector>

class CoreGameManager;
class Options;
class Pool;
namespace telemetry {
class PublishingConfig;
} // namespace telemetry
namespace engine {
class Transform;
} // namespace engine

class CoreData : public engine::Component {
public:
    ~CoreData() override;

    // The catalogue registered by Init.
    static CoreData* Instance() { return _intance; }

    // --- Editor-set (authored in content/, wired by the scene builder) ---
    // The scene component that hands out the publishing configuration (read by the telemetry
    // sender and the session pinger through ConfigObject()). Not owned.
    telemetry::PublishingConfig* publishingConfig = nullptr;
    std::vector<InfoText> allInfosText;
    std::vector<InfoGamestat> allInfosGamestat;
    std::vector<EnumGamestatTypeStd> allGamestatShowingOnDeath; // no reader
    std::vector<SoundInfos> allSoundInfos;
    std::vector<SpecialEffectInfos> allSFXInfos;
    std::vector<InfoAnimationHuman> allAnimationHumanInfos;
    engine::Color colorGood; // no reader
    engine::Color colorBad;  // no reader
    // The options template the live options are made from; LoadContent makes one (on an inactive
    // child object "OptionsTemplate") when none is set.
    Options* templateOptions = nullptr;
    engine::Transform* rootSpecialEffects = nullptr; // parent of world-space effects

    // All pools have been initialised. Static: it stays true for the rest of the launch.
    static bool IsPoolsInit() { return _isPoolsInit; }
    static void SetIsPoolsInit(bool value) { _isPoolsInit = value; }

    // Every pool of the scene, registered by the pools themselves.
    std::vector<Pool*> allPools;

    // Reads every catalogue and the options template from the content folder (ContentPath).
    // Returns false after logging "[AllData] <file>: <place>: <problem>" for the first malformed
    // file; the catalogues read before it are kept, the refused one is left as it was.
    bool LoadContent();

    // --- Lookups (index = enumeration value) ---
    InfoText* getInfoText(EnumTextType type);
    InfoGamestat* getInfoGamestat(EnumGamestatTypeStd type);
    SoundInfos* GetSoundInfos(SoundRef sndType);
    SpecialEffectInfos* GetSFXInfos(EffectType effectType);
    InfoAnimationHuman* GetInfoAnimationHuman(EnumAnimationHumanType type);

    // --- Driven by the core game manager ---
    // Start-up stage 2: registers as Instance(), makes the effect pools, checks integrity.
    void Init(CoreGameManager* game_);
    // Start-up stage 2: initialises every pool, largest first.
    void InitAllPools();
    void RegisterPool(Pool* p) { allPools.push_back(p); }
    // Forgets a pool that goes away before the catalogue (a pool destroyed on its own).
    void UnregisterPool(Pool* p);
    // Each new game: every statistic Reset() in catalogue order, then every pool marked
    // isAutoResetAll takes all its elements back.
    void Reset();
    // Start-up stage 3: every statistic loaded from the store, then every statistic reset.
    void LoadFromLocalSave();
    // Each frame: every pool's DoUpdate() in list order.
    void DoUpdate();
    // One frame after an end screen: every statistic SaveToLocalSaveAndReset(), then the store
    // is flushed.
    void SaveAllToLocalSave();
    // SaveAllToLocalSave calls that have finished, their flush handed to the store's writer.
    int StatisticsSavesDone() const { return _statisticsSavesDone; }
    // The store's ticket of the latest SaveAllToLocalSave (engine::KeyValueStore::IsDurable): what a
    // game's result written elsewhere (a bot's report) waits for, so that it never claims what a
    // kill could still undo. 0 before any, or without a save manager.
    uint64_t StatisticsSaveTicket() const { return _statisticsSaveTicket; }
    // Outside release mode, logs every gap of the text, sound and effect catalogues (statistics are
    // checked when they are read). Returns whether nothing was found; true in release mode.
    bool CheckIntegrity();

private:
    static inline CoreData* _intance = nullptr;
    static inline bool _isPoolsInit = false;

    CoreGameManager* _game = nullptr;
    int _statisticsSavesDone = 0;
    uint64_t _statisticsSaveTicket = 0;
};
