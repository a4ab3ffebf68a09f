#pragma once
// Facts about the device: its model, its country and its platform. This build runs as an Android
// device: the platform answers are fixed.

#include <memory>
#include <string>

namespace telemetry {

enum class DeviceTarget { Android = 0, Ios = 1, NotSupported = 2 };
enum class RuntimeType { Android = 0, Ios = 1, Editor = 2, NotSupported = 3 };

class DeviceManager {
public:
    virtual ~DeviceManager() = default;
    virtual std::string GetDeviceType() const = 0;
    virtual std::string GetDeviceCountry() const = 0;
    virtual bool IsIpad() const = 0;
    virtual bool IsIphoneWithNotch() const = 0;
    virtual bool IsEditor() const = 0;
    virtual bool IsDevelopmentBuild() const = 0;
    virtual RuntimeType GetRuntimeType() const = 0;
    virtual DeviceTarget GetDeviceTarget() const = 0;
};

class DeviceManagerImpl final : public DeviceManager {
public:
    DeviceManagerImpl(std::string deviceType, std::string deviceCountry)
        : _deviceType(std::move(deviceType)), _deviceCountry(std::move(deviceCountry)) {}

    std::string GetDeviceType() const override { return _deviceType; }
    std::string GetDeviceCountry() const override { return _deviceCountry; }
    bool IsIpad() const override { return false; }
    bool IsIphoneWithNotch() const override { return false; }
    bool IsEditor() const override { return false; }
    bool IsDevelopmentBuild() const override { return false; }
    RuntimeType GetRuntimeType() const override { return RuntimeType::Android; }
    DeviceTarget GetDeviceTarget() const override { return DeviceTarget::Android; }

private:
    std::string _deviceType;    // the device model
    std::string _deviceCountry; // upper-case country code, or empty
};

class DeviceModule {
public:
    // A new device manager with the engine's device model and the locale's country.
    std::unique_ptr<DeviceManager> ProvideDeviceManager() const;
    static std::string ProvideDeviceType();
    // GetLocaleCode(), or the empty text when there is none.
    static std::string ProvideDeviceCountry();
    // The country of the operating system's default locale, upper-cased ("fr_FR.UTF-8" gives "FR");
    // empty when the locale names none ("C", "POSIX", "en"). Read from LC_ALL, else LC_MESSAGES,
    // else LANG, as the C library chooses the locale of messages.
    static std::string GetLocaleCode();
};

} // namespace telemetry
