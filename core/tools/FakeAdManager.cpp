/*
 * Runs one simulated rewarded ad at a time. The manager creates a window from its template and
 * hands it the video player and a completion callback. The window's routine counts down the clip
 * and then reveals the close button, while Update moves the clip on. Close sends the telemetry,
 * stops the clip and calls back into the manager, which forgets the window and runs the game's
 * callback; the window then destroys itself. The clip path and store link come from LoadSettings,
 * so it belongs before the first ShowAd.
 */
#include "core/tools/FakeAdManager.h"

#include "core/ContentJson.h"
#include "core/ContentPath.h"
#include "core/CoreGameManager.h"
#include "core/tools/DevUi.h"

#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiElements.h"
#include "engine/video/VideoPlayer.h"

#include <cmath>

// --- Window ---

void Window::DestroyWindow() { engine::Destroy(GetGameObject()); }

// --- FakeAdWindow ---

void FakeAdWindow::TweenWindowOut() {
    if (tweenPlaying) {
        return;
    }
    tweenPlaying = true;
    // The flag has to be down again after showing, because TweenWindowIn destroys the window only
    // when it finds it false.
    SetListeners(); // clears it again: the window is simply shown
}

// Raising the flag before destroying makes a second call do nothing, so destruction is requested
// once.
void FakeAdWindow::TweenWindowIn() {
    Window::TweenWindowIn();
    if (!tweenPlaying) {
        tweenPlaying = true;
        DestroyWindow();
    }
}

void FakeAdWindow::Init(engine::VideoPlayer* player_, std::function<void()> callback_) {
    player = player_;
    callback = std::move(callback_);
    // The routine works on `player`, which is why the members are assigned first.
    engine::StartRoutine(*this, crtn_video());
    if (redirectionButton != nullptr) {
        redirectionButton->onClick.Subscribe([this] { RedirectToStore(); });
    }
    if (closeButton != nullptr) {
        closeButton->onClick.Subscribe([this] { Close(); });
    }
}

void FakeAdWindow::RedirectToStore() {
    // Only a web link of our own settings is handed to the system.
    if (storePageUrl.rfind("https://", 0) != 0) {
        engine::Log::Warning("[FakeAdWindow] the store link is not an https link: " + storePageUrl);
        return;
    }
    engine::Application::OpenURL(storePageUrl);
}

// The answer is read from the button's parent, the object that crtn_video hides and shows, and not
// from the button itself.
bool FakeAdWindow::IsCloseOffered() const {
    return closeButton != nullptr && closeButton->GetTransform().Parent() != nullptr &&
           closeButton->GetTransform().Parent()->GetGameObject().ActiveSelf();
}

engine::Routine FakeAdWindow::crtn_video() {
    CoreGameManager* core = CoreGameManager::Instance();
    if (core != nullptr && core->EventManager() != nullptr) {
        core->EventManager()->SendGenericActionEvent("rewarded_ad_request", nullptr);
    }
    if (player != nullptr) {
        player->Play();
        if (picture != nullptr && player->texture()) {
            picture->sprite = engine::Sprite("ad clip", player->texture());
        }
    }
    engine::GameObject* closeParent =
        closeButton != nullptr && closeButton->GetTransform().Parent() != nullptr
            ? &closeButton->GetTransform().Parent()->GetGameObject()
            : nullptr;
    if (closeParent != nullptr) {
        closeParent->SetActive(false);
    }
    // Without a player the length is 0, so the countdown loop is skipped and the close button
    // appears after the one-second wait.
    const double length = player != nullptr ? player->Length() : 0.;
    _countdown = static_cast<int>(std::floor(length));
    if (timerText != nullptr) {
        timerText->text = std::to_string(_countdown);
    }
    while (_countdown > 0) {
        co_await engine::NextFrame{};
        // Time left comes from the clip's own position, not from a separate clock. If the player
        // pointer becomes null meanwhile, the time left counts as 0 and the loop ends.
        const double left = length - (player != nullptr ? player->Time() : length);
        _countdown = static_cast<int>(std::floor(std::max(0., left)));
        if (timerText != nullptr) {
            timerText->text = std::to_string(_countdown);
        }
    }
    // The loop ends as soon as less than one second is left, since the fraction is cut off. For a
    // clip of 15.4 seconds the count starts at 15 and reaches 0 just after 14.4, and this wait
    // covers the remainder.
    co_await engine::WaitForSeconds{1.f};
    if (timerText != nullptr) {
        timerText->GetGameObject().SetActive(false);
    }
    // The close button takes over the corner that the timer has just left; both have the same
    // anchor, position and size in the template.
    if (closeParent != nullptr) {
        closeParent->SetActive(true);
    }
}

