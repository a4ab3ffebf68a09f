/*
 * Shows frame rates pushed by the game's meter as coloured text. Start subscribes a handler that
 * holds the counter only weakly, each update passes through the gradient, and Unsubscribe ends the
 * link.
 */
#include "telemetry/FPSCounter.h"

#include "telemetry/FpsManager.h"

#include "core/CoreGameManager.h"

#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/ui/UiElements.h"

#include <cstdio>

namespace telemetry {

engine::Color ColorGradient::Evaluate(float time) const {
    if (keys.empty()) {
        return engine::Color::White();
    }
    // Written as a negation so that a NaN time also takes the first colour.
    if (!(time > keys.front().time)) {
        return keys.front().color;
    }
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (time <= keys[i].time) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            const float span = b.time - a.time;
            // With keys at 0.5 and 1, time 0.75 blends halfway: 0.25 / 0.5.
            return engine::LerpColor(a.color, b.color, span > 0.f ? (time - a.time) / span : 1.f);
        }
    }
    return keys.back().color;
}

FPSCounter::~FPSCounter() = default;

void FPSCounter::Init() {
    GetGameObject().SetActive(false);
}

void FPSCounter::ToggleFrameRate() {
    engine::GameObject& owner = GetGameObject();
    owner.SetActive(!owner.ActiveSelf());
}

void FPSCounter::OnFpsUpdated(int fps) {
    if (txt == nullptr) {
        return;
    }
    char text[16];
    // 7 is shown as "07"; the buffer fits any 32-bit int.
    std::snprintf(text, sizeof text, "%02d", fps);
    txt->text = text;
    const int target = engine::Time::TargetFrameRate();
    txt->color =
        gradientFramerate.Evaluate(static_cast<float>(fps) / static_cast<float>(target > 0 ? target : 60));
}

void FPSCounter::Start() {
    CoreGameManager* game = CoreGameManager::Instance();
    // A zero id means not subscribed, so a repeated Start adds no second handler.
    if (game == nullptr || game->FpsManager() == nullptr || _subscription != 0) {
        return;
    }
    _self = std::make_shared<FPSCounter*>(this);
    _subscription =
        game->FpsManager()->SubscribeFpsEvent([weak = std::weak_ptr<FPSCounter*>(_self)](int fps) {
            // Once _self is released the lock fails, and a late update never touches a destroyed
            // counter.
            if (const auto alive = weak.lock()) {
                (*alive)->OnFpsUpdated(fps);
            }
        });
}

void FPSCounter::OnDestroy() {
    Unsubscribe();
}

void FPSCounter::Unsubscribe() {
    // The meter may already be gone with the scene; the handler then falls silent with _self.
    if (CoreGameManager* game = CoreGameManager::Instance();
        game != nullptr && game->FpsManager() != nullptr && _subscription != 0) {
        game->FpsManager()->UnsubscribeFpsEvent(_subscription);
    }
    // Resetting both members makes a repeated call harmless.
    _subscription = 0;
    _self.reset();
}

} // namespace telemetry
