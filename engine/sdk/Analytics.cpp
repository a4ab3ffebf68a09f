/*
 * Turns each SDK call into one line of text, which Record logs and keeps in a bounded list.
 * Nothing here waits for Initialize: events that come earlier are recorded too, and the flag only
 * feeds IsInitialized. The installed pointer decides which object GetAnalytics hands out, with a
 * static desktop instance as the fallback.
 */
#include "engine/sdk/Analytics.h"

#include "engine/base/Log.h"
#include "engine/sdk/AdMediation.h"

#include <charconv>

namespace engine::sdk {

namespace {

// Gives the shortest text that reads back as the same double, whatever the locale. A float
// argument is widened first, so 2.5f gives 2.5 but 0.1f gives 0.10000000149011612.
std::string FormatNumber(double value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

const char* Flag(bool b) {
    return b ? "1" : "0";
}

Analytics* g_installed = nullptr;

} // namespace

const char* ToString(ProgressionStatus status) {
    switch (status) {
    case ProgressionStatus::Start:
        return "Start";
    case ProgressionStatus::Complete:
        return "Complete";
    case ProgressionStatus::Fail:
        return "Fail";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "?";
}

const char* ToString(ResourceFlowType flow) {
    switch (flow) {
    case ResourceFlowType::Source:
        return "Source";
    case ResourceFlowType::Sink:
        return "Sink";
    }
    return "?";
}

void DesktopAnalytics::Record(std::string call) {
    Log::Info("[Analytics] " + call);
    // At 512 lines the oldest 256 go and the new one makes 257, so the size then moves between 257
    // and 512. An index into Calls() therefore does not stay tied to one call.
    if (_calls.size() >= 2 * kKeptCalls) {
        // Dropped in halves, so that a call moves the kept ones only now and then.
        _calls.erase(_calls.begin(), _calls.begin() + static_cast<std::ptrdiff_t>(kKeptCalls));
    }
    // The text is moved away here, so logging has to come before this.
    _calls.push_back(std::move(call));
}

void DesktopAnalytics::Configure(const AnalyticsSettings& settings) {
    _settings = settings;
    Record("Configure(build=" + settings.buildNumber +
           ", criticalFps=" + std::to_string(settings.criticalFpsThreshold) +
           ", errors=" + Flag(settings.submitErrors) + ", averageFps=" + Flag(settings.submitAverageFps) +
           ", criticalFpsEvents=" + Flag(settings.submitCriticalFps) + ")");
}

void DesktopAnalytics::Initialize() {
    _initialized = true;
    Record("Initialize()");
}

void DesktopAnalytics::ProgressionEvent(ProgressionStatus status, std::string_view progression) {
    Record(std::string("ProgressionEvent(") + ToString(status) + ", " + std::string(progression) + ")");
}

void DesktopAnalytics::DesignEvent(std::string_view eventId) {
    Record("DesignEvent(" + std::string(eventId) + ")");
}

void DesktopAnalytics::ResourceEvent(ResourceFlowType flow, std::string_view currency, float amount,
                                     std::string_view itemType, std::string_view itemId) {
    Record(std::string("ResourceEvent(") + ToString(flow) + ", " + std::string(currency) + ", " +
           FormatNumber(amount) + ", " + std::string(itemType) + ", " + std::string(itemId) + ")");
}

void DesktopAnalytics::AdImpressionEvent(const AdImpression& impression) {
    Record("AdImpressionEvent(" + impression.adNetwork + ", " + impression.adFormat + ", " +
           impression.adUnit + ", " + impression.placement + ", " + FormatNumber(impression.revenue) + " " +
           impression.currency + ")");
}

Analytics& GetAnalytics() {
    static DesktopAnalytics desktop;
    return g_installed != nullptr ? *g_installed : desktop;
}

void SetAnalytics(Analytics* sdk) {
    g_installed = sdk;
}

} // namespace engine::sdk
