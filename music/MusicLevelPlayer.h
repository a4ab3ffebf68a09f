#pragma once
// The run-time half of the music level tool: it takes a GameTrack, queues all its markers in time
// order and, each time the music's play position is reported (SetTimePosition), hands the receiver
// every marker whose time has come, each exactly once. Building and clearing the level belong to a
// game's subclass.

#include "music/GameTrack.h"

#include "engine/audio/AudioSource.h"
#include "engine/base/Event.h"
#include "engine/object/Component.h"
#include "engine/object/Transform.h"

#include <vector>

namespace music {

// What positions a level on its music: a timeline player or an editor's preview.
class ILevelTimeline {
public:
    virtual ~ILevelTimeline() = default;
    virtual void InstantiateLevel(const GameTrack& gameTrack) = 0;
    virtual void ClearLevel() = 0;
    virtual void SetTimePosition(double timePos) = 0;
};

// The receivers of due markers. The list is the player's own buffer: the same object every call,
// its contents valid until the next SetTimePosition or PrepareEvents.
using MarkerEventDelegate = engine::Event<const std::vector<const TrackMarkerData*>&>;

// Orders markers by position, ascending; an absent marker comes first.
struct MarkerDataComparer {
    bool operator()(const TrackMarkerData* a, const TrackMarkerData* b) const {
        if (a == nullptr || b == nullptr) {
            return a == nullptr && b != nullptr;
        }
        return a->position < b->position;
    }
};

class MusicLevelPlayer : public engine::Component, public ILevelTimeline {
public:
    // Takes the music's player (the audio source of this object, if any) and this object's
    // transform, the parent of the level's objects.
    void Init();

    void InstantiateLevel(const GameTrack& gameTrack) override;
    void ClearLevel() override;
    // Keeps `del` as the receiver (nullptr: none) and queues a copy of every marker of the track.
    void PrepareEvents(const GameTrack& gameTrack, MarkerEventDelegate* del);
    // Delivers every queued marker at or before `timePos`, in time order, in one call (possibly
    // with an empty list). Nothing without a receiver. Markers are never delivered twice, whatever
    // the position does, until PrepareEvents queues them again.
    void SetTimePosition(double timePos) override;
    // Nothing to repaint outside an editor.
    void RepaintEditorScene() {}

    // Markers still waiting.
    size_t PendingCount() const { return _sortedMarkers.size() - _next; }

    engine::AudioSource* TimelineDirector = nullptr;
    engine::Transform* LevelContainer = nullptr;

private:
    MarkerEventDelegate* _markerEventSender = nullptr;
    std::vector<TrackMarkerData> _markers;              // the queued copies, in track order
    std::vector<const TrackMarkerData*> _sortedMarkers; // into _markers, ascending by position
    size_t _next = 0;                                   // the first not yet delivered
    std::vector<const TrackMarkerData*> _dataListBuffer;
};

} // namespace music
