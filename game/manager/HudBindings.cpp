/*
 * Keeps the HUD in step with the game by polling: in LateUpdate most of these components read the
 * game managers, the canvas or its animator's flags and write the result into UI elements. Fades
 * run on unscaled time, so they go on while the game's time is stopped, whereas race times use
 * scaled time. RaceTouchBinding works the other way round: in Update it turns an accepted press
 * into the start of the race by setting hasTouchScreen, the flag that the tap prompt and the race
 * result read afterwards. Most members the components point to may be null, and the part concerned
 * is then skipped.
 */
#include "game/manager/HudBindings.h"
#include "game/manager/HudTexts.h"

#include "game/manager/CanvasManager.h"
#include "game/manager/EndLevel.h"
#include "game/manager/GameManager.h"
#include "game/manager/HudTexts.h"
#include "game/manager/UIManager.h"
#include "game/race/AiController.h"
#include "game/race/Controller.h"

#include "core/CoreGameManager.h"
#include "core/TutorialManager.h"
#include "core/data/InfoGamestat.h"
#include "core/things/SoundManager.h"
#include "core/ui/CoreUIManager.h"

#include "engine/anim/Animator.h"
#include "engine/base/Math.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/render/Screen.h"
#include "engine/render/UiLayout.h"
#include "engine/ui/UiElements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The input manager's reading of the playable area, for a finger as well as the mouse (a finger of
// a bot or a phone does not move the mouse pointer). A button that cannot be pressed there (in a
// hidden panel) does not hold the touch back.
bool InPlayableArea(const InputManager& input, const engine::Vector2& at) {
    // Any active rect in the list holds the touch back, with or without a Button on it; only a
    // Button that cannot be pressed lets the touch through.
    for (const engine::RectTransform* rect : input.allUIRect) {
        if (rect == nullptr || !rect->GetGameObject().ActiveInHierarchy()) {
            continue;
        }
        const auto* button = rect->GetGameObject().GetComponent<engine::Button>();
        if (button != nullptr && !button->IsInteractableInHierarchy()) {
            continue;
        }
        if (engine::RectTransformUtility::RectangleContainsScreenPoint(*rect, at)) {
            return false;
        }
    }
    // The open admin window takes the touches that fall on it.
    if (input.IsAdminPanelOpen() &&
        engine::RectTransformUtility::RectangleContainsScreenPoint(*input.AdminPanelRect, at)) {
        return false;
    }
    return true;
}

// Softens both ends of a fade. The stored progress itself stays linear, so a fade still takes its
// set duration and can be reversed at any point.
float Eased(float shown) {
    return engine::math::SmoothStep(0.f, 1.f, shown);
}

} // namespace

// Turns a screen's progress into opacity and size. Input goes off as soon as hiding begins, not
// when the screen has faded, so a leaving screen cannot be pressed. Showing and hiding start from
// different zooms but both meet at scale 1 when fully shown. A screen without a CanvasGroup only
// zooms.
void HudScreenAnimations::Apply(engine::GameObject& screen, const Screen& state) {
    const float e = Eased(state.shown);
    if (auto* group = screen.GetComponent<engine::CanvasGroup>()) {
        group->alpha = e;
        group->interactable = !state.hiding;
        group->blocksRaycasts = !state.hiding;
    }
    const float zoom = engine::math::LerpUnclamped(state.hiding ? kHideZoom : kShowZoom, 1.f, e);
    screen.GetTransform().SetLocalScale({zoom, zoom, 1.f});
}

// Moves one screen a frame towards what its animator flag asks for. Returns 1 in the frame it
// switches the screen on, -1 in the first frame of hiding and 0 otherwise, so the caller can play
// a sound once per change. onHidden is called once the fade out has reached 0.
int HudScreenAnimations::Play(const char* parameter, engine::GameObject* screen, Screen& state,
                              void (CanvasManager::*onHidden)()) {
    if (screen == nullptr) {
        return 0;
    }
    const float dt = engine::Time::UnscaledDeltaTime();
    int change = 0;
    if (animator->GetBool(parameter)) {
        // A screen called back while it is hiding keeps its progress and grows again from there,
        // without counting as newly shown; only an inactive one starts from 0.
        if (!screen->ActiveSelf() || state.hiding) {
            if (!screen->ActiveSelf()) {
                state.shown = 0.f;
                screen->SetActive(true);
                change = 1;
            }
            state.hiding = false;
        }
        // Each frame adds its share of the duration, and the cap lets a single long frame finish
        // the fade without overshooting.
        state.shown = std::min(1.f, state.shown + dt / kShowDuration);
        Apply(*screen, state);
        return change;
    }
    // Already gone: the progress is cleared, so the next showing starts afresh.
    if (!screen->ActiveSelf()) {
        state = Screen{};
        return 0;
    }
    change = state.hiding ? 0 : -1;
    state.hiding = true;
    state.shown = std::max(0.f, state.shown - dt / kHideDuration);
    Apply(*screen, state);
    // The state is cleared before the canvas is told, and the screen is not touched after the
    // call, so the callback is free to do away with it.
    if (state.shown <= 0.f) {
        state = Screen{};
        (canvas->*onHidden)();
    }
    return change;
}