void FakeAdWindow::Update() {
    // The clip plays on real time (a paused game or a time scale of 0 does not hold the ad), to its
    // end, also while the close button is awaited.
    if (player != nullptr && !_closed) {
        player->Advance(engine::Time::UnscaledDeltaTime());
    }
}

void FakeAdWindow::Close() {
    if (_closed) {
        return;
    }
    // Set before anything else, so that a repeated press cannot send the events or run the
    // callback twice. It also keeps Update from advancing a player that the next window may
    // already be using.
    _closed = true;
    CoreGameManager* core = CoreGameManager::Instance();
    if (core != nullptr && core->AdsEventStrategy() != nullptr) {
        core->AdsEventStrategy()->SendAdEventIfAppropriate(telemetry::AdType::Rewarded);
    }
    if (core != nullptr && core->EventManager() != nullptr) {
        core->EventManager()->SendGenericActionEvent("rewarded_ad_seen", nullptr);
    }
    // The clip is stopped before the callback runs, because the callback may start another ad on
    // the same player, which a later Stop would cut off.
    if (player != nullptr) {
        player->Stop();
    }
    if (callback) {
        callback();
    }
    TweenWindowIn();
}

// --- FakeAdManager ---

void FakeAdManager::Awake() {
    // The first manager to awake stays the instance; a later one leaves it in place.
    if (_instance == nullptr) {
        _instance = this;
    }
}

void FakeAdManager::OnDestroy() {
    if (_instance == this) {
        _instance = nullptr;
    }
}

// Repeats the check of OnDestroy, so the static pointer is cleared even if the object goes away
// without that call.
FakeAdManager::~FakeAdManager() {
    if (_instance == this) {
        _instance = nullptr;
    }
}

void FakeAdManager::ShowAd(std::function<void()> callback_) {
    if (fakeAdInstance != nullptr) {
        return;
    }
    if (!fakeAdWindowPrefab) {
        engine::Log::Error("[FakeAdManager] ShowAd: no ad window template");
        return;
    }
    // A player set from outside takes precedence over the clip path. An opened clip is kept and
    // reused by later ads, while a failed open leaves `player` null, so the next ShowAd tries
    // again.
    if (player == nullptr && !_clipPath.empty()) {
        _ownedPlayer = std::make_unique<engine::VideoPlayer>();
        if (_ownedPlayer->Open(_clipPath)) {
            player = _ownedPlayer.get();
        } else {
            _ownedPlayer.reset(); // logged; the ad shows without a picture
        }
    }
    callback = std::move(callback_);
    engine::GameObject& window =
        engine::Instantiate(fakeAdWindowPrefab, GetGameObject().GetScene(), &GetTransform());
    fakeAdInstance = window.GetComponent<FakeAdWindow>();
    if (fakeAdInstance == nullptr) {
        engine::Log::Error("[FakeAdManager] ShowAd: the ad window template has no FakeAdWindow");
        engine::Destroy(window);
        return;
    }
    fakeAdInstance->storePageUrl = storePageUrl;
    // The window's callback captures this manager, so the manager has to outlive the window; the
    // window is created as a child of the manager's transform.
    fakeAdInstance->Init(player, [this] { AdWatched(); });
    isWatching = true;
}

