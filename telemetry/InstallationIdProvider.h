#pragma once
// The installation identifier: one random (version 4) UUID per installation of the game, written as
// 36 lower-case characters (8-4-4-4-12 hexadecimal digits), made on the first start and kept in the
// engine's key-value store under "installation_id". Every event and every session ping names the
// installation with it. It is an identifier: never logged.

#include <string>

namespace telemetry {

class InstallationIdProvider {
public:
    static constexpr const char* InstallationIdKey = "installation_id";

    // Reads the identifier, or makes and stores one (see GetOrGenerateInstallationId).
    InstallationIdProvider();

    const std::string& GetInstallationId() const { return _installationId; }

    // The stored identifier when there is a non-empty one; otherwise a new UUID, stored and flushed
    // to disk at once, so that every provider of this installation gives the same text.
    static std::string GetOrGenerateInstallationId();
    // A new random UUID in the form above.
    static std::string NewUuid();

private:
    std::string _installationId;
};

} // namespace telemetry
