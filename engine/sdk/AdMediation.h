#pragma once
// The ad-mediation SDK, reduced to what the framework uses: its ad-impression reports, which the
// analytics SDK subscribes to. The desktop implementation records each report and passes it on.

#include "engine/base/Event.h"

#include <string>
#include <vector>

namespace engine::sdk {

class Analytics;

struct AdImpression {
    std::string adNetwork;
    std::string adUnit;
    std::string adFormat; // "interstitial", "rewarded", "banner"
    std::string placement;
    std::string currency; // of the revenue, "USD"
    double revenue = 0.0;
};

class AdMediation {
public:
    virtual ~AdMediation() = default;
    // Called by the mediation layer when an ad has been shown.
    virtual void ReportImpression(const AdImpression& impression) = 0;
    // Raised for every report, in subscription order.
    Event<const AdImpression&>& ImpressionReported() { return _impressionReported; }

protected:
    Event<const AdImpression&> _impressionReported;
};

class DesktopAdMediation final : public AdMediation {
public:
    void ReportImpression(const AdImpression& impression) override;
    const std::vector<AdImpression>& Impressions() const { return _impressions; }

private:
    std::vector<AdImpression> _impressions;
};

// Subscribes `analytics` to every impression `mediation` reports; returns the subscription id.
int SubscribeAnalyticsToImpressions(AdMediation& mediation, Analytics& analytics);

AdMediation& GetAdMediation();
void SetAdMediation(AdMediation* sdk); // nullptr: the desktop default again

} // namespace engine::sdk
