/*
 * Displays a frame rate that is pushed to it: Start subscribes to the core manager's frame-rate
 * source, each event rewrites the text and its colour, and OnDestroy ends the subscription.
 */
#include "core/ui/FPSCounter.h"

#include "core/CoreGameManager.h"

#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/ui/UiElements.h"

#include <cstdio>

// Keys must be sorted by ascending time, because the first key at or after t closes the segment.
// With the default gradient, t = 0.75 lies halfway between the keys at 0.5 and 1, so red becomes 1
// + (0.3 - 1) * 0.5 = 0.65.
engine::Color ColorGradient::Evaluate(float t) const {
    if (keys.empty()) {
        return engine::Color::White();
    }
    if (t <= keys.front().time) {
        return keys.front().color;
    }
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            const float f = b.time > a.time ? (t - a.time) / (b.time - a.time) : 1.f;
            return {a.color.r + (b.color.r - a.color.r) * f, a.color.g + (b.color.g - a.color.g) * f,
                    a.color.b + (b.color.b - a.color.b) * f, a.color.a + (b.color.a - a.color.a) * f};
        }
    }
    return keys.back().color;
}

void FPSCounter::Init() { GetGameObject().SetActive(false); }

void FPSCounter::ToggleFrameRate() { GetGameObject().SetActive(!GetGameObject().ActiveSelf()); }

void FPSCounter::OnFpsUpdated(int fps) {
    if (txt == nullptr) {
        return;
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", fps);
    txt->text.assign(buffer);
    const int target = engine::Time::TargetFrameRate();
    txt->color = gradientFramerate.Evaluate(static_cast<float>(fps) / static_cast<float>(target > 0 ? target : 60));
}

void FPSCounter::Start() {
    CoreGameManager* core = CoreGameManager::Instance();
    if (core == nullptr || core->FpsManager() == nullptr) {
        return;
    }
    _subscribedTo = core->FpsManager();
    _subscription = core->FpsManager()->SubscribeFpsEvent([this](int fps) { OnFpsUpdated(fps); });
}

void FPSCounter::OnDestroy() {
    CoreGameManager* core = CoreGameManager::Instance();
    // The id means something only to the manager that issued it, so a different manager found at
    // shutdown is left alone.
    if (_subscription >= 0 && core != nullptr && core->FpsManager() == _subscribedTo) {
        core->FpsManager()->UnsubscribeFpsEvent(_subscription);
    }
    _subscription = -1;
}
