#pragma once
// The analytics SDK as the framework uses it: configuration, initialisation, progression, design
// and resource events, and the ad impressions it is subscribed to. The desktop implementation
// records every call (tests read the record) and logs it at info level.

#include <string>
#include <string_view>
#include <vector>

namespace engine::sdk {

struct AdImpression;

enum class ProgressionStatus { Start, Complete, Fail };
enum class ResourceFlowType { Source, Sink };

const char* ToString(ProgressionStatus status);
const char* ToString(ResourceFlowType flow);

struct AnalyticsSettings {
    std::string buildNumber;       // the application's build number
    int criticalFpsThreshold = 30; // frames per second below which a frame counts as critical
    bool submitErrors = true;
    bool submitAverageFps = true;
    bool submitCriticalFps = true;
};

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void Configure(const AnalyticsSettings& settings) = 0;
    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;
    // `progression` names the step, as "level3".
    virtual void ProgressionEvent(ProgressionStatus status, std::string_view progression) = 0;
    virtual void DesignEvent(std::string_view eventId) = 0;
    virtual void ResourceEvent(ResourceFlowType flow, std::string_view currency, float amount,
                               std::string_view itemType, std::string_view itemId) = 0;
    // Fed by the ad-mediation SDK's impression reports once subscribed (see AdMediation.h).
    virtual void AdImpressionEvent(const AdImpression& impression) = 0;
};

class DesktopAnalytics final : public Analytics {
public:
    void Configure(const AnalyticsSettings& settings) override;
    void Initialize() override;
    bool IsInitialized() const override { return _initialized; }
    void ProgressionEvent(ProgressionStatus status, std::string_view progression) override;
    void DesignEvent(std::string_view eventId) override;
    void ResourceEvent(ResourceFlowType flow, std::string_view currency, float amount,
                       std::string_view itemType, std::string_view itemId) override;
    void AdImpressionEvent(const AdImpression& impression) override;

    // One line per call, in order, for example "ProgressionEvent(Start, level3)": the most recent
    // ones, at least the last kKeptCalls (a long session does not keep every call forever).
    static constexpr size_t kKeptCalls = 256;
    const std::vector<std::string>& Calls() const { return _calls; }
    const AnalyticsSettings& Settings() const { return _settings; }
    void ClearCalls() { _calls.clear(); }

private:
    void Record(std::string call);

    std::vector<std::string> _calls;
    AnalyticsSettings _settings;
    bool _initialized = false;
};

// The analytics SDK in use: a process-wide DesktopAnalytics unless another was installed.
Analytics& GetAnalytics();
// Installs `sdk` (not owned; it must outlive its use), or the desktop default again for nullptr.
void SetAnalytics(Analytics* sdk);

} // namespace engine::sdk
