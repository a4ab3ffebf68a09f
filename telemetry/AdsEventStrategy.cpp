/*
 * Sends the ad event at once for a rewarded ad, but for an interstitial only when enough time has
 * accumulated.
 */
#include "telemetry/AdsEventStrategy.h"

#include "telemetry/EventManager.h"
#include "telemetry/Precondition.h"

#include <stdexcept>
#include <string>

namespace telemetry {

AdsEventStrategyImpl::AdsEventStrategyImpl(EventManager* eventManager) : _eventManager(eventManager) {
    Precondition::CheckNotNull(eventManager);
}

void AdsEventStrategyImpl::SendAdEventIfAppropriate(AdType adType) {
    switch (adType) {
    case AdType::Rewarded:
        break;
    case AdType::Interstitial:
        if (_currentAccumulatedTime < MIN_TIME_BEFORE_DISPLAYING_ADS) {
            return;
        }
        break;
    default:
        throw std::out_of_range("adType: " + std::to_string(static_cast<int>(adType)) + " is not an ad type");
    }
    // Reached by both kinds, so a rewarded ad also restarts the interstitial's wait; a refused
    // interstitial leaves the time untouched.
    _currentAccumulatedTime = 0.f;
    _eventManager->SendAdCouldBeDisplayedEvent();
}

} // namespace telemetry
