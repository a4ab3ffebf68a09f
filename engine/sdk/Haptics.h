#pragma once
// The haptics package: the light impact played when the player picks up a coin.

namespace engine::sdk {

class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void LightImpact() = 0;
};

// A desktop has nothing to shake; it counts.
class DesktopHaptics final : public Haptics {
public:
    void LightImpact() override;
    int LightImpacts() const { return _lightImpacts; }

private:
    int _lightImpacts = 0;
};

Haptics& GetHaptics();
void SetHaptics(Haptics* sdk); // nullptr: the desktop default again

} // namespace engine::sdk
