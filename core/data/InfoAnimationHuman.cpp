/*
 * Looks up rows of the animation catalogue, by type or as a random dance. Both paths ask datalink
 * for the catalogue at each call and return a pointer to its own row, not a copy. The random draw
 * picks a type and then goes through the lookup by type.
 */
#include "core/data/InfoAnimationHuman.h"

#include "core/data/CoreData.h"
#include "core/data/GameLink.h"
#include "engine/base/Log.h"

#include <algorithm>
#include <cctype>
#include <vector>

InfoAnimationHuman* InfoAnimationHuman::GetInfoAnimationHuman(EnumAnimationHumanType AnimType) {
    // Called for its range check alone: a bad value throws here, before the catalogue is indexed.
    CheckedIndex(AnimType, "AnimType");
    CoreData* data = datalink::Catalogue();
    if (data == nullptr) {
        engine::Log::Error("[AllData] GetInfoAnimationHuman but there is no data catalogue: " +
                           EnumName(AnimType));
        return nullptr;
    }
    return data->GetInfoAnimationHuman(AnimType);
}

InfoAnimationHuman* InfoAnimationHuman::GetRandomDanceAnimation() {
    CoreData* data = datalink::Catalogue();
    if (data == nullptr) {
        engine::Log::Error("[AllData] GetRandomDanceAnimation but there is no data catalogue");
        return nullptr;
    }
    // At most one row per animation type: the list fits in a fixed array, no allocation per call.
    EnumAnimationHumanType dances[EnumCount<EnumAnimationHumanType>()];
    int count = 0;
    for (const InfoAnimationHuman& row : data->allAnimationHumanInfos) {
        // The type indexes kNames below, so an undefined one must be skipped; the count test keeps
        // writes inside the array.
        if (!IsDefined(row.AnimationType) || count == EnumCount<EnumAnimationHumanType>()) {
            continue;
        }
        const std::string_view name =
            EnumNames<EnumAnimationHumanType>::kNames[static_cast<size_t>(row.AnimationType)];
        const auto lower = [](char c) {
            // std::tolower needs a value in the unsigned char range, and a plain char may be
            // negative.
            return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        };
        constexpr std::string_view kDance = "dance";
        const auto at = std::search(name.begin(), name.end(), kDance.begin(), kDance.end(),
                                    [&](char a, char b) { return lower(a) == b; });
        if (at != name.end()) {
            dances[count++] = row.AnimationType;
        }
    }
    if (count == 0) {
        engine::Log::Error("[AllData] GetRandomDanceAnimation but the catalogue holds no dance");
        return nullptr;
    }
    // The upper bound is excluded: three dances give index 0, 1 or 2. The empty case has returned
    // above.
    return GetInfoAnimationHuman(dances[datalink::RandomInt(0, count)]);
}
