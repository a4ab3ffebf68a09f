/*
 * Holds the game's catalogue arrays and its pools, and passes start-up, reset, update and save on
 * to them. Lookups use the enumeration value directly as array index, so each row must sit at the
 * index of its own type; CheckIntegrity tests this for texts, sounds and effects outside release
 * mode. Init publishes the instance and runs that check, InitAllPools prepares the registered
 * pools, and SaveAllToLocalSave has the statistics write themselves before it asks the save
 * manager to flush.
 */
#include "core/data/CoreData.h"

#include "core/data/GameLink.h"
#include "core/data/Options.h"
#include "core/data/SaveManager.h"
#include "core/things/Pool.h"
#include "telemetry/PublishingConfig.h"
#include "engine/base/Log.h"

#include <algorithm>

namespace {

// The entry at the enumeration's index, or nullptr after an error when the array is too short.
template <class T, class E>
T* EntryAt(std::vector<T>& all, E value, const char* argument, const char* operation, const char* arrayName) {
    const size_t index = CheckedIndex(value, argument);
    // Covers an array shorter than its enumeration: with 5 rows, value 5 logs an error and yields
    // nullptr, so callers must test the result.
    if (index >= all.size()) {
        engine::Log::Error(std::string("[AllData] ") + operation + " no entry for " + EnumName(value) + ": " +
                           arrayName + " holds " + std::to_string(all.size()));
        return nullptr;
    }
    // Points into the vector itself: adding or removing rows can leave it dangling.
    return &all[index];
}

// The length check and the per-index type checks of one catalogue array.
template <class T, class E, class TypeOf>
bool CheckOrder(const std::vector<T>& all, const char* arrayName, const char* label, TypeOf typeOf) {
    // Failures are collected instead of returned at once, so one run logs every misplaced row.
    bool passed = true;
    if (static_cast<int>(all.size()) != EnumCount<E>()) {
        engine::Log::Error(std::string("[AllData] CheckIntegrity Length ") + arrayName + " FAILED");
        passed = false;
    }
    for (size_t i = 0; i < all.size(); ++i) {
        const auto& type = typeOf(all[i]);
        // Two swapped rows, say 3 and 4, pass the length test and are both reported here. Index 0
        // must hold the none row, since none has value 0.
        if (static_cast<size_t>(type.valStandard) != i) {
            engine::Log::Error(std::string("[AllData] CheckIntegrity ") + label + " i: " + std::to_string(i) +
                               " Type must be: " + EnumName(static_cast<E>(i)) +
                               " but it is: " + type.ToString());
            passed = false;
        }
    }
    return passed;
}

} // namespace

CoreData::~CoreData() {
    // Another catalogue may have taken over through its own Init; destroying this one must not
    // clear that.
    if (_intance == this) {
        _intance = nullptr;
    }
}

// --- Lookups -------------------------------------------------------------------------------------

InfoText* CoreData::getInfoText(EnumTextType type) {
    return EntryAt(allInfosText, type, "type", "getInfoText", "allInfosText");
}

// CheckIntegrity does not cover this array or allAnimationHumanInfos, so keep their rows in
// enumeration order by hand: a misplaced row is returned without an error.
InfoGamestat* CoreData::getInfoGamestat(EnumGamestatTypeStd type) {
    return EntryAt(allInfosGamestat, type, "type", "getInfoGamestat", "allInfosGamestat");
}

SoundInfos* CoreData::GetSoundInfos(SoundRef sndType) {
    return EntryAt(allSoundInfos, sndType, "sndType", "GetSoundInfos", "allSoundInfos");
}

SpecialEffectInfos* CoreData::GetSFXInfos(EffectType effectType) {
    return EntryAt(allSFXInfos, effectType, "effectType", "GetSFXInfos", "allSFXInfos");
}

InfoAnimationHuman* CoreData::GetInfoAnimationHuman(EnumAnimationHumanType type) {
    return EntryAt(allAnimationHumanInfos, type, "type", "GetInfoAnimationHuman", "allAnimationHumanInfos");
}

// --- Start-up ------------------------------------------------------------------------------------

