/*
 * Makes the pool of an effect row at start-up and exposes the catalogue's rows as a span.
 */
#include "core/data/SpecialEffectInfos.h"

#include "core/data/CoreData.h"
#include "core/data/GameLink.h"
#include "core/things/Pool.h"

void SpecialEffectInfos::Init(CoreGameManager* /*game*/) {
    if (nbPooled > 0 && effect) {
        pool = Pool::Create(Name(), nbPooled, effect, true, datalink::EffectPoolsRoot());
    }
}

std::span<SpecialEffectInfos> SpecialEffectInfos::GetAllSpecialEffects() {
    CoreData* data = datalink::Catalogue();
    // The span refers to the catalogue's own rows, so writes through it change them.
    return data != nullptr ? std::span<SpecialEffectInfos>(data->allSFXInfos)
                           : std::span<SpecialEffectInfos>();
}
