#pragma once
// The social SDK as the loading scene uses it: initialise (with a completion callback) and report
// that the application was activated.

#include <functional>
#include <string>
#include <vector>

namespace engine::sdk {

class Social {
public:
    virtual ~Social() = default;
    virtual bool IsInitialized() const = 0;
    // `onInitialized` (may be empty) runs once the SDK is ready.
    virtual void Init(std::function<void()> onInitialized) = 0;
    virtual void ActivateApp() = 0;
};

class DesktopSocial final : public Social {
public:
    bool IsInitialized() const override { return _initialized; }
    // Ready at once: the callback runs before Init returns.
    void Init(std::function<void()> onInitialized) override;
    void ActivateApp() override;
    // "Init" and "ActivateApp" lines in call order.
    const std::vector<std::string>& Calls() const { return _calls; }

private:
    std::vector<std::string> _calls;
    bool _initialized = false;
};

Social& GetSocial();
void SetSocial(Social* sdk); // nullptr: the desktop default again

} // namespace engine::sdk
