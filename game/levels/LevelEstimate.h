#pragma once
// How long a level takes when played well, from a simple model of the movement behaviours: for
// designers sizing a level and for the checks of the authored levels.
//
// The player's lane from the start to the finish line is cut into stretches at every piece's
// ends. On each stretch each offered form with a movement behaviour takes:
//   ground        length / defaultSpeed
//   ramp          slope length / rampSpeed
//   ice           length / iceSpeed
//   water         length / waterSpeed
//   air gap       no way across: the racer falls into the pit
//   wall          no way across
//   breakable     muscle: length / defaultSpeed (its punch opens the wall ahead of it); others: as a wall
// except the flyer, which is in the air: length / defaultSpeed everywhere, plus, at a wall or
// breakable wall, the climb (height - 0.5) / yGravity (its rising speed) before it clears the top.
// Switches are taken as instant and boosts, the water plunge and falls after flying are left out
// (a falling racer moves on at its default speed, much as on ground).

#include "game/levels/LevelDefinition.h"
#include "game/levels/RaceTuning.h"

#include <limits>
#include <vector>

inline constexpr float kNoWayAcross = std::numeric_limits<float>::infinity();

struct StretchEstimate {
    float from = 0.f; // x range
    float to = 0.f;
    TrackPieceKind terrain = TrackPieceKind::Ground; // the obstacle standing there, else the surface
    CharacterType bestForm = CharacterType::sprint;  // the offered form that crosses it soonest
    float bestSeconds = kNoWayAcross;                // kNoWayAcross when no offered form gets across
    float runnerUpSeconds = kNoWayAcross;            // the next quickest offered form
};

struct LevelEstimate {
    float seconds = 0.f; // start to finish line with the best form on every stretch
    std::vector<StretchEstimate> stretches;

    // The stretch that contains x (at a join, the one starting there); nullptr outside.
    const StretchEstimate* StretchAt(float x) const;
};

// Seconds `form` takes over [from, to] of `terrain` (a surface piece or an obstacle); `climb` adds
// the flyer's climb over an obstacle. kNoWayAcross when it cannot get across.
float EstimateSeconds(const TrackPiece& terrain, float from, float to, bool climb, CharacterType form,
                      const FormTuning& tuning);

// Forms without a behaviour of their own (climb, luge) among `offered` are left out.
LevelEstimate EstimateLevel(const LevelDefinition& level, const RaceTuning& tuning,
                            const std::vector<CharacterType>& offered);