void HudScreenAnimations::Sound(SoundSettings& sound) {
    CoreGameManager* core = CoreGameManager::Instance();
    if (core != nullptr && core->SoundManager != nullptr) {
        core->SoundManager->PlayFromTransformLocalNeutral(sound, GetTransform());
    }
}

// The screens are handled first, then the header, then the settings. The end screen's result is
// dropped on purpose of the sounds below: they follow the start and tutorial screens only.
void HudScreenAnimations::LateUpdate() {
    if (canvas == nullptr || animator == nullptr) {
        return;
    }
    const int start = Play(CanvasManager::kShowScreenPlay, canvas->StartObjectSpawned, _play,
                           &CanvasManager::AnimEventHidePlay);
    Play(CanvasManager::kShowScreenEnd, canvas->EndObjectSpawned, _end, &CanvasManager::AnimEventHideEnd);
    const int tuto =
        Play(CanvasManager::kShowTuto, canvas->TutoObjectSpawned, _tuto, &CanvasManager::AnimEventHideTuto);
    // At most one sound a frame comes from these screens, and the start screen's appearance wins.
    // A tutorial screen is heard when it leaves, not when it appears.
    if (start > 0) {
        Sound(showSound);
    } else if (start < 0 || tuto < 0) {
        Sound(hideSound);
    }

    const float dt = engine::Time::UnscaledDeltaTime();
    // The header is never deactivated here; it fades and slides between kHeaderRise and its
    // resting height of 0. Its local x and z are set to 0 each frame, so an offset belongs on its
    // parent.
    if (header != nullptr) {
        const bool shown = animator->GetBool(CanvasManager::kShowHeader);
        _header.hiding = !shown;
        _header.shown =
            std::clamp(_header.shown + (shown ? dt / kShowDuration : -dt / kHideDuration), 0.f, 1.f);
        const float e = Eased(_header.shown);
        header->alpha = e;
        header->interactable = shown;
        header->blocksRaycasts = shown;
        header->GetTransform().SetLocalPosition({0.f, (1.f - e) * kHeaderRise, 0.f});
    }
    // The settings screen is switched on and off elsewhere. Only its opening is animated, since
    // once inactive there is nothing left to fade; _settingsOpen holds last frame's state, so each
    // change sounds once.
    if (engine::GameObject* settings = canvas->SettingsScreen) {
        if (settings->ActiveSelf()) {
            if (!_settingsOpen) {
                Sound(showSound);
            }
            _settings.shown = std::min(1.f, _settings.shown + dt / kShowDuration);
            Apply(*settings, _settings);
            _settingsOpen = true;
        } else {
            if (_settingsOpen) {
                Sound(hideSound);
            }
            _settingsOpen = false;
            _settings = Screen{};
        }
    }
}

// Selection has no flag of its own: a button that cannot be pressed counts as the selected one.
bool HudButtonTint::IsSelected() const {
    return button != nullptr && !button->interactable;
}

void HudButtonTint::LateUpdate() {
    if (button == nullptr) {
        return;
    }
    // Paired by index, so colors needs an entry for each image. The colours are written every
    // frame and replace whatever else tinted the images before.
    for (size_t i = 0; i < images.size(); ++i) {
        if (images[i] != nullptr) {
            images[i]->color = colors[i];
        }
    }
    const bool selected = IsSelected();
    if (rim != nullptr) {
        rim->color = selected ? selectedColor : rimColor;
    }
    const float scale = selected ? kSelectedScale : 1.f;
    // Written only on a change; the exact comparison works because the scale is set from the same
    // two constants.
    if (GetTransform().LocalScale().x != scale) {
        GetTransform().SetLocalScale({scale, scale, 1.f});
    }
}

