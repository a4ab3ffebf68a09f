/*
 * Keeps the several values of a statistic in step, turns them into text and passes them to the
 * save manager. Changes to the current and persistent values end in their two setters, which raise
 * the event before storing. The add and set-new operations move both values, while SetValueCurrent
 * and Reset leave the persistent one alone. The static operations find the record with GetGameStat
 * and then use its members, so they share these rules.
 */
#include "core/data/InfoGamestat.h"

#include "core/data/CoreData.h"
#include "core/data/GameLink.h"
#include "core/data/SaveManager.h"
#include "engine/base/Log.h"

#include <charconv>
#include <cmath>

namespace {

// Shortest text that reads back as the same float ("-1", "0.6", "1e+20"), never locale-dependent.
std::string ShortestText(float v) {
    // to_chars writes no terminating zero, so the string is built from the range up to result.ptr.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

// The callers ask for at most 2 decimals, so sign, point and decimals fit beside the 309 digits.
std::string FixedText(double v, int decimals) {
    char buffer[400]; // the largest finite double in fixed notation needs 309 digits
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// A whole number in at least two digits, the sign in front ("07", "-05", "123").
std::string TwoDigits(double whole) {
    // The sign is taken off before padding so that the zero lands behind it: -5 becomes "5", "05",
    // then "-05".
    std::string digits = FixedText(std::fabs(whole), 0);
    if (digits.size() < 2) {
        digits.insert(0, 1, '0');
    }
    return whole < 0 ? "-" + digits : digits;
}

// Whole seconds are split by flooring, and leading zero units are dropped. 3725.9 gives h = 1, m =
// 2, s = 5 and so "01:02:05"; 125 gives "02:05"; 59.9 gives "59s".
std::string DurationText(float value) {
    const double t = value;
    const double h = std::floor(t / 3600.0);
    const double m = std::floor((t - 3600.0 * h) / 60.0);
    const double s = std::floor(t) - 3600.0 * h - 60.0 * m;
    if (h == 0.0 && m == 0.0) {
        return TwoDigits(s) + "s";
    }
    if (h != 0.0) {
        return TwoDigits(h) + ":" + TwoDigits(m) + ":" + TwoDigits(s);
    }
    return TwoDigits(m) + ":" + TwoDigits(s);
}

// Reads give 0 and writes do nothing for a statistic the catalogue lacks (GetGameStat logged it).
template <class F> float ReadOr0(EnumGamestatTypeStd type, F read) {
    const InfoGamestat* stat = InfoGamestat::GetGameStat(type);
    return stat != nullptr ? read(*stat) : 0.f;
}

} // namespace

// --- Values --------------------------------------------------------------------------------------

void InfoGamestat::SetValueCurrent(float v) {
    if (v == _valCurrent) {
        return;
    }
    // Subscribers still read the old value.
    OnValueCurrentChanged.Invoke(_valCurrent, v);
    _valCurrent = v;
    _isValCurrentUnset = false;
    // The value is already stored and announced at this point; only the extremes below depend on
    // playing.
    if (!datalink::IsPlayerPlaying()) {
        return;
    }
    if (ValueMax < v) {
        OnNewMax(v);
    }
    if (ValueMaxSinceReset < v) {
        ValueMaxSinceReset = v;
    }
    if (v < ValueMin) {
        OnNewMin(v);
    }
}

// Unlike the current value, this one changes whether or not the player is playing.
void InfoGamestat::SetValueCurrentPersistent(float p) {
    if (p == _valCurrentPersistent) {
        return;
    }
    OnValueCurrentPersistentChanged.Invoke(_valCurrentPersistent, p);
    _valCurrentPersistent = p;
}

// Going through the setter gives the event and the no-change test. An amount too small for a
// float's precision is also no change: 16777216 + 1 rounds back to 16777216.
void InfoGamestat::AddToPersistent(float valToAdd_) {
    SetValueCurrentPersistent(_valCurrentPersistent + valToAdd_);
}

// With Priority 5 and 3 showings, a new maximum gives 5 * 2 + 20 - 3 = 27, no new maximum 5 - 3 =
// 2.
int InfoGamestat::PriorityShowStat() const {
    return (IsNewMaxRecord ? Priority * 2 + 20 : Priority) - NbTimeShown;
}

void InfoGamestat::AddToValueCurrent(float valToAdd_) {
    SetValueCurrent(_valCurrent + valToAdd_);
    AddToPersistent(valToAdd_);
}

// Current 10 set to 4 adds -6 to both values, so a persistent 50 becomes 44. In a fresh record
// both start at -1, so setting 5 adds 6 and both become 5.
void InfoGamestat::SetNewValueCurrent(float valCurrentNew_) {
    AddToValueCurrent(valCurrentNew_ - _valCurrent);
}

// Stores without comparing; the caller must have checked that value exceeds ValueMax, as
// SetValueCurrent does.
void InfoGamestat::OnNewMax(float value) {
    ValueMax = value;
    IsNewMaxRecord = true;
}

void InfoGamestat::OnNewMin(float value) {
    ValueMin = value;
    IsNewMinRecord = true;
}

std::string InfoGamestat::FormatMyValue(float value_) const {
    // The two format tests keep unsupported formats out of this shortcut, so that they reach the
    // error below even for "inf".
    if (!std::isfinite(value_) && FormatValue != EnumFloatFormat::None && IsDefined(FormatValue)) {
        return ShortestText(value_); // "inf", "nan": no digits to round
    }
    switch (FormatValue) {
    case EnumFloatFormat::Int:
        // Rounds down, not to nearest: 2.9 gives "2" and -0.5 gives "-1".
        return FixedText(std::floor(static_cast<double>(value_)) + 0.0, 0); // + 0.0: no "-0"
    case EnumFloatFormat::DurationSecs:
        return DurationText(value_);
    case EnumFloatFormat::Distance:
        return FixedText(value_, 1) + "m";
    case EnumFloatFormat::Float_F2:
        return FixedText(value_, 2);
    case EnumFloatFormat::None:
        break;
    }
    // Reached for None and also for a value outside the enumeration, which matches no case and is
    // logged as its integer.
    engine::Log::Error("[Tools] Format but FormatValue: " + EnumName(FormatValue) + " not yet supported");
    return "NO_FORMAT_" + ShortestText(value_);
}

// --- Reset, load and save --------------------------------------------------------------------------

void InfoGamestat::Reset() {
    if (Type.IsNone()) {
        return;
    }
    // Must come before the current value is overwritten. With 100 cumulated and a current value of
    // 12, the sum becomes 112.
    if (datalink::IsPlayerPlaying() && !_isValCurrentUnset) {
        _valCumulated += _valCurrent;
    }
    // Going back to the default can itself raise a new minimum or maximum while playing, so the
    // record flags and ValueMaxSinceReset are put back only after this call.
    SetValueCurrent(ValueDefault);
    // Needed although the setter clears it too: the setter returns early when the value already
    // equals ValueDefault.
    _isValCurrentUnset = false;
    IsNewMaxRecord = false;
    IsNewMinRecord = false;
    ValueMaxSinceReset = ValueDefault;
}

void InfoGamestat::SaveToLocalSaveAndReset() {
    if (Type.IsNone()) {
        return;
    }
    // Resetting first puts the finished game into the cumulated value before it is saved. The
    // reset stands even if there is no save manager.
    Reset();
    if (SaveManager* save = datalink::GameSaveManager()) {
        save->SaveInfoGamestat(*this);
    } else {
        engine::Log::Error("[Gamestat] SaveToLocalSaveAndReset but no save manager: " + Type.ToString());
    }
}

void InfoGamestat::LoadFromSerializedData() {
    if (Type.IsNone()) {
        return;
    }
    if (SaveManager* save = datalink::GameSaveManager()) {
        save->LoadInfoGamestat(*this);
    } else {
        engine::Log::Error("[Gamestat] LoadFromSerializedData but no save manager: " + Type.ToString());
    }
}

// The text of Type is part of each key, so changing it or a suffix means that values saved under
// the old key are no longer found.
std::string InfoGamestat::KeySaveValueMax() const {
    return "iGamestat_" + Type.ToString() + "_ValueMax";
}
std::string InfoGamestat::KeySaveValueMin() const {
    return "iGamestat_" + Type.ToString() + "_ValueMin";
}
std::string InfoGamestat::KeySaveValueCumulated() const {
    return "iGamestat_" + Type.ToString() + "_ValueCumulated";
}
std::string InfoGamestat::KeySaveValueCurrentPersistent() const {
    return "iGamestat_" + Type.ToString() + "_ValueCurrentPersistent";
}

// The cumulated figure printed here already includes the current value.
std::string InfoGamestat::ToString() const {
    return "[iGameStat] " + Type.ToString() + " (" + std::to_string(Priority) +
           ") Current: " + ShortestText(_valCurrent) + " Max: " + ShortestText(ValueMax) +
           " MaxSinceReset: " + ShortestText(ValueMaxSinceReset) +
           " Cumulated: " + ShortestText(ValueCumulated()) +
           " Persistent: " + ShortestText(_valCurrentPersistent);
}

// --- By enumeration value ------------------------------------------------------------------------

InfoGamestat* InfoGamestat::GetGameStat(EnumGamestatTypeStd type) {
    // Called for its exception alone, ahead of the catalogue lookup, so a bad value throws even
    // without a catalogue.
    CheckedIndex(type, "type");
    CoreData* data = datalink::Catalogue();
    if (data == nullptr) {
        engine::Log::Error("[Gamestat] GetGameStat but there is no data catalogue: " + EnumName(type));
        return nullptr;
    }
    return data->getInfoGamestat(type);
}

// The span views the catalogue's own records: writing through it changes the statistics, and it
// must not outlive them.
std::span<InfoGamestat> InfoGamestat::GetAllGamestats() {
    CoreData* data = datalink::Catalogue();
    return data != nullptr ? std::span<InfoGamestat>(data->allInfosGamestat) : std::span<InfoGamestat>();
}

float InfoGamestat::GetValueCurrent(EnumGamestatTypeStd type) {
    return ReadOr0(type, [](const InfoGamestat& s) { return s.ValueCurrent(); });
}

float InfoGamestat::GetValueCurrent(const TypeOfGamestat& type) {
    // Answered before any lookup, so a none reference neither logs an error nor reads entry 0.
    return type.IsNone() ? 0.f : GetValueCurrent(type.valStandard);
}

float InfoGamestat::GetValueCurrentPersistent(EnumGamestatTypeStd type) {
    return ReadOr0(type, [](const InfoGamestat& s) { return s.ValueCurrentPersistent(); });
}

float InfoGamestat::GetValueMax(EnumGamestatTypeStd type) {
    return ReadOr0(type, [](const InfoGamestat& s) { return s.ValueMax; });
}

float InfoGamestat::GetValueMaxSinceReset(EnumGamestatTypeStd type) {
    return ReadOr0(type, [](const InfoGamestat& s) { return s.ValueMaxSinceReset; });
}

float InfoGamestat::GetValueCumulated(EnumGamestatTypeStd type) {
    return ReadOr0(type, [](const InfoGamestat& s) { return s.ValueCumulated(); });
}

void InfoGamestat::AddToValueCurrent(EnumGamestatTypeStd type, float valToAdd_) {
    if (InfoGamestat* stat = GetGameStat(type)) {
        stat->AddToValueCurrent(valToAdd_);
    }
}

void InfoGamestat::SetNewValueCurrent(EnumGamestatTypeStd type, float valCurrentNew_) {
    if (InfoGamestat* stat = GetGameStat(type)) {
        stat->SetNewValueCurrent(valCurrentNew_);
    }
}

// Moves the persistent value alone; the current value and the extremes stay as they are.
void InfoGamestat::AddToValuePersistent(EnumGamestatTypeStd type, float valToAdd_) {
    if (InfoGamestat* stat = GetGameStat(type)) {
        stat->AddToPersistent(valToAdd_);
    }
}

void InfoGamestat::SetNewValuePersistent(EnumGamestatTypeStd type, int valPersistentNew_) {
    if (InfoGamestat* stat = GetGameStat(type)) {
        // Reaches the target by its difference: 30 set to 50 adds 20. The int becomes a float, so
        // beyond 16777216 not every whole number is kept exactly.
        stat->AddToPersistent(static_cast<float>(valPersistentNew_) - stat->ValueCurrentPersistent());
    }
}

// A three-way result, negative when a goes first: priorities 3 and 8 give 5, so b leads. std::sort
// needs a bool, so test the result for < 0 there.
int InfoGamestat::Comparer_Priority(const InfoGamestat& a, const InfoGamestat& b) {
    return b.Priority - a.Priority;
}

// The key depends on NbTimeShown and IsNewMaxRecord, so neither may change during a sort.
int InfoGamestat::Comparer_PriorityShowStat(const InfoGamestat& a, const InfoGamestat& b) {
    return b.PriorityShowStat() - a.PriorityShowStat();
}
