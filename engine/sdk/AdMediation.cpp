/*
 * Keeps each reported impression in memory and then raises the event, so a subscriber that reads
 * the record already finds the impression there.
 */
#include "engine/sdk/AdMediation.h"

#include "engine/base/Log.h"
#include "engine/sdk/Analytics.h"

namespace engine::sdk {

namespace {
AdMediation* g_installed = nullptr;
} // namespace

void DesktopAdMediation::ReportImpression(const AdImpression& impression) {
    Log::Info("[AdMediation] impression " + impression.adFormat + " from " + impression.adNetwork);
    _impressions.push_back(impression);
    _impressionReported.Invoke(impression);
}

int SubscribeAnalyticsToImpressions(AdMediation& mediation, Analytics& analytics) {
    // The handler holds this analytics object by reference, so the object must outlive the
    // subscription; a later SetAnalytics does not redirect it.
    return mediation.ImpressionReported().Subscribe(
        [&analytics](const AdImpression& impression) { analytics.AdImpressionEvent(impression); });
}

AdMediation& GetAdMediation() {
    static DesktopAdMediation desktop;
    return g_installed != nullptr ? *g_installed : desktop;
}

void SetAdMediation(AdMediation* sdk) {
    g_installed = sdk;
}

} // namespace engine::sdk
