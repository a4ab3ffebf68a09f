#pragma once
// The platform's advertising-identifier request. It answers asynchronously; answers are handed to
// their callbacks by DispatchAnswers() on the calling thread, which the runtime calls between
// frames (through DispatchCallbacks below), so a callback always runs on the main thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine::sdk {

struct AdvertisingIdAnswer {
    std::optional<std::string> identifier; // absent when the platform has none
    bool trackingEnabled = false;
    std::string error; // empty when the request went well
};

using AdvertisingIdCallback = std::function<void(const AdvertisingIdAnswer&)>;

class AdvertisingIdSource {
public:
    virtual ~AdvertisingIdSource() = default;
    virtual void RequestAdvertisingIdentifierAsync(AdvertisingIdCallback callback) = 0;
    // Calls the callbacks of the answers that have arrived, in request order.
    virtual void DispatchAnswers() = 0;
};

// Answers every request with the same identifier at the next dispatch. By default the all-zero
// identifier with tracking off, which is what a phone gives when the user limits ad tracking.
class DesktopAdvertisingId final : public AdvertisingIdSource {
public:
    explicit DesktopAdvertisingId(
        std::optional<std::string> identifier = "00000000-0000-0000-0000-000000000000",
        bool trackingEnabled = false);
    void RequestAdvertisingIdentifierAsync(AdvertisingIdCallback callback) override;
    void DispatchAnswers() override;
    int Requests() const { return _requests; }

private:
    AdvertisingIdAnswer _answer;
    std::vector<AdvertisingIdCallback> _waiting;
    int _requests = 0;
};

AdvertisingIdSource& GetAdvertisingIdSource();
void SetAdvertisingIdSource(AdvertisingIdSource* source); // nullptr: the desktop default again

// Delivers whatever the installed SDKs answered since the last call. Main thread, between frames.
void DispatchCallbacks();

} // namespace engine::sdk
