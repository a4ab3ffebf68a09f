#pragma once
// Simulated rewarded ads for prototypes without an ad network: the ad clip plays in a full-screen
// window with a countdown, then a close button is offered; closing counts as a watched rewarded ad.
// The telemetry sees what a real integration would report: "rewarded_ad_request" when the clip
// starts, then on close an ad opportunity through the ads strategy (simulate_ad_display) and
// "rewarded_ad_seen". Game code asks with FakeAdManager::Instance()->ShowAd(callback) and gets the
// callback once the ad is closed. A button on the window opens the game's store page.
//
// The clip and the store link are settings (content/ads.json); scripts/make_ad_clip.sh makes the
// clip. Outside release builds only.

#include "engine/object/Component.h"
#include "engine/object/Scene.h"
#include "engine/routine/Routine.h"
#include "engine/video/VideoPlayer.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
} // namespace engine

// Base of pop-up windows: created, then shown (TweenWindowOut), closed (TweenWindowIn).
class Window : public engine::Component {
public:
    engine::GameObject* parentTransform = nullptr; // root of the window's layout
    bool tweenPlaying = false;

    void Awake() override { SetReferences(); }
    void Start() override {
        SetWindow();
        TweenWindowOut();
    }

    virtual void SetReferences() {}
    virtual void SetListeners() { tweenPlaying = false; }
    virtual void CancelListeners() {}
    virtual void SetWindow() {}
    // The appearing step.
    virtual void TweenWindowOut() {}
    // The closing step.
    virtual void TweenWindowIn() { CancelListeners(); }
    virtual void DestroyWindow();
};

class FakeAdWindow : public Window {
public:
    engine::Text* timerText = nullptr;
    engine::Button* redirectionButton = nullptr;
    engine::Button* closeButton = nullptr;
    engine::Image* picture = nullptr; // shows the player's picture
    engine::VideoPlayer* player = nullptr;
    std::function<void()> callback;
    std::string storePageUrl;

    void SetReferences() override {}
    void SetListeners() override { Window::SetListeners(); }
    void CancelListeners() override {}
    void SetWindow() override {}
    void TweenWindowOut() override;
    void TweenWindowIn() override;

    void Init(engine::VideoPlayer* player_, std::function<void()> callback_);
    void Update() override;
    void RedirectToStore();
    void Close();

    // The countdown shown (seconds left, fraction cut off).
    int Countdown() const { return _countdown; }
    bool IsCloseOffered() const;

private:
    engine::Routine crtn_video();
    int _countdown = 0;
    bool _closed = false;
};

class FakeAdManager : public engine::Component {
public:
    static FakeAdManager* Instance() { return _instance; }

    engine::Template fakeAdWindowPrefab; // a FakeAdWindow
    engine::VideoPlayer* player = nullptr;
    FakeAdWindow* fakeAdInstance = nullptr;
    std::function<void()> callback;
    std::string storePageUrl;

    void Awake() override;
    void OnDestroy() override;

    // Ignored while a window is shown (the first callback stays). A call without a callback
    // completes without calling anything.
    void ShowAd(std::function<void()> callback_);
    void AdWatched();
    bool IsWatching() const { return isWatching; }

    // Reads the clip and the store link from the ads settings file; false (logged) when refused.
    bool LoadSettings(const std::string& path);
    ~FakeAdManager() override;

private:
    static inline FakeAdManager* _instance = nullptr;
    bool isWatching = false;
    std::unique_ptr<engine::VideoPlayer> _ownedPlayer;
    std::string _clipPath;
};

// The ad window: the clip's picture over a black screen, the countdown at the top right, the
// close button (offered once the clip is over) and the store button.
engine::Template FakeAdWindowTemplate();
