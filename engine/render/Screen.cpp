/*
 * Screen size is read from Camera on each call, while the insets sit in one shared static that
 * every setter replaces whole. SafeArea subtracts them afresh each time, so a resized window needs
 * no new inset call.
 */
#include "engine/render/Screen.h"

#include "engine/render/Camera.h"

#include <algorithm>

namespace engine {

namespace {
struct Insets {
    float left = 0.f;
    float right = 0.f;
    float top = 0.f;
    float bottom = 0.f;
};
Insets& I() {
    static Insets insets;
    return insets;
}
} // namespace

int Screen::Width() {
    return Camera::ScreenWidth();
}
int Screen::Height() {
    return Camera::ScreenHeight();
}

Rect Screen::SafeArea() {
    const Insets& i = I();
    const auto w = static_cast<float>(Width()), h = static_cast<float>(Height());
    // Insets wider than the screen leave an empty area at the middle rather than a negative one.
    const float left = std::min(i.left, w), right = std::min(i.right, w - left);
    // The bottom inset is served before the top: with h = 100, bottom 80 and top 50, top is cut to
    // 20 and the height is 0.
    const float bottom = std::min(i.bottom, h), top = std::min(i.top, h - bottom);
    return {left, bottom, w - left - right, h - bottom - top};
}

void Screen::SimulateNotch(float topInsetPixels, float bottomInsetPixels) {
    SetSafeAreaInsets(0.f, 0.f, topInsetPixels, bottomInsetPixels);
}

void Screen::SetSafeAreaInsets(float left, float right, float top, float bottom) {
    I() = {std::max(0.f, left), std::max(0.f, right), std::max(0.f, top), std::max(0.f, bottom)};
}

void Screen::ResetSafeArea() {
    I() = {};
}

} // namespace engine
