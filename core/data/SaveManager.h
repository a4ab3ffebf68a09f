#pragma once
// The framework's door to the engine's key-value store (engine::KeyValueStore::Main()): typed
// properties for a fixed set of general values, generic load and save for any key, and the load
// and save of game statistics.
//
// Every typed property keeps its value in a cache that starts at a not-read-yet marker (the lowest
// int, -2147483648, or the lowest finite float, -3.4028235e38): the first read takes the store's
// value (the default for a missing key) and later reads the cache; a write sets the cache and the
// store. Booleans are stored as 1 and 0 and read back as true only for 1.
//
// With the options' isUseSaveManager off, reads give defaults and writes stay in the caches, so
// nothing reaches the store and nothing survives a launch. HasDoneFirstLoading, GetValue and
// SetValue go to the store directly, whatever the switch. Writes are not flushed: ForceSave
// flushes, once all statistics have been saved.

#include "engine/object/Component.h"

#include <cstdint>
#include <limits>
#include <string>

class CoreGameManager;
class InfoGamestat;

class SaveManager : public engine::Component {
public:
    static constexpr const char* keyHasDoneFirstLoading = "General_HasDoneFirstLoading";
    static constexpr const char* keyHasDoneFirstInteraction = "General_HasDoneFirstInteraction";
    static constexpr const char* keyHasBoughtSomething = "General_HasBoughtSomething";
    static constexpr const char* KeySaveTotalBoughtValue = "General_TotalBoughtValue";
    static constexpr const char* KeySaveNbGames = "General_NbGames";
    static constexpr const char* keyHasFinishedTheGame = "General_HasFinishedTheGame";
    static constexpr const char* keySaveVolumeSFX = "Volume_SFX";
    static constexpr const char* keyHasRatedApp = "General_HasRatedApp";
    static constexpr const char* KeySaveTimePlayedLastTryShowRate = "General_TimePlayedLastTryShowRate";
    static constexpr const char* keySaveVersion = "General_SaveVersion";

    // The not-read-yet markers of the caches.
    static constexpr int kIntNotRead = std::numeric_limits<int>::min();
    static constexpr float kFloatNotRead = std::numeric_limits<float>::lowest();

    // Start-up stage 1: keeps the game.
    void Init(CoreGameManager* game_) { _game = game_; }
    // Start-up stage 1: reads the stored save version (unused: no migration is defined), then
    // writes the options' SaveVersion.
    void CheckSaveVersion();

    // --- Typed properties ---
    // Read and written in the store directly, without cache or switch (the loading screen sets it
    // at its first start).
    static bool HasDoneFirstLoading();
    static void SetHasDoneFirstLoading(bool value);
    bool HasDoneFirstInteraction();
    void SetHasDoneFirstInteraction(bool value);
    bool HasBoughtSomething();
    void SetHasBoughtSomething(bool value);
    float TotalBoughtValue();
    void SetTotalBoughtValue(float value);
    int NbGames();
    void SetNbGames(int value);
    bool FinishedGame();
    void SetFinishedGame(bool value);
    // Effects volume 0..1; 0.5 on a fresh install.
    float VolumeSFX();
    void SetVolumeSFX(float value);
    bool HasRatedApp();
    void SetHasRatedApp(bool value);
    float TimePlayedLastTryShowRate();
    void SetTimePlayedLastTryShowRate(float value);

    // --- Generic keys ---
    // Read with a fresh cache: the store is read on every call when the switch is on; the default
    // when it is off.
    int Load(const std::string& keySave, int valDefault_);
    float Load(const std::string& keySave, float valDefault_);
    bool Load(const std::string& keySave, bool valDefault_);
    // When IsSaveAllowed: through the scratch caches; the store is written only when the switch is on.
    void Save(const std::string& keySave, int valToSave_);
    void Save(const std::string& keySave, float valToSave_);
    void Save(const std::string& keySave, bool valToSave_);
    // A boolean key in the store directly, without cache or switch.
    static bool GetValue(const std::string& keyForSave_, bool valueDefault_);
    static void SetValue(const std::string& keyForSave_, bool newValue_);

    // --- Statistics ---
    // Writes max, min, cumulated (plus current) and persistent, in this order; nothing while a
    // statistic is being loaded.
    void SaveInfoGamestat(InfoGamestat& iGamestat);
    // Reads the four values (missing keys give ValueDefault); outside release mode an enabled
    // override of the progress simulator then replaces cumulated, persistent and current values.
    // Saves asked for by change-event subscribers during the load are skipped.
    void LoadInfoGamestat(InfoGamestat& iGamestat);
    // Flushes the store to disk: the changes go to the store's writer thread at once, and the
    // ticket returned says when they are on disk (engine::KeyValueStore::IsDurable).
    uint64_t ForceSave();

    // False only while a statistic is being loaded.
    bool IsSaveAllowed = true;

private:
    // The typed read and write of one cache.
    int ReadInt(int& cache, const char* key, int valDefault);
    float ReadFloat(float& cache, const char* key, float valDefault);
    bool ReadBool(int& cache, const char* key, bool valDefault);
    void WriteInt(int& cache, const char* key, int value);
    void WriteFloat(float& cache, const char* key, float value);
    void WriteBool(int& cache, const char* key, bool value) { WriteInt(cache, key, value ? 1 : 0); }

    int _hasDoneFirstInteraction = kIntNotRead;
    int _hasBoughtSomething = kIntNotRead;
    float _totalboughtValue = kFloatNotRead;
    int _nbGames = kIntNotRead;
    int _hasFinishedTheGame = kIntNotRead;
    float _volSFX = kFloatNotRead;
    int _hasRatedApp = kIntNotRead;
    float _timePlayedLastTryShowRate = kFloatNotRead;
    CoreGameManager* _game = nullptr;
    int _intTemp = kIntNotRead;       // scratch cache of the generic integer and boolean saves
    float _floatTemp = kFloatNotRead; // scratch cache of the generic float and statistic saves
};
