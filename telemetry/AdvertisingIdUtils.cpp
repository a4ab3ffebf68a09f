#include "telemetry/AdvertisingIdUtils.h"

#include "engine/sdk/AdvertisingId.h"

namespace telemetry {

void AdvertisingIdUtils::GetAsyncAdvertisingId(Callback callback) {
    if (_advertisingId) {
        callback(_advertisingId);
        return;
    }
    // The tracking flag and the error text of the answer are not used.
    engine::sdk::GetAdvertisingIdSource().RequestAdvertisingIdentifierAsync(
        [callback = std::move(callback)](const engine::sdk::AdvertisingIdAnswer& answer) {
            _advertisingId = answer.identifier;
            callback(_advertisingId);
        });
}

} // namespace telemetry
