/*
 * Finds an animation's row through the catalogue that datalink supplies.
 */
#include "core/data/InfoAnimationHuman.h"

#include "core/data/CoreData.h"
#include "core/data/GameLink.h"
#include "engine/base/Log.h"

InfoAnimationHuman* InfoAnimationHuman::GetInfoAnimationHuman(EnumAnimationHumanType AnimType) {
    // Called only for its exception: a bad value throws even when there is no catalogue.
    CheckedIndex(AnimType, "AnimType");
    CoreData* data = datalink::Catalogue();
    if (data == nullptr) {
        engine::Log::Error("[AllData] GetInfoAnimationHuman but there is no data catalogue: " +
                           EnumName(AnimType));
        return nullptr;
    }
    return data->GetInfoAnimationHuman(AnimType);
}
