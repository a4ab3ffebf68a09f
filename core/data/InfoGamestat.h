#pragma once
// A game statistic: one named number of the game kept in several forms at once: the value of the
// current game, a value that persists across games and launches, the all-time extremes, the
// maximum since the last reset and the sum of the values of past games. The data catalogue holds
// one record per EnumGamestatTypeStd value, at the index of that value, and owns them; the static
// operations look a record up there by its enumeration value.
//
// Rules (one place for all of them):
//  - Current value (setter, SetValueCurrentForced, the add/set operations, Reset): a value equal
//    to the current one changes nothing; otherwise OnValueCurrentChanged(old, new) runs while the
//    record still holds the old value, then the value is stored; extremes (ValueMax,
//    ValueMaxSinceReset, ValueMin) follow only while the player is playing.
//  - Persistent value: moves by every amount added to the current value (negative differences of
//    SetNewValueCurrent included) and is never reset; OnValueCurrentPersistentChanged(old, new)
//    runs before the new value is stored; an unchanged value raises nothing.
//  - Reset: while the player is playing, the current value is added to the cumulated value; then
//    the current value goes back to ValueDefault. A current value that was never set since the
//    record was made (the construction value -1, still there at the first reset after loading)
//    was never played and is not added.
//  - Only the save moment (one frame after an end screen) writes the four saved values; see
//    SaveManager.

#include "core/data/BaseTypeStdOrCustom.h"
#include "engine/base/Event.h"

#include <span>
#include <string>

// Raised with (old value, new value).
using OnInfoGamestatChanged = engine::Event<float, float>;

class InfoGamestat {
public:
    // --- Authored ---
    TypeOfGamestat Type;
    int Priority = 0; // display priority, higher first
    EnumFloatFormat FormatValue = EnumFloatFormat::None;
    TypeOfText text;          // localized display name
    float ValueDefault = 0.f; // current value after a reset; default of every saved value
    bool isShowStatMenu_BestSection = true;
    bool isShowStatMenu_TotalSection = true;

    // --- Run time ---
    int NbTimeShown = 0; // widgets that showed this statistic; not saved

private:
    float _valCurrent = -1.f;

public:
    OnInfoGamestatChanged OnValueCurrentChanged;
    OnInfoGamestatChanged OnValueCurrentPersistentChanged;

private:
    float _valCurrentPersistent = -1.f;

public:
    float ValueMax = 0.f;        // saved
    bool IsNewMaxRecord = false; // raised since the last reset
    float ValueMaxSinceReset = 0.f;
    float ValueMin = 0.f;        // saved
    bool IsNewMinRecord = false; // lowered since the last reset

private:
    float _valCumulated = 0.f; // sum of the current values at past resets; saved (plus current)
    // The current value still holds its construction value: no game has set it yet.
    bool _isValCurrentUnset = true;

public:
    // --- Values ---
    float ValueCurrent() const { return _valCurrent; }
    void SetValueCurrent(float v);
    void SetValueCurrentForced(float v) { SetValueCurrent(v); }
    float ValueCurrentPersistent() const { return _valCurrentPersistent; }
    void SetValueCurrentPersistent(float p);
    // Cumulated plus current. The setter writes the cumulated part alone.
    float ValueCumulated() const { return _valCumulated + _valCurrent; }
    void SetValueCumulated(float v) { _valCumulated = v; }
    // (Priority x 2 + 20 with a new maximum, else Priority) - NbTimeShown.
    int PriorityShowStat() const;

    // Current += valToAdd_, then persistent += valToAdd_.
    void AddToValueCurrent(float valToAdd_);
    // AddToValueCurrent of the difference to the current value.
    void SetNewValueCurrent(float valCurrentNew_);
    void OnNewMax(float value);
    void OnNewMin(float value);
    void OnUIShown() { ++NbTimeShown; }
    // The value as text in FormatValue; an unsupported format logs and gives "NO_FORMAT_<value>".
    std::string FormatMyValue(float value_) const;

    void Reset();
    // Reset, then the save manager writes the four saved values (nothing for a none type).
    void SaveToLocalSaveAndReset();
    // The save manager reads the four saved values (nothing for a none type).
    void LoadFromSerializedData();

    // Store keys: "iGamestat_" + Type text + suffix.
    std::string KeySaveValueMax() const;
    std::string KeySaveValueMin() const;
    std::string KeySaveValueCumulated() const;
    std::string KeySaveValueCurrentPersistent() const;

    std::string ToString() const;

    // --- By enumeration value, through the catalogue of the running game ---
    // The record, or nullptr (logged) when the catalogue has none at that index. A value outside
    // the enumeration throws std::out_of_range naming "type". Reads of a missing record give 0
    // and writes do nothing.
    static InfoGamestat* GetGameStat(EnumGamestatTypeStd type);
    // Every record in catalogue order (empty without a catalogue).
    static std::span<InfoGamestat> GetAllGamestats();
    static float GetValueCurrent(EnumGamestatTypeStd type);
    // 0 for a none reference.
    static float GetValueCurrent(const TypeOfGamestat& type);
    static float GetValueCurrentPersistent(EnumGamestatTypeStd type);
    static float GetValueMax(EnumGamestatTypeStd type);
    static float GetValueMaxSinceReset(EnumGamestatTypeStd type);
    static float GetValueCumulated(EnumGamestatTypeStd type);
    static void AddToValueCurrent(EnumGamestatTypeStd type, float valToAdd_);
    static void SetNewValueCurrent(EnumGamestatTypeStd type, float valCurrentNew_);
    static void AddToValuePersistent(EnumGamestatTypeStd type, float valToAdd_);
    static void SetNewValuePersistent(EnumGamestatTypeStd type, int valPersistentNew_);
    // For sorting: b.Priority - a.Priority (descending priority).
    static int Comparer_Priority(const InfoGamestat& a, const InfoGamestat& b);
    static int Comparer_PriorityShowStat(const InfoGamestat& a, const InfoGamestat& b);

private:
    // Persistent rule for an added amount: nothing when old + added equals old.
    void AddToPersistent(float valToAdd_);
};

// Replaces the loaded values of one statistic outside release mode (the progress simulator's list).
class OverrideGamestat {
public:
    TypeOfGamestat Type;
    float defaultValue = 0.f;
    bool isEnabled = false;
};
