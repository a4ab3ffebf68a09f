/*
 * Gives the installation its lasting identifier by reading it from the engine's key-value store,
 * or, when none is there, building a random UUID and saving it before handing it out.
 */
#include "telemetry/InstallationIdProvider.h"

#include "engine/store/KeyValueStore.h"

#include <array>
#include <cstdint>
#include <random>

namespace telemetry {

InstallationIdProvider::InstallationIdProvider() : _installationId(GetOrGenerateInstallationId()) {}

std::string InstallationIdProvider::NewUuid() {
    // Straight from the system's entropy source: installations must not share a seed.
    std::random_device entropy;
    std::array<uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        // Each draw supplies four bytes, lowest first, so four draws fill the array.
        const uint32_t word = entropy();
        for (std::size_t k = 0; k < 4; ++k) {
            bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
        }
    }
    // The low four bits stay random: 0xAB becomes 0x4B, so the third group starts with 4.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0Fu) | 0x40u); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3Fu) | 0x80u); // RFC 4122 variant
    constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes go before these bytes, two digits per byte: 32 digits and 4 dashes fill the 36
        // reserved.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0Fu];
    }
    return text;
}

std::string InstallationIdProvider::GetOrGenerateInstallationId() {
    engine::KeyValueStore& store = engine::KeyValueStore::Main();
    std::string id = store.GetString(InstallationIdKey);
    // An empty stored value counts as absent and is replaced.
    if (!id.empty()) {
        return id;
    }
    id = NewUuid();
    store.SetString(InstallationIdKey, id);
    store.Flush();
    return id;
}

} // namespace telemetry
