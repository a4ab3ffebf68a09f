/*
 * Looks up the core manager at each draw, so the local generator, kept between calls, serves only
 * while no manager exists.
 */
#include "game/manager/RaceRandom.h"

#include "core/CoreGameManager.h"

#include "engine/base/Random.h"

float RaceRandomRange(float minIncluded, float maxIncluded) {
    if (CoreGameManager* core = CoreGameManager::Instance()) {
        return core->RandomRange(minIncluded, maxIncluded);
    }
    static engine::Random standalone(0);
    return standalone.NextFloat(minIncluded, maxIncluded);
}
