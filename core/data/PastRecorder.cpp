/*
 * Keeps a trail of positions limited by path length and answers where the object was some distance
 * back along it. StartRecordPositions sets the limit that UpdateNewPosition trims to, so it comes
 * before the first position. _distPast must match allPos after each change.
 */
#include "core/data/PastRecorder.h"

#include <cassert>
#include <cmath>
#include <limits>

using engine::Vector3;

void PastRecorder::StartRecordPositions(float distMax_) {
    _distMax = distMax_;
}

void PastRecorder::Clear() {
    allPos.clear();
    _distPast = 0.f;
}

float PastRecorder::SumOfSegments() const {
    float sum = 0.f;
    for (size_t i = 1; i < allPos.size(); ++i) {
        sum += glm::distance(allPos[i - 1], allPos[i]);
    }
    return sum;
}

void PastRecorder::UpdateNewPosition(const Vector3& pos) {
    if (!allPos.empty()) {
        const float step = glm::distance(pos, allPos.back());
        // True just for a distance of zero, so the tiniest move is still recorded.
        if (step < std::numeric_limits<float>::denorm_min()) {
            return;
        }
        _distPast += step;
    }
    allPos.push_back(pos);
    if (_distPast <= _distMax) {
        return;
    }
    // Drop from the front in one go: the points are counted first, then erased together.
    size_t drop = 0;
    // With a maximum of 1 and points at x = 0, 0.4, 0.8 and 1.2, the length 1.2 falls to 0.8 after
    // one drop. The newest point is never dropped, even with a maximum of 0.
    float length = _distPast;
    while (length > _distMax && drop + 1 < allPos.size()) {
        length -= glm::distance(allPos[drop], allPos[drop + 1]);
        ++drop;
    }
    allPos.erase(allPos.begin(), allPos.begin() + static_cast<std::ptrdiff_t>(drop));
    // Summed again rather than subtracted, so that rounding never builds up over a long run.
    _distPast = SumOfSegments();
}

void PastRecorder::GeneratePositionsAfterTeleport(const Vector3& posFrom) {
    // A maximum of 1 gives 10 points, from x + 0.9 down to posFrom itself, added last to be the
    // newest.
    const int n = static_cast<int>(std::floor(_distMax / 0.1f));
    Clear();
    for (int k = n - 1; k >= 0; --k) {
        UpdateNewPosition(posFrom + Vector3(0.1f * static_cast<float>(k), 0.f, 0.f));
    }
}

Vector3 PastRecorder::GetPosAtDist(float distFromOrigin_, const Vector3& posFallback_) {
    _dist = 0.f;
    for (size_t i = allPos.size(); i-- > 1;) {
        const Vector3& newer = allPos[i];
        const Vector3& older = allPos[i - 1];
        _distBetween = glm::distance(older, newer);
        _dist += _distBetween;
        // For points x = 0, 1, 3 and a distance of 2.5, the second segment brings the sum to 3, so
        // _t is 0.5 and the result x = 0.5. A distance equal to the whole length gives the
        // fallback.
        if (distFromOrigin_ < _dist) {
            _t = (_dist - distFromOrigin_) / _distBetween;
            return older + (newer - older) * _t;
        }
    }
    return posFallback_;
}

int PastRecorder::NbRecordsNearOrigin(float distThreshold_) const {
    assert(!allPos.empty() && "NbRecordsNearOrigin needs a trail");
    if (allPos.empty()) {
        return 0;
    }
    const Vector3& origin = allPos.back();
    int count = 0;
    // Stops at the first far point, so older points where the path came back near are not counted.
    for (size_t i = allPos.size() - 1; i-- > 0;) {
        if (glm::distance(allPos[i], origin) > distThreshold_) {
            break;
        }
        ++count;
    }
    return count;
}