void HudFillMirror::LateUpdate() {
    if (source != nullptr && target != nullptr) {
        target->fillAmount = source->fillAmount;
    }
}

// Shows the prompt while a running game waits for its first touch and none of the tutorial,
// settings and start screens is up. Without a canvas those three are not looked at.
void HudTapPrompt::LateUpdate() {
    if (group == nullptr) {
        return;
    }
    CustomGame::GameManager* game = CustomGame::GameManager::Instance();
    CoreGameManager* core = CoreGameManager::Instance();
    bool waiting = game != nullptr && core != nullptr && !game->hasTouchScreen && core->IsGameRunning();
    if (canvas != nullptr) {
        const auto up = [](const engine::GameObject* o) { return o != nullptr && o->ActiveSelf(); };
        waiting = waiting && !up(canvas->TutoObjectSpawned) && !up(canvas->SettingsScreen) &&
                  !up(canvas->StartObjectSpawned);
    }
    const float dt = engine::Time::UnscaledDeltaTime();
    // Fades in over 0.2 s and out over 0.15 s: at 0.05 s a frame, four frames up and three down.
    _shown = std::clamp(_shown + (waiting ? dt / 0.2f : -dt / 0.15f), 0.f, 1.f);
    // Held at 0 while not waiting, so the pulse rests at scale 1 during the fade out and starts
    // from there the next time.
    _clock = waiting ? _clock + dt : 0.f;
    group->alpha = Eased(_shown);
    if (pulse != nullptr) {
        // Swings between 0.94 and 1.06, about once a second (2 pi / 6 = 1.05 s).
        const float s = 1.f + 0.06f * std::sin(_clock * 6.f);
        pulse->SetLocalScale({s, s, 1.f});
    }
}

namespace {

// One decimal: 12.34 becomes "12.3 s".
std::string Seconds(double t) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.1f s", t);
    return buffer;
}

} // namespace

// Follows a race from the touch on and keeps what the end screen shows. The first frame that sees
// the touch stores the time and the coin balance as baselines; each finish is then recorded once,
// with -1 meaning not finished yet. When hasTouchScreen is false again, the next touch starts a
// new measurement.
void HudRaceResult::LateUpdate() {
    CustomGame::GameManager* game = CustomGame::GameManager::Instance();
    if (game == nullptr) {
        return;
    }
    const double now = engine::Time::ScaledTime();
    if (!game->hasTouchScreen) {
        _timing = false;
        _written = false;
        return;
    }
    if (!_timing) {
        _timing = true;
        _touchTime = now;
        _coinsAtTouch = InfoGamestat::GetValueCurrentPersistent(EnumGamestatTypeStd::HardCurrency);
        _playerTime = -1.0;
        _rivalTime = -1.0;
        _gap = 0.f;
    }
    EndLevel* finish = game->CurrentEndLevel();
    if (finish == nullptr) {
        return;
    }
    // The gap is taken at the moment the player's finish is first seen, as both racers may move on
    // afterwards. It is the player's x minus the rival's, and stays 0 if either is missing.
    if (finish->playerHasReachEnd && _playerTime < 0.0) {
        _playerTime = now - _touchTime;
        if (game->controller != nullptr && game->aiController != nullptr) {
            _gap = game->controller->GetTransform().Position().x -
                   static_cast<Controller*>(game->aiController)->GetTransform().Position().x;
        }
    }
    if (finish->RivalHasReachEnd() && _rivalTime < 0.0) {
        _rivalTime = now - _touchTime;
    }
    // Written while the end screen is up (the rival may still cross behind a won race's screen).
    const bool endShown = CoreGameManager::Instance() != nullptr &&
                          CoreGameManager::Instance()->UIManager != nullptr &&
                          CoreGameManager::Instance()->UIManager->IsShowingDeathScreen();
    if (endShown) {
        Write();
    }
}

