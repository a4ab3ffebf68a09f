/*
 * Reads and writes the game's saved values in the main key-value store. Most typed properties go
 * through the Read and Write helpers, which hold each value in a member cache so that repeated
 * reads skip the store. The generic Load and Save take the caller's key and use throwaway caches
 * instead. The option isUseSaveManager decides whether the helpers touch the store at all, while
 * IsSaveAllowed holds back the generic saves and SaveInfoGamestat during the loading of a
 * statistic.
 */
#include "core/data/SaveManager.h"

#include "core/data/GameLink.h"
#include "core/data/InfoGamestat.h"
#include "core/data/Options.h"
#include "engine/store/KeyValueStore.h"

namespace {
engine::KeyValueStore& Store() {
    return engine::KeyValueStore::Main();
}
bool IsUseSaveManager() {
    // Asked at each call and not kept, because GameOptions() can answer with the catalogue's
    // template until live options exist.
    return datalink::GameOptions().isUseSaveManager;
}
} // namespace

// --- Typed read and write ------------------------------------------------------------------------

int SaveManager::ReadInt(int& cache, const char* key, int valDefault) {
    // The cache holds kIntNotRead until the first read. Whatever that read gives is then kept, the
    // default included, so a later call with another default still returns the first answer.
    if (cache != kIntNotRead) {
        return cache;
    }
    int value = valDefault;
    if (IsUseSaveManager()) {
        value = Store().GetInt(key, valDefault);
    }
    cache = value;
    return value;
}

float SaveManager::ReadFloat(float& cache, const char* key, float valDefault) {
    if (cache != kFloatNotRead) {
        return cache;
    }
    float value = valDefault;
    if (IsUseSaveManager()) {
        value = Store().GetFloat(key, valDefault);
    }
    cache = value;
    return value;
}

bool SaveManager::ReadBool(int& cache, const char* key, bool valDefault) {
    // Booleans share the integer path: 1 is true and any other stored number is false. The cache
    // is an int because a bool has no spare value to mean "not read yet".
    return ReadInt(cache, key, valDefault ? 1 : 0) == 1;
}

void SaveManager::WriteInt(int& cache, const char* key, int value) {
    // The cache is set even when the store is not in use, so the typed getters return the new
    // value for as long as this object lives, though nothing is stored.
    cache = value;
    if (IsUseSaveManager()) {
        Store().SetInt(key, value);
    }
}

void SaveManager::WriteFloat(float& cache, const char* key, float value) {
    cache = value;
    if (IsUseSaveManager()) {
        Store().SetFloat(key, value);
    }
}

// --- Start-up ------------------------------------------------------------------------------------

void SaveManager::CheckSaveVersion() {
    // A local marked as not read forces a real read from the store instead of a cached answer.
    int fresh = kIntNotRead;
    static_cast<void>(ReadInt(fresh, keySaveVersion, 0)); // read before overwriting; no migration
    WriteInt(_intTemp, keySaveVersion, datalink::GameOptions().SaveVersion);
}

// --- Typed properties ----------------------------------------------------------------------------

bool SaveManager::HasDoneFirstLoading() {
    // Goes through GetValue, so this flag has no cache and is read from the store even when
    // isUseSaveManager is off. Its setter writes the same way.
    return GetValue(keyHasDoneFirstLoading, false);
}
void SaveManager::SetHasDoneFirstLoading(bool value) {
    SetValue(keyHasDoneFirstLoading, value);
}

bool SaveManager::HasDoneFirstInteraction() {
    return ReadBool(_hasDoneFirstInteraction, keyHasDoneFirstInteraction, false);
}
void SaveManager::SetHasDoneFirstInteraction(bool value) {
    WriteBool(_hasDoneFirstInteraction, keyHasDoneFirstInteraction, value);
}

bool SaveManager::HasBoughtSomething() {
    return ReadBool(_hasBoughtSomething, keyHasBoughtSomething, false);
}
void SaveManager::SetHasBoughtSomething(bool value) {
    WriteBool(_hasBoughtSomething, keyHasBoughtSomething, value);
}

float SaveManager::TotalBoughtValue() {
    return ReadFloat(_totalboughtValue, KeySaveTotalBoughtValue, 0.f);
}
void SaveManager::SetTotalBoughtValue(float value) {
    WriteFloat(_totalboughtValue, KeySaveTotalBoughtValue, value);
}

int SaveManager::NbGames() {
    return ReadInt(_nbGames, KeySaveNbGames, 0);
}
void SaveManager::SetNbGames(int value) {
    WriteInt(_nbGames, KeySaveNbGames, value);
}

bool SaveManager::FinishedGame() {
    return ReadBool(_hasFinishedTheGame, keyHasFinishedTheGame, false);
}
void SaveManager::SetFinishedGame(bool value) {
    WriteBool(_hasFinishedTheGame, keyHasFinishedTheGame, value);
}

float SaveManager::VolumeSFX() {
    // Half volume is the answer until a value has been stored or set.
    return ReadFloat(_volSFX, keySaveVolumeSFX, 0.5f);
}
void SaveManager::SetVolumeSFX(float value) {
    WriteFloat(_volSFX, keySaveVolumeSFX, value);
}

bool SaveManager::HasRatedApp() {
    return ReadBool(_hasRatedApp, keyHasRatedApp, false);
}
void SaveManager::SetHasRatedApp(bool value) {
    WriteBool(_hasRatedApp, keyHasRatedApp, value);
}

