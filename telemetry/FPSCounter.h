#pragma once
// The developer's frame-rate readout: shows the meter's rate (at least two digits) in a text,
// coloured by a gradient evaluated at rate / target frame rate (60 when no positive target is
// set). Init() hides it; ToggleFrameRate() shows or hides it.

#include "engine/base/Color.h"
#include "engine/object/Component.h"

#include <memory>
#include <vector>

namespace engine {
class Text;
} // namespace engine

namespace telemetry {

// Colour keys on [0, 1], interpolated linearly; clamped outside the keys.
struct ColorGradient {
    struct Key {
        float time;
        engine::Color color;
    };
    std::vector<Key> keys; // in increasing time
    engine::Color Evaluate(float time) const;
};

class FPSCounter : public engine::Component {
public:
    // --- Editor-set ---
    ColorGradient gradientFramerate;
    engine::Text* txt = nullptr;
    int frameCount = 20; // not read

    ~FPSCounter() override;

    void Init();
    void ToggleFrameRate();
    void OnFpsUpdated(int fps);

    // Engine calls: subscribes to the core game manager's meter before the first frame, unsubscribes
    // when destroyed.
    void Start() override;
    void OnDestroy() override;

private:
    void Unsubscribe();

    std::vector<float> _allFramesRateForPeriod; // not read
    std::shared_ptr<FPSCounter*> _self;         // held weakly by the meter's handler
    int _subscription = 0;
};

} // namespace telemetry
