#pragma once
// The recent trail of an object's positions, up to a maximum path length, and where the object
// was a given path length ago (followers, trails). Positions are kept oldest first; an append that
// makes the trail longer than its maximum drops the oldest points until it fits.
//
// The trail's storage grows to the most points it ever held and is reused after that: a steady
// trail appends and drops without allocating.

#include "engine/base/Math.h"
#include "engine/object/Component.h"

#include <vector>

class PastRecorder : public engine::Component {
public:
    // Editor-set: the sample (and a game's debug view) draw the trail when set.
    bool showDebug = false;
    // Oldest first.
    std::vector<engine::Vector3> allPos;

    // The trail's maximum path length.
    void StartRecordPositions(float distMax_);
    // Appends pos as the newest position (a repeat of the newest is ignored), then drops the
    // oldest positions while the trail is longer than its maximum.
    void UpdateNewPosition(const engine::Vector3& pos);
    // A straight trail along +x in steps of 0.1, as long as the maximum allows, ending at posFrom.
    void GeneratePositionsAfterTeleport(const engine::Vector3& posFrom);
    // The point distFromOrigin_ of path length back from the newest position; posFallback_ when
    // the trail is shorter than that.
    engine::Vector3 GetPosAtDist(float distFromOrigin_, const engine::Vector3& posFallback_);

    int NbRecords() const { return static_cast<int>(allPos.size()); }
    // Positions, from the second newest back, within distThreshold_ (straight line) of the newest,
    // up to the first one farther away. The trail must not be empty.
    int NbRecordsNearOrigin(float distThreshold_) const;
    // The trail's path length: the sum of the distances between consecutive positions.
    float DistPast() const { return _distPast; }
    float DistMax() const { return _distMax; }
    // Empties the trail (a new run); the maximum stays.
    void Clear();

private:
    float SumOfSegments() const;

    float _distMax = 0.f;
    // Working values of the last GetPosAtDist: the path length summed so far, the length of the
    // segment looked at and the fraction of it, from its older end, where the point lies.
    float _dist = 0.f;
    float _distBetween = 0.f;
    float _t = 0.f;
    float _distPast = 0.f; // kept with every append and drop, so that reading it costs nothing
};
