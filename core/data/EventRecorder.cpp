/*
 * Keeps time-stamped events in a fixed set of slots and counts recent ones. InitRecord must run
 * first, since without slots RecordEventNow can store nothing. DoUpdate frees slots by age, and a
 * streak check also frees matching slots whose stamp lies ahead of the clock. Slots are reused in
 * place, so their order says nothing about the order of events.
 */
#include "core/data/EventRecorder.h"

#include "core/data/InfoGamestat.h"

#include "engine/base/Log.h"

void EventToRecord::Setup(EnumEventToRecord eventNew_) {
    eventToRecord = eventNew_;
    timeGameRecorded = EventRecorder::GameClock();
}

bool EventToRecord::IsNearTimeNow(float timeNow_, float durationLookBackSecs_) {
    if (timeNow_ < timeGameRecorded) {
        Reset();
        return false;
    }
    // The limit is inclusive: at time 100 with a look-back of 5, a stamp of 95 counts and 94.9
    // does not.
    return timeGameRecorded >= timeNow_ - durationLookBackSecs_;
}

bool EventToRecord::Matches(EnumEventToRecord eventToMatch_, float timeNow_, float durationLookBackSecs_) {
    if (eventToRecord != eventToMatch_) {
        return false;
    }
    return IsNearTimeNow(timeNow_, durationLookBackSecs_);
}

float EventRecorder::GameClock() {
    return InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::TimePlayedSecs);
}

void EventRecorder::InitRecord(float timeMaxKeepEventSecs_, int nbMaxEventKeep_) {
    _timeMaxKeepEventSecs = timeMaxKeepEventSecs_;
    // A negative count becomes 0, as the cast to size_t below would turn it into a huge size.
    _nbEventsMax = nbMaxEventKeep_ > 0 ? nbMaxEventKeep_ : 0;
    _allEventsRecorded.assign(static_cast<size_t>(_nbEventsMax), EventToRecord{});
}

void EventRecorder::Reset() {
    for (EventToRecord& slot : _allEventsRecorded) {
        slot.Reset();
    }
}

void EventRecorder::DoUpdate() {
    const float clock = GameClock();
    for (EventToRecord& slot : _allEventsRecorded) {
        if (slot.IsFree()) {
            continue;
        }
        // With a keeping time of 10 and the clock at 100, a stamp of 90 stays and 89.9 is freed.
        if (clock < slot.timeGameRecorded || slot.timeGameRecorded < clock - _timeMaxKeepEventSecs) {
            slot.Reset();
        }
    }
}

void EventRecorder::RecordEventNow(EnumEventToRecord event_) {
    for (EventToRecord& slot : _allEventsRecorded) {
        if (slot.IsFree()) {
            slot.Setup(event_);
            return;
        }
    }
    engine::Log::Error("[EventRecorder] RecordEventNow " + EnumName(event_) +
                       " but _allEventsRecorded is FULL!");
}

int EventRecorder::CheckEventStreakLastXSecs(EnumEventToRecord event_, float durationLookBackSecs_) {
    const float clock = GameClock();
    int count = 0;
    // Events that DoUpdate already freed are gone, so a look-back longer than the keeping time
    // finds no more.
    for (EventToRecord& slot : _allEventsRecorded) {
        if (slot.Matches(event_, clock, durationLookBackSecs_)) {
            ++count;
        }
    }
    return count;
}