float SaveManager::TimePlayedLastTryShowRate() {
    return ReadFloat(_timePlayedLastTryShowRate, KeySaveTimePlayedLastTryShowRate, 0.f);
}
void SaveManager::SetTimePlayedLastTryShowRate(float value) {
    WriteFloat(_timePlayedLastTryShowRate, KeySaveTimePlayedLastTryShowRate, value);
}

// --- Generic keys --------------------------------------------------------------------------------

int SaveManager::Load(const std::string& keySave, int valDefault_) {
    // A new local cache for each call means that the value comes from the store every time, or is
    // the default when the save manager is off. The float and bool versions work alike.
    int fresh = kIntNotRead;
    return ReadInt(fresh, keySave.c_str(), valDefault_);
}

float SaveManager::Load(const std::string& keySave, float valDefault_) {
    float fresh = kFloatNotRead;
    return ReadFloat(fresh, keySave.c_str(), valDefault_);
}

bool SaveManager::Load(const std::string& keySave, bool valDefault_) {
    int fresh = kIntNotRead;
    return ReadBool(fresh, keySave.c_str(), valDefault_);
}

void SaveManager::Save(const std::string& keySave, int valToSave_) {
    // While a statistic loads, the call is dropped without a log. The typed setters such as
    // SetNbGames do not look at this flag.
    if (IsSaveAllowed) {
        // WriteInt needs a cache to fill, and _intTemp serves as scratch for whatever key comes;
        // its content must not be taken for the value of a given key.
        WriteInt(_intTemp, keySave.c_str(), valToSave_);
    }
}

void SaveManager::Save(const std::string& keySave, float valToSave_) {
    if (IsSaveAllowed) {
        WriteFloat(_floatTemp, keySave.c_str(), valToSave_);
    }
}

void SaveManager::Save(const std::string& keySave, bool valToSave_) {
    if (IsSaveAllowed) {
        WriteBool(_intTemp, keySave.c_str(), valToSave_);
    }
}

bool SaveManager::GetValue(const std::string& keyForSave_, bool valueDefault_) {
    // Straight to the store, past the caches, isUseSaveManager and IsSaveAllowed.
    return Store().GetInt(keyForSave_, valueDefault_ ? 1 : 0) == 1;
}

void SaveManager::SetValue(const std::string& keyForSave_, bool newValue_) {
    Store().SetInt(keyForSave_, newValue_ ? 1 : 0);
}

// --- Statistics ----------------------------------------------------------------------------------

void SaveManager::SaveInfoGamestat(InfoGamestat& iGamestat) {
    if (!IsSaveAllowed) {
        return;
    }
    WriteFloat(_floatTemp, iGamestat.KeySaveValueMax().c_str(), iGamestat.ValueMax);
    WriteFloat(_floatTemp, iGamestat.KeySaveValueMin().c_str(), iGamestat.ValueMin);
    // ValueCumulated() adds the current value to the past sum.
    // InfoGamestat::SaveToLocalSaveAndReset resets first: with a past sum of 30, a current value
    // of 12 and a default of 0, a reset during play makes them 42 and 0, and 42 is stored.
    WriteFloat(_floatTemp, iGamestat.KeySaveValueCumulated().c_str(), iGamestat.ValueCumulated());
    WriteFloat(_floatTemp, iGamestat.KeySaveValueCurrentPersistent().c_str(),
               iGamestat.ValueCurrentPersistent());
}

void SaveManager::LoadInfoGamestat(InfoGamestat& iGamestat) {
    // Saves stay allowed again even when a change-event subscriber throws.
    struct SavesBlocked {
        // The destructor sets the flag to true and does not restore an earlier state, so saves are
        // allowed after a load even if they were blocked before it. Copying is deleted because a
        // copy's end would lift the block too early.
        bool& allowed;
        explicit SavesBlocked(bool& flag) : allowed(flag) { allowed = false; }
        ~SavesBlocked() { allowed = true; }
        SavesBlocked(const SavesBlocked&) = delete;
        SavesBlocked& operator=(const SavesBlocked&) = delete;
    } blocked(IsSaveAllowed);
    const float def = iGamestat.ValueDefault;
    // ValueDefault stands in for each value that has no stored entry. The plain assignments raise
    // no event.
    iGamestat.ValueMax = Load(iGamestat.KeySaveValueMax(), def);
    iGamestat.ValueMin = Load(iGamestat.KeySaveValueMin(), def);
    iGamestat.SetValueCumulated(Load(iGamestat.KeySaveValueCumulated(), def));
    // Comes last of the four because it can raise OnValueCurrentPersistentChanged: subscribers
    // then find the extremes and the cumulated value already loaded, and a generic save they make
    // is dropped.
    iGamestat.SetValueCurrentPersistent(Load(iGamestat.KeySaveValueCurrentPersistent(), def));
    if (!datalink::GameOptions().isRelease) {
        // Replaces what was just loaded, in memory alone, as saves are still blocked here. The
        // loaded ValueMax and ValueMin are not assigned, but setting the current value can still
        // move them while the player is playing.
        if (const OverrideGamestat* simulated = datalink::EnabledOverride(iGamestat.Type)) {
            iGamestat.SetValueCumulated(simulated->defaultValue);
            iGamestat.SetValueCurrentPersistent(simulated->defaultValue);
            iGamestat.SetValueCurrentForced(simulated->defaultValue);
        }
    }
}

uint64_t SaveManager::ForceSave() {
    // Passes on the number the store returns; nothing here waits for the flush to end.
    return Store().FlushInBackground();
}
