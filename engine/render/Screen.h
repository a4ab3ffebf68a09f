#pragma once
// The screen the game draws on: its size in pixels and its safe area, the region no notch, camera
// hole or rounded corner covers. On the desktop the safe area is the whole window unless a notch
// is simulated (to see how screens fit on a phone); a phone's platform layer reports its insets.
// Pixels are counted from the bottom left, as Input and Camera give them.

#include "engine/render/UiLayout.h"

namespace engine {

class Screen {
public:
    static int Width();
    static int Height();
    // The screen less its insets (never negative in size).
    static Rect SafeArea();

    // Covers that many pixels at the top (a notch) and at the bottom (a home bar).
    static void SimulateNotch(float topInsetPixels, float bottomInsetPixels);
    // Insets on every side, in pixels; negative values count as 0.
    static void SetSafeAreaInsets(float left, float right, float top, float bottom);
    // The whole screen again.
    static void ResetSafeArea();
};

} // namespace engine
