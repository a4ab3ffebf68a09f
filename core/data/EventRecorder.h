#pragma once
// Recorders of the recent past that game code places on its objects.
//
// EventRecorder keeps a fixed number of time-stamped gameplay events (combo hits) on the game
// clock, the current value of the TimePlayedSecs statistic (seconds of running game time in this
// game, back to its default at each new game), and counts how many of an event happened in the
// last N seconds, for streak and combo rules. An event leaves its slot when it is older than the
// keeping time, or when the clock has gone back below its stamp (a new game began).
//
// The slots are made once by InitRecord; recording, counting and expiry scan them in place and
// never allocate.

#include "core/data/DataEnums.h"

#include "engine/object/Component.h"

#include <vector>

// One slot of an EventRecorder.
class EventToRecord {
public:
    EnumEventToRecord eventToRecord = EnumEventToRecord::None; // None: a free slot
    float timeGameRecorded = 0.f;                              // the game clock when recorded

    // Holds the event, stamped with the game clock now.
    void Setup(EnumEventToRecord eventNew_);
    void Reset() { eventToRecord = EnumEventToRecord::None; }
    bool IsFree() const { return eventToRecord == EnumEventToRecord::None; }
    // Recorded within the look-back before timeNow_. A stamp later than timeNow_ belongs to a game
    // before the clock went back: the slot is freed and the answer is false.
    bool IsNearTimeNow(float timeNow_, float durationLookBackSecs_);
    // That event, and near the time now as above.
    bool Matches(EnumEventToRecord eventToMatch_, float timeNow_, float durationLookBackSecs_);
};

class EventRecorder : public engine::Component {
public:
    // Keeps events for timeMaxKeepEventSecs_ of game time, in nbMaxEventKeep_ slots (all free).
    void InitRecord(float timeMaxKeepEventSecs_, int nbMaxEventKeep_);
    // Frees every slot.
    void Reset();
    // Frees the slots that expired or that a restarted clock left in the future; the owner calls
    // it every frame.
    void DoUpdate();
    // Into the first free slot, stamped with the game clock; with none free the event is dropped
    // and logged.
    void RecordEventNow(EnumEventToRecord event_);
    // Slots of event_ recorded within the last durationLookBackSecs_ of the game clock.
    int CheckEventStreakLastXSecs(EnumEventToRecord event_, float durationLookBackSecs_);

    const std::vector<EventToRecord>& Slots() const { return _allEventsRecorded; }
    float TimeMaxKeepEventSecs() const { return _timeMaxKeepEventSecs; }

    // The game clock the recorders read: the current TimePlayedSecs.
    static float GameClock();

private:
    std::vector<EventToRecord> _allEventsRecorded;
    int _nbEventsMax = 0;
    float _timeMaxKeepEventSecs = 0.f;
};