void CoreData::Init(CoreGameManager* game_) {
    _game = game_;
    // Published before the rows are initialised, so the instance is already set for code they run.
    _intance = this;
    for (SpecialEffectInfos& row : allSFXInfos) {
        row.Init(game_);
    }
    // The result is not used: problems are logged and start-up goes on.
    CheckIntegrity();
}

void CoreData::InitAllPools() {
    // Largest pools first; equal sizes keep their registration order.
    std::stable_sort(allPools.begin(), allPools.end(),
                     [](const Pool* a, const Pool* b) { return a->NbElementsMax > b->NbElementsMax; });
    // Pools must not register or unregister during this loop, as changing allPools would upset the
    // iteration. Sizes 20, 50, 20 are initialised as 50, 20, 20.
    for (Pool* pool : allPools) {
        pool->Init();
    }
    if (datalink::GameOptions().isShowPoolsDebug) {
        std::string summary = "[CoreData] InitAllPools allPools: ";
        for (const Pool* pool : allPools) {
            summary += '\n';
            summary += pool->ToString();
        }
        engine::Log::Info(summary);
    }
    // Set last, so the flag is true only after each registered pool has had its Init.
    _isPoolsInit = true;
}

void CoreData::UnregisterPool(Pool* p) {
    // Removes each occurrence and keeps the order of the rest; an unknown pointer changes nothing.
    // The pool itself is not deleted.
    std::erase(allPools, p);
}

bool CoreData::CheckIntegrity() {
    // Release mode reports success without looking at the arrays.
    if (datalink::GameOptions().isRelease) {
        return true;
    }
    bool passed = true;
    if (publishingConfig == nullptr || publishingConfig->ConfigObject() == nullptr) {
        engine::Log::Error("[AllData] CheckIntegrity Config File is not present");
        passed = false;
    }
    // The call stands left of &&, so it runs even when an earlier check failed; with passed first,
    // its errors would go unlogged. The checks below follow the same pattern.
    passed = CheckOrder<InfoText, EnumTextType>(
                 allInfosText, "allInfosText", "Text",
                 [](const InfoText& t) -> const TypeOfText& { return t.TypeText; }) &&
             passed;
    passed = CheckOrder<SoundInfos, SoundRef>(
                 allSoundInfos, "allSoundInfos", "Sound",
                 [](const SoundInfos& s) -> const TypeOfSound& { return s.TypeSound; }) &&
             passed;
    for (const SoundInfos& row : allSoundInfos) {
        passed = row.CheckIntegrity() && passed;
    }
    passed = CheckOrder<SpecialEffectInfos, EffectType>(
                 allSFXInfos, "allSFXInfos", "VFX",
                 [](const SpecialEffectInfos& e) -> const TypeOfVFX& { return e.TypeVFX; }) &&
             passed;
    return passed;
}

// --- Game cycle ----------------------------------------------------------------------------------

void CoreData::Reset() {
    for (InfoGamestat& stat : allInfosGamestat) {
        stat.Reset();
    }
    for (Pool* pool : allPools) {
        // Pools without this flag keep their active elements across a reset.
        if (pool->isAutoResetAll) {
            pool->ResetAllToInactive();
        }
    }
}

void CoreData::LoadFromLocalSave() {
    for (InfoGamestat& stat : allInfosGamestat) {
        stat.LoadFromSerializedData();
    }
    // A second pass, so no Reset runs until all statistics have loaded.
    for (InfoGamestat& stat : allInfosGamestat) {
        stat.Reset();
    }
}

void CoreData::DoUpdate() {
    for (Pool* pool : allPools) {
        pool->DoUpdate();
    }
}

void CoreData::SaveAllToLocalSave() {
    // Must come before ForceSave, so that the flush includes these values. The statistics are
    // reset here even when no save manager is found below.
    for (InfoGamestat& stat : allInfosGamestat) {
        stat.SaveToLocalSaveAndReset();
    }
    if (SaveManager* save = datalink::GameSaveManager()) {
        _statisticsSaveTicket = save->ForceSave();
    } else {
        engine::Log::Error("[AllData] SaveAllToLocalSave but there is no save manager: nothing flushed");
    }
    // Counts calls, including those without a save manager; the ticket then keeps its previous
    // value.
    ++_statisticsSavesDone;
}
