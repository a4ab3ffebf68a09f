#pragma once
// Development overrides of statistics at load time (outside release): a tester starts at a chosen
// level or balance. The save manager applies them when statistics are loaded.

#include "core/data/InfoGamestat.h"

#include "engine/object/Component.h"

#include <string>
#include <vector>

class ProgressSimulator : public engine::Component {
public:
    std::string NameSimulator; // a label
    std::vector<OverrideGamestat> allGamestatOverride;

    // The first override for that statistic, enabled or not; nullptr when none.
    const OverrideGamestat* GetSimulatedGameStatInfo(const TypeOfGamestat& typeToCheck_) const;
    // Such an override exists and is enabled.
    bool HasOverride(const TypeOfGamestat& typeToCheck_) const;

    // Reads the overrides from a content file, so that a tester changes them without a rebuild:
    //   {"NameSimulator": "label", "allGamestatOverride": [
    //       {"Type": "Level", "defaultValue": 12, "isEnabled": true}, ...]}
    // False, logged with the place of the problem, when the file is refused; nothing changes then.
    bool LoadFromContent(const std::string& path);
};
