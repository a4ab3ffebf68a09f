/*
 * Times a level by cutting the player's lane into stretches at the piece ends and adding up the
 * quickest crossing of each. EstimateLevel finds a stretch's terrain from its middle, has
 * EstimateSeconds time the offered forms on it and keeps the best and second best times; StretchAt
 * later looks a stretch up by x. No state survives between calls, and one stretch that no form can
 * cross makes the total infinite.
 */
#include "game/levels/LevelEstimate.h"

#include <algorithm>
#include <cmath>

namespace {

// The behaviours' front ray is 0.5 above the feet: the flyer moves on once it is that close to
// the top.
constexpr float kFrontRayHeight = 0.5f;

} // namespace

float EstimateSeconds(const TrackPiece& terrain, float from, float to, bool climb, CharacterType form,
                      const FormTuning& tuning) {
    const float length = to - from;
    if (form == CharacterType::fly) {
        float seconds = length / tuning.defaultSpeed;
        // For a wall 3 high the flyer rises 3 - 0.5 = 2.5, so a yGravity of 5 adds 0.5 seconds.
        // The max keeps an obstacle lower than the ray from giving time back.
        if (climb && !IsSurface(terrain.kind)) {
            seconds += std::max(0.f, terrain.height - kFrontRayHeight) / tuning.yGravity;
        }
        return seconds;
    }
    switch (terrain.kind) {
    case TrackPieceKind::Ground:
        return length / tuning.defaultSpeed;
    case TrackPieceKind::Ramp:
        // A ramp rising 3 over a length of 4 counts as 5. The heights are taken at the ends of the
        // stretch, so a ramp cut in two is charged for its own part each time.
        return std::hypot(length, terrain.HeightAt(to) - terrain.HeightAt(from)) / tuning.rampSpeed;
    case TrackPieceKind::Ice:
        return length / tuning.iceSpeed;
    case TrackPieceKind::Water:
        return length / tuning.waterSpeed;
    case TrackPieceKind::BreakableWall:
        return form == CharacterType::muscle ? length / tuning.defaultSpeed : kNoWayAcross;
    case TrackPieceKind::AirGap:
    case TrackPieceKind::Wall:
        return kNoWayAcross;
    }
    return kNoWayAcross;
}

const StretchEstimate* LevelEstimate::StretchAt(float x) const {
    const StretchEstimate* found = nullptr;
    for (const StretchEstimate& s : stretches) {
        // Both ends count as inside and the loop runs on after a hit, so at a join the later
        // stretch wins. This needs the stretches in rising order of x, as EstimateLevel stores
        // them.
        if (x >= s.from && x <= s.to) {
            found = &s;
        }
    }
    return found;
}

LevelEstimate EstimateLevel(const LevelDefinition& level, const RaceTuning& tuning,
                            const std::vector<CharacterType>& offered) {
    const float begin = level.startX;
    const float end = level.finish.x;
    std::vector<float> cuts{begin, end};
    for (const TrackPiece& piece : level.track) {
        if (InLane(piece.lane, Lane::Player)) {
            for (float x : {piece.from, piece.to}) {
                if (x > begin && x < end) {
                    cuts.push_back(x);
                }
            }
        }
    }
    std::sort(cuts.begin(), cuts.end());
    // Neighbouring pieces share their ends, which would give stretches of no length. unique drops
    // only adjacent equals, so the sort must come first.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    const std::vector<const TrackPiece*> obstacles = level.ObstaclesOf(Lane::Player);
    LevelEstimate estimate;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const float from = cuts[i];
        const float to = cuts[i + 1];
        const float middle = 0.5f * (from + to);
        const TrackPiece* terrain = level.SurfaceAt(Lane::Player, middle);
        for (const TrackPiece* obstacle : obstacles) {
            // Since the lane is cut at the obstacle's ends too, a stretch lies wholly inside it or
            // wholly outside, and the middle decides for all of it.
            if (middle > obstacle->from && middle < obstacle->to) {
                terrain = obstacle;
            }
        }
        if (terrain == nullptr) {
            continue; // the reader refuses holes in the course
        }
        // The climb is charged once, on the stretch that begins where the obstacle begins. If a
        // surface join under a wall cuts it again, the second part adds none. The exact comparison
        // works because the cut is a copy of the same float.
        const bool climb = !IsSurface(terrain->kind) && from == terrain->from;
        StretchEstimate stretch{from, to, terrain->kind};
        for (CharacterType form : offered) {
            if (!HasOwnBehaviour(form)) {
                continue;
            }
            // Without this a repeat of the best form would become its own runner-up. The second
            // test is needed because bestForm holds a default before anything has been timed.
            if (form == stretch.bestForm && stretch.bestSeconds != kNoWayAcross) {
                continue; // offered twice
            }
            const float seconds = EstimateSeconds(*terrain, from, to, climb, form, tuning.Form(form));
            // Times of 4, 3 and 3.5 give best 4, then best 3 with runner-up 4, then runner-up 3.5.
            // On a tie the form offered first stays best and the other becomes runner-up.
            if (seconds < stretch.bestSeconds) {
                stretch.runnerUpSeconds = stretch.bestSeconds;
                stretch.bestSeconds = seconds;
                stretch.bestForm = form;
            } else if (seconds < stretch.runnerUpSeconds) {
                stretch.runnerUpSeconds = seconds;
            }
        }
        estimate.seconds += stretch.bestSeconds;
        estimate.stretches.push_back(stretch);
    }
    return estimate;
}
