#pragma once
// The attribution SDK as the telemetry sender uses it: debug switch, initialisation with a
// developer key and an application id, the customer user id, start, and the device identifier it
// gives out once started. The desktop implementation records the calls and logs them with the key
// and the identifiers masked.

#include <string>
#include <string_view>
#include <vector>

namespace engine::sdk {

class Attribution {
public:
    virtual ~Attribution() = default;
    virtual void SetIsDebug(bool isDebug) = 0;
    virtual void InitSDK(std::string_view devKey, std::string_view appId) = 0;
    virtual void SetCustomerUserId(std::string_view userId) = 0;
    virtual void Start() = 0;
    // The SDK's identifier of this device; empty until the SDK has started.
    virtual std::string GetDeviceIdentifier() const = 0;
};

class DesktopAttribution final : public Attribution {
public:
    // `deviceIdentifier` is what Start gives out; when empty, Start makes one in the SDK's form
    // (milliseconds since the epoch, a hyphen, seven digits).
    explicit DesktopAttribution(std::string deviceIdentifier = "");

    void SetIsDebug(bool isDebug) override;
    void InitSDK(std::string_view devKey, std::string_view appId) override;
    void SetCustomerUserId(std::string_view userId) override;
    // Without InitSDK first nothing starts (a warning is logged).
    void Start() override;
    std::string GetDeviceIdentifier() const override { return _started ? _deviceIdentifier : std::string(); }

    // One line per call with the values as given (the record stays in memory; only the log masks),
    // for example "InitSDK(<key>, )".
    const std::vector<std::string>& Calls() const { return _calls; }
    bool IsStarted() const { return _started; }
    const std::string& DevKey() const { return _devKey; }
    const std::string& CustomerUserId() const { return _customerUserId; }

private:
    std::vector<std::string> _calls;
    std::string _deviceIdentifier;
    std::string _devKey;
    std::string _customerUserId;
    bool _initialized = false;
    bool _started = false;
};

Attribution& GetAttribution();
void SetAttribution(Attribution* sdk); // nullptr: the desktop default again

} // namespace engine::sdk
