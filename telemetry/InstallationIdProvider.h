#pragma once
// The installation identifier: one random (version 4) UUID per installation of the game, written as
// 36 lower-case characters (8-4-4-4-12 hexadecimal digits), made on the first start and kept in the
// engine's key-value store under "installation_id". Every event and every session ping names the
// installation with it. It is an identifier: never logged.

#include <string>
#include <string_view>

namespace telemetry {

class InstallationIdProvider {
public:
    static constexpr const char* InstallationIdKey = "installation_id";

    // Reads the identifier, or makes and stores one (see GetOrGenerateInstallationId).
    InstallationIdProvider();

    const std::string& GetInstallationId() const { return _installationId; }

    // The stored identifier when it has the form above; otherwise (none, empty, or any other text,
    // which is logged) a new UUID, stored and flushed to disk at once, so that every provider of
    // this installation gives the same text.
    static std::string GetOrGenerateInstallationId();
    // 36 characters: lower-case hexadecimal digits in groups of 8-4-4-4-12 joined by hyphens.
    static bool IsWellFormed(std::string_view id);
    // A new random UUID in the form above.
    static std::string NewUuid();

private:
    std::string _installationId;
};

} // namespace telemetry
