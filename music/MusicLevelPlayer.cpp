#include "music/MusicLevelPlayer.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"

#include <algorithm>
#include <cmath>

namespace music {

void MusicLevelPlayer::Init() {
    TimelineDirector = GetGameObject().GetComponent<engine::AudioSource>();
    LevelContainer = &GetTransform();
}

void MusicLevelPlayer::InstantiateLevel(const GameTrack& /*gameTrack*/) {
    engine::Log::Info("Override this to instantiate your level");
}

void MusicLevelPlayer::ClearLevel() {
    engine::Log::Info("Override this to clear your level");
}

void MusicLevelPlayer::PrepareEvents(const GameTrack& gameTrack, MarkerEventDelegate* del) {
    _markerEventSender = del;
    _markers.clear();
    _sortedMarkers.clear();
    _dataListBuffer.clear();
    for (const TrackGroup& group : gameTrack.groups) {
        for (const TrackLine& line : group.trackList) {
            _markers.insert(_markers.end(), line.markers.begin(), line.markers.end());
        }
    }
    _sortedMarkers.reserve(_markers.size());
    _next = 0;
    for (const TrackMarkerData& m : _markers) {
        // A marker without a time is never due; it would only stand in the queue's way.
        if (!std::isnan(m.position)) {
            _sortedMarkers.push_back(&m);
        }
    }
    std::stable_sort(_sortedMarkers.begin(), _sortedMarkers.end(), MarkerDataComparer{});
    // Every later delivery fits in the buffer, so reporting positions allocates nothing.
    _dataListBuffer.reserve(_sortedMarkers.size());
}

void MusicLevelPlayer::SetTimePosition(double timePos) {
    if (_markerEventSender == nullptr) {
        return;
    }
    _dataListBuffer.clear();
    // The queue is sorted, so the due markers are the ones at its front.
    while (_next < _sortedMarkers.size() && _sortedMarkers[_next]->position <= timePos) {
        _dataListBuffer.push_back(_sortedMarkers[_next]);
        ++_next;
    }
    _markerEventSender->Invoke(_dataListBuffer);
}

} // namespace music