void FakeAdManager::AdWatched() {
    isWatching = false;
    fakeAdInstance = nullptr; // the window destroys itself
    if (callback) {
        // The callback is moved out and the member cleared before the call, so the game may call
        // ShowAd from inside it: the window pointer is already null, and the new callback is not
        // wiped afterwards.
        const std::function<void()> done = std::move(callback);
        callback = nullptr;
        done();
    }
}

bool FakeAdManager::LoadSettings(const std::string& path) {
    content::Check check(path);
    content::Json json;
    std::string clip;
    std::string store;
    if (content::ParseFile(check, path, json)) {
        content::ObjectReader file(check, json, "", {"clip", "storePageUrl", "note"});
        file.Required("clip", clip);
        file.Required("storePageUrl", store);
        // rfind with position 0 tests only the start of the string, so this is a prefix check.
        if (!check.Failed() && store.rfind("https://", 0) != 0) {
            check.Fail("storePageUrl", "an https link is needed");
        }
        // The empty test has to precede front(), which needs at least one character. Two dots in a
        // row are refused anywhere, so "a..b" fails as well as "../b".
        if (!check.Failed() && (clip.empty() || clip.front() == '/' || clip.find("..") != std::string::npos)) {
            check.Fail("clip", "a path inside the content folder is needed");
        }
    }
    if (check.Failed()) {
        engine::Log::Error("[FakeAdManager] " + check.Error());
        return false;
    }
    // Members change only after every check has passed; a refused file leaves the earlier clip and
    // link in force.
    _clipPath = ContentPath(clip);
    storePageUrl = store;
    return true;
}

// --- The window ---

engine::Template FakeAdWindowTemplate() {
    return [](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
        using namespace devui;
        engine::GameObject& root = scene.CreateGameObject("FakeAdWindow", parent);
        auto& canvas = root.AddComponent<engine::Canvas>();
        canvas.sortingOrder = 900;
        canvas.referenceResolution = {1080.f, 1920.f};
        auto& window = root.AddComponent<FakeAdWindow>();
        engine::GameObject& layout = Fill(root, "Layout");
        // The component's pointers are filled in as the tree is built, so a FakeAdWindow built by
        // other means has to set them itself; the window's code skips buttons, timer and picture
        // that are null.
        window.parentTransform = &layout;
        Picture(layout, engine::Color::Black(), "Square");
        engine::GameObject& video = Box(layout, "Video", {0.5f, 0.5f}, {0.f, 0.f}, {1080.f, 1920.f});
        window.picture = &Picture(video, engine::Color::White(), "Square");
        window.picture->preserveAspect = true;
        window.picture->type = engine::ImageType::Simple;
        window.picture->raycastTarget = false;
        Label(layout, "AdLabel", {0.f, 1.f}, {30.f, -30.f}, {300.f, 70.f}, "AD", 48.f, colors::kWarning, true);
        engine::GameObject& timer = Box(layout, "Timer", {1.f, 1.f}, {-30.f, -30.f}, {110.f, 110.f});
        Picture(timer, {0.f, 0.f, 0.f, 0.6f}, "Circle");
        window.timerText = &Label(timer, "Text", {0.5f, 0.5f}, {0.f, 0.f}, {100.f, 90.f}, "", 60.f);
        // The button gets a parent of its own because the routine toggles that parent. Placed
        // directly in the layout, hiding it would hide the whole window.
        engine::GameObject& closeParent = Box(layout, "CloseParent", {1.f, 1.f}, {-30.f, -30.f}, {110.f, 110.f});
        window.closeButton = &TextButton(closeParent, "Close", {0.5f, 0.5f}, {0.f, 0.f}, {110.f, 110.f}, "X",
                                         colors::kBad, 60.f);
        window.redirectionButton = &TextButton(layout, "Store", {0.5f, 0.f}, {0.f, 80.f}, {700.f, 140.f},
                                               "GET THE GAME", colors::kGood, 56.f);
        return window.GetGameObject();
    };
}