// Builds the three lines from the recorded figures. It can run every frame of the end screen, so a
// rival that crosses late replaces the distance with its time.
void HudRaceResult::Write() {
    const std::string player =
        hudtexts::Get("Hud_ResultTime", _playerTime >= 0.0 ? Seconds(_playerTime) : "--");
    std::string rival;
    // Rival first, both finished: 18.0 s against the player's 20.5 s adds a lead of 2.5 s. A tie,
    // a later rival or a player who did not finish shows the rival's time alone.
    if (_rivalTime >= 0.0 && _playerTime >= 0.0 && _rivalTime < _playerTime) {
        rival = hudtexts::Get("Hud_ResultRival",
                              Seconds(_rivalTime) + " (" +
                                  hudtexts::Get("Hud_ResultAhead", Seconds(_playerTime - _rivalTime)) + ")");
    } else if (_rivalTime >= 0.0) {
        rival = hudtexts::Get("Hud_ResultRival", Seconds(_rivalTime));
    } else {
        // The rival has not finished: the distance it was behind is shown instead, rounded to a
        // whole number, so 7.6 reads 8.
        rival = hudtexts::Get(
            "Hud_ResultRival",
            hudtexts::Get("Hud_ResultBehind", std::to_string(static_cast<int>(std::lround(_gap)))));
    }
    // The coins won are the balance now less the balance at the touch: 135 after 120 shows 15. A
    // balance that has dropped shows 0 rather than a negative number.
    const float coins =
        InfoGamestat::GetValueCurrentPersistent(EnumGamestatTypeStd::HardCurrency) - _coinsAtTouch;
    const std::string coinText =
        hudtexts::Get("Hud_ResultCoins", std::to_string(std::max(0, static_cast<int>(std::lround(coins)))));
    for (const Lines& l : lines) {
        if (l.player != nullptr && l.player->text != player) {
            l.player->text = player;
        }
        if (l.rival != nullptr && l.rival->text != rival) {
            l.rival->text = rival;
        }
        if (l.coins != nullptr && l.coins->text != coinText) {
            l.coins->text = coinText;
        }
    }
}

// Centres the row's active buttons around x = 0, in child order. The first pass has to count them
// before the second can place them; children without a Button are neither counted nor moved.
void HudButtonRow::LateUpdate() {
    engine::Transform& row = GetTransform();
    const int count = row.ChildCount();
    _kinds.resize(static_cast<size_t>(count));
    int shown = 0;
    for (int i = 0; i < count; ++i) {
        engine::Transform& child = row.GetChild(i);
        engine::GameObject& object = child.GetGameObject();
        ChildKind& kind = _kinds[static_cast<size_t>(i)];
        // Whether a child is a button is remembered per index and looked up again only when
        // another child stands there or its number of components has changed.
        if (kind.child != &child || kind.components != object.Components().size()) {
            kind.child = &child;
            kind.components = object.Components().size();
            kind.button = object.GetComponent<engine::Button>() != nullptr;
        }
        shown += kind.button && object.ActiveSelf() ? 1 : 0;
    }
    // With a step of 100, three buttons stand at -100, 0 and 100, and two at -50 and 50. Hiding
    // one closes the gap in the same frame.
    float x = -0.5f * step * static_cast<float>(shown - 1);
    for (int i = 0; i < count; ++i) {
        engine::Transform& child = row.GetChild(i);
        if (_kinds[static_cast<size_t>(i)].button && child.GetGameObject().ActiveSelf()) {
            const engine::Vector3 p = child.LocalPosition();
            if (p.x != x) {
                child.SetLocalPosition({x, p.y, p.z});
            }
            x += step;
        }
    }
}

// Shows the tutorial's own sprite if there is one, otherwise the drawing. _loaded tells OnDisable
// whether there is a sprite to give back.
void HudTutoPicture::OnEnable() {
    CoreGameManager* core = CoreGameManager::Instance();
    InfoTutorial* tutorial = core != nullptr && core->TutoManager != nullptr
                                 ? core->TutoManager->TutorialFor(kTutorialKey)
                                 : nullptr;
    const engine::Sprite* sprite = tutorial != nullptr ? tutorial->assetPopup.Sprite() : nullptr;
    _loaded = sprite != nullptr && picture != nullptr;
    if (_loaded) {
        picture->sprite = *sprite;
        picture->color = engine::Color::White();
    }
    if (drawing != nullptr) {
        drawing->SetActive(!_loaded);
    }
}

void HudTutoPicture::OnDisable() {
    if (!_loaded) {
        return;
    }
    _loaded = false;
    if (picture != nullptr) {
        // The picture lets go of the sprite before the asset is asked to unload it, and turns
        // transparent so that it does not show as a blank rectangle.
        picture->sprite = {};
        picture->color = engine::Color::Clear();
    }
    CoreGameManager* core = CoreGameManager::Instance();
    if (InfoTutorial* tutorial = core != nullptr && core->TutoManager != nullptr
                                     ? core->TutoManager->TutorialFor(kTutorialKey)
                                     : nullptr) {
        tutorial->assetPopup.UnloadSprite(false);
    }
}

