/*
 * Searches the overrides in list order, a search both queries share.
 */
#include "core/ProgressSimulator.h"

const OverrideGamestat* ProgressSimulator::GetSimulatedGameStatInfo(const TypeOfGamestat& typeToCheck_) const {
    for (const OverrideGamestat& o : allGamestatOverride) {
        if (o.Type.CheckEquals(&typeToCheck_)) {
            return &o;
        }
    }
    return nullptr;
}

bool ProgressSimulator::HasOverride(const TypeOfGamestat& typeToCheck_) const {
    const OverrideGamestat* o = GetSimulatedGameStatInfo(typeToCheck_);
    // Only the first match counts, so a disabled one hides an enabled duplicate behind it.
    return o != nullptr && o->isEnabled;
}
