#pragma once
// The frame-rate read-out: the frame-rate manager's figure with at least two digits, coloured by a
// gradient at the rate divided by the target frame rate (60 without a positive target).

#include "engine/base/Color.h"
#include "engine/object/Component.h"

#include <vector>

namespace engine {
class Text;
}

// Colour keys at times 0..1, blended linearly between them (clamped at both ends).
struct ColorGradient {
    struct Key {
        float time = 0.f;
        engine::Color color;
    };
    std::vector<Key> keys;
    engine::Color Evaluate(float t) const;
};

class FPSCounter : public engine::Component {
public:
    ColorGradient gradientFramerate{{{0.f, {1.f, 0.2f, 0.2f, 1.f}}, {0.5f, {1.f, 0.85f, 0.2f, 1.f}},
                                     {1.f, {0.3f, 1.f, 0.4f, 1.f}}}};
    engine::Text* txt = nullptr;
    int frameCount = 20; // not read

    // Hides the counter.
    void Init();
    void ToggleFrameRate();
    void OnFpsUpdated(int fps);

    void Start() override;
    void OnDestroy() override;

private:
    int _subscription = -1;
    void* _subscribedTo = nullptr;
};