// Reads the object's offset from its parent as pixels and converts it into the parent's local
// frame. It overwrites the very position it reads, so a second run would start from the converted
// value; _placed records that it has run. Without a parent or a frame it returns with _placed
// unchanged, leaving the placing still to be done.
void HudScreenPoint::Place() {
    engine::Transform* parent = GetTransform().Parent();
    engine::UiFrame frame;
    if (parent == nullptr || !engine::RectTransformUtility::FrameOf(parent->GetGameObject(), frame)) {
        return;
    }
    _placed = true;
    const engine::Vector3 atPixels = GetTransform().Position() - parent->Position();
    const glm::mat3 toLocal = glm::inverse(frame.toScreen);
    glm::vec3 local = toLocal * glm::vec3(atPixels.x, atPixels.y, 1.f);
    if (keepInside.x > 0.f || keepInside.y > 0.f) {
        // The screen's corners in the parent's frame (the parent's origin is its own position).
        const engine::Vector3 origin = parent->Position();
        const glm::vec3 a = toLocal * glm::vec3(-origin.x, -origin.y, 1.f);
        const glm::vec3 b = toLocal * glm::vec3(static_cast<float>(engine::Screen::Width()) - origin.x,
                                                static_cast<float>(engine::Screen::Height()) - origin.y, 1.f);
        // The frame may flip an axis, so the lower and upper bounds are sorted out by min and max
        // before the margin is taken off.
        const float loX = std::min(a.x, b.x) + keepInside.x;
        const float hiX = std::max(a.x, b.x) - keepInside.x;
        const float loY = std::min(a.y, b.y) + keepInside.y;
        const float hiY = std::max(a.y, b.y) - keepInside.y;
        // For a screen reaching from -200 to 200 and a margin of 30, a point at 190 moves to 170.
        // A margin of 250 would give the bounds 50 and -50, which std::clamp does not allow, so
        // the middle, 0, is used.
        local.x = loX <= hiX ? std::clamp(local.x, loX, hiX) : (loX + hiX) * 0.5f;
        local.y = loY <= hiY ? std::clamp(local.y, loY, hiY) : (loY + hiY) * 0.5f;
    }
    GetTransform().SetLocalPosition({local.x, local.y, 0.f});
}

void HudLevelLabel::LateUpdate() {
    CoreGameManager* core = CoreGameManager::Instance();
    if (text == nullptr || core == nullptr) {
        return;
    }
    const int level = core->RealLevel();
    // _shown holds the level last written, so the text is built again only when the level changes.
    if (level != _shown) {
        _shown = level;
        text->text = hudtexts::Get("Hud_LevelN", std::to_string(level));
    }
}

// Starts the race at the first press that belongs to no part of the HUD. Once hasTouchScreen is
// set it does nothing until that flag is cleared.
void RaceTouchBinding::Update() {
    CustomGame::GameManager* game = CustomGame::GameManager::Instance();
    CoreGameManager* core = CoreGameManager::Instance();
    if (game == nullptr || core == nullptr || game->hasTouchScreen) {
        return;
    }
    bool touched = engine::Input::GetMouseButtonDown(0);
    engine::Vector2 at = engine::Input::MousePosition();
    // The mouse goes first; otherwise the search stops at the first finger that went down this
    // frame, and its position is the one tested below. Fingers already resting on the screen do
    // not count.
    for (int i = 0; i < engine::Input::TouchCount() && !touched; ++i) {
        const engine::Touch touch = engine::Input::GetTouch(i);
        touched = touch.phase == engine::TouchPhase::Began;
        at = touch.position;
    }
    if (!touched || !core->IsGameRunning()) {
        return;
    }
    // A press and release within one frame that clicked a HUD button (the gear, or closing the
    // settings, which hides the button before this frame's look at it) is that button's.
    if (engine::Button::LastClickFrame() == engine::Time::FrameCount()) {
        return;
    }
    // A press while the tutorial screen is up does not start the race, wherever it lands.
    if (canvas != nullptr && canvas->TutoObjectSpawned != nullptr &&
        canvas->TutoObjectSpawned->ActiveSelf()) {
        return;
    }
    // Without an input manager there are no rects to test, and a press anywhere counts.
    if (core->InputManager != nullptr && !InPlayableArea(*core->InputManager, at)) {
        return;
    }
    game->onPlayerTouch();
    if (game->uiManager != nullptr) {
        game->uiManager->toggleSwitchButton(true);
    }
}
