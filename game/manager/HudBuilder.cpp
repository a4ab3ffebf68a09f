// The race HUD assembled by code.
//
// [SECTION] Helpers
// [SECTION] Header and progress bar
// [SECTION] Switch buttons and tutorial
// [SECTION] Screens
// [SECTION] Wiring
#include "game/manager/HudBuilder.h"

#include "game/manager/CanvasManager.h"
#include "game/manager/HudBindings.h"
#include "game/manager/HudTexts.h"
#include "game/manager/LevelManager.h"
#include "game/manager/RaceSceneBuilder.h"
#include "game/manager/UIManager.h"
#include "game/race/Controller.h"
#include "game/view/RaceLook.h"
#include "game/view/RaceSounds.h"

#include "core/CoreGameManager.h"
#include "core/ui/CoreUIManager.h"

#include "engine/anim/Animator.h"
#include "engine/object/GameObject.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiElements.h"

#include <memory>
#include <string>

using engine::Color;
using engine::GameObject;
using engine::Scene;
using engine::Transform;
using engine::Vector2;

namespace {

// [SECTION] Helpers -------------------------------------------------------------------------------

// An element placed by its rectangle: anchored at `anchor` of its parent (fractions), its pivot
// `offset` canvas units from there. Its Transform stays at the origin for the animations to use.
GameObject& Ui(Scene& scene, const std::string& name, GameObject& parent, Vector2 offset, Vector2 size,
               Vector2 anchor = {0.5f, 0.5f}) {
    GameObject& o = scene.CreateGameObject(name, &parent.GetTransform());
    o.SetLayer(parent.Layer());
    auto& rect = o.AddComponent<engine::RectTransform>();
    rect.anchorMin = anchor;
    rect.anchorMax = anchor;
    rect.pivot = anchor;
    rect.anchoredPosition = offset;
    rect.sizeDelta = size;
    return o;
}

// An element placed by its Transform at the centre of its parent: for what the race moves by
// positions (cursors and the bar's ends, switch buttons and the tutorial hand that bobs over them).
GameObject& Placed(Scene& scene, const std::string& name, GameObject& parent, Vector2 position,
                   Vector2 size) {
    GameObject& o = Ui(scene, name, parent, {0.f, 0.f}, size);
    o.GetTransform().SetLocalPosition({position.x, position.y, 0.f});
    return o;
}

// Covers its parent whole.
GameObject& Stretched(Scene& scene, const std::string& name, GameObject& parent) {
    GameObject& o = Ui(scene, name, parent, {0.f, 0.f}, {0.f, 0.f});
    auto& rect = *o.GetComponent<engine::RectTransform>();
    rect.anchorMin = {0.f, 0.f};
    rect.anchorMax = {1.f, 1.f};
    rect.pivot = {0.5f, 0.5f};
    return o;
}

engine::Image& Picture(GameObject& o, const std::string& sprite, Color color, bool takesPresses = false) {
    auto& image = o.AddComponent<engine::Image>();
    image.sprite = {sprite};
    image.color = color;
    image.raycastTarget = takesPresses;
    return image;
}

engine::Text& Label(Scene& scene, const std::string& name, GameObject& parent, Vector2 offset,
                    const std::string& text, float fontSize, Color color = HudColors::kText) {
    // Wide enough for the whole line at the font's widest letters: a text wraps at its width.
    GameObject& o = Ui(scene, name, parent, offset,
                       {fontSize * (0.75f * static_cast<float>(text.size()) + 1.f), fontSize * 1.3f});
    auto& t = o.AddComponent<engine::Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.color = color;
    return t;
}

// A press is not a touch of the playable area.
void NotPlayable(RaceScene& out, GameObject& o) {
    if (out.core.core != nullptr && out.core.core->InputManager != nullptr) {
        out.core.core->InputManager->allUIRect.push_back(o.GetComponent<engine::RectTransform>());
    }
}

// A rounded tile that takes presses, with an optional icon and caption on it.
engine::Button& TileButton(Scene& scene, RaceScene& out, const std::string& name, GameObject& parent,
                           Vector2 offset, Vector2 size, Color color, const char* icon,
                           const std::string& caption, float captionSize) {
    GameObject& o = Ui(scene, name, parent, offset, size);
    Picture(o, "RoundedRect", color, true);
    const bool both = icon != nullptr && !caption.empty();
    const float side = size.y * 0.55f;
    const float iconX = both ? -size.x * 0.5f + size.y * 0.5f : 0.f;
    if (icon != nullptr) {
        Picture(Ui(scene, "Icon", o, {iconX, 0.f}, {side, side}), icon, HudColors::kText);
    }
    if (!caption.empty()) {
        // Centred in the room right of the icon.
        const float captionX = both ? 0.5f * (iconX + side * 0.5f + size.x * 0.5f - 16.f) : 0.f;
        Label(scene, "Caption", o, {captionX, 0.f}, caption, captionSize);
    }
    NotPlayable(out, o);
    auto& button = o.AddComponent<engine::Button>();
    AddClickSound(button);
    return button;
}

GameObject& Card(Scene& scene, const std::string& name, GameObject& parent, Vector2 offset, Vector2 size) {
    GameObject& o = Ui(scene, name, parent, offset, size);
    Picture(o, "RoundedRect", HudColors::kCard, true);
    return o;
}

GameObject& Screen(Scene& scene, const std::string& name, GameObject& parent) {
    GameObject& o = Stretched(scene, name, parent);
    o.AddComponent<engine::CanvasGroup>();
    return o;
}

// A screen over the game: a dimmer across the whole screen that takes the presses meant for the
// game behind it.
GameObject& DimmedScreen(Scene& scene, RaceScene& out, const std::string& name, const std::string& dimmerName,
                         GameObject& parent) {
    GameObject& screen = Screen(scene, name, parent);
    GameObject& dimmer = Stretched(scene, dimmerName, screen);
    Picture(dimmer, "Square", HudColors::kDimmer, true);
    NotPlayable(out, dimmer);
    return screen;
}

// [SECTION] Header and progress bar ----------------------------------------------------------------

struct HeaderParts {
    GameObject* header = nullptr;
    GameObject* levelBar = nullptr;
    GameObject* coins = nullptr;
    GameObject* score = nullptr;
    engine::Image* levelFill = nullptr;
    engine::Button* gear = nullptr;
};

// Child order is read by the HUD shell: level bar child 1 the current level, child 3 the next one,
// child 4 the score of the variant that shows it there; coins child 0 the icon, child 1 the text.
HeaderParts BuildHeader(Scene& scene, RaceScene& out, GameObject& panel) {
    HeaderParts h;
    GameObject& header = Ui(scene, "Header", panel, {0.f, -24.f}, {1040.f, 200.f}, {0.5f, 1.f});
    header.AddComponent<engine::CanvasGroup>();
    Picture(Stretched(scene, "HeaderBG", header), "RoundedRect", HudColors::kPanel);
    h.header = &header;

    // The score counter moves only with the development keys in this game: this layout keeps it
    // (the HUD shell counts into it) but does not show it.
    GameObject& score = Ui(scene, "ScoreObject", header, {-390.f, 28.f}, {220.f, 80.f});
    auto& scoreText = score.AddComponent<engine::Text>();
    scoreText.text = "0";
    scoreText.fontSize = 64.f;
    score.SetActive(false);
    h.score = &score;

    GameObject& levelBar = Ui(scene, "LevelBar", header, {-150.f, 20.f}, {460.f, 110.f});
    Picture(Ui(scene, "LevelBarBG", levelBar, {0.f, 0.f}, {380.f, 40.f}), "RoundedRect", HudColors::kBarBack);
    GameObject& current = Ui(scene, "LevelCurrent", levelBar, {-180.f, 0.f}, {100.f, 100.f});
    Picture(current, "Circle", HudColors::kPlay);
    Label(scene, "Text", current, {0.f, 0.f}, "1", 52.f);
    // Fills as the race goes (HudFillMirror of the progress bar): empty at the start of a level.
    auto& levelFill = Picture(Ui(scene, "LevelBarFill", levelBar, {0.f, 0.f}, {260.f, 22.f}), "Square",
                              HudColors::kBarFill);
    levelFill.fillMethod = engine::FillMethod::Horizontal;
    levelFill.fillAmount = 0.f;
    h.levelFill = &levelFill;
    GameObject& next = Ui(scene, "LevelNext", levelBar, {180.f, 0.f}, {100.f, 100.f});
    Picture(next, "Circle", Color{0.35f, 0.40f, 0.65f, 1.f});
    Label(scene, "Text", next, {0.f, 0.f}, "2", 52.f);
    Label(scene, "LevelWord", levelBar, {0.f, -70.f}, hudtexts::Get("Hud_Level"), 30.f, HudColors::kTitle);
    h.levelBar = &levelBar;

    GameObject& coins = Ui(scene, "Coins", header, {250.f, 20.f}, {240.f, 90.f});
    Picture(Ui(scene, "CoinIcon", coins, {-70.f, 0.f}, {76.f, 76.f}), "Coin", RaceLookColors::kCoin);
    auto& coinText = Label(scene, "CoinText", coins, {40.f, 0.f}, "0", 64.f);
    coinText.alignment = engine::TextAlignment::Center;
    h.coins = &coins;

    h.gear = &TileButton(scene, out, "SettingsButton", header, {440.f, 20.f}, {110.f, 110.f},
                         Color{0.30f, 0.36f, 0.70f, 1.f}, "Gear", "", 0.f);
    return h;
}

struct BarParts {
    engine::Image* fill = nullptr;
    Transform* start = nullptr;
    Transform* end = nullptr;
    Transform* player = nullptr;
    Transform* rival = nullptr;
};

// Under the header, so that it comes and goes with it (not over the start and end screens).
BarParts BuildProgressBar(Scene& scene, GameObject& header) {
    constexpr float kHalf = 360.f;
    BarParts b;
    GameObject& bar = Ui(scene, "ProgressBar", header, {0.f, -76.f}, {2.f * kHalf + 40.f, 44.f}, {0.5f, 0.f});
    bar.GetComponent<engine::RectTransform>()->pivot = {0.5f, 0.5f};
    Picture(Stretched(scene, "BarBG", bar), "RoundedRect", HudColors::kBarBack);
    GameObject& fill = Ui(scene, "Fill", bar, {0.f, 0.f}, {2.f * kHalf, 24.f});
    b.fill = &Picture(fill, "Square", HudColors::kBarFill);
    b.fill->fillMethod = engine::FillMethod::Horizontal;
    b.fill->fillAmount = 0.f;
    b.start = &Placed(scene, "Start", bar, {-kHalf, 0.f}, {1.f, 1.f}).GetTransform();
    b.end = &Placed(scene, "End", bar, {kHalf, 0.f}, {1.f, 1.f}).GetTransform();
    Picture(Placed(scene, "FinishFlag", bar, {kHalf + 50.f, 0.f}, {64.f, 64.f}), "Flag", HudColors::kText);
    // The rival above the bar, the player below it, pointing at it.
    GameObject& rival = Placed(scene, "AiCursor", bar, {-kHalf, 46.f}, {52.f, 52.f});
    Picture(rival, "Diamond", HudColors::kRivalCursor);
    GameObject& player = Placed(scene, "PlayerCursor", bar, {-kHalf, -48.f}, {60.f, 60.f});
    Picture(player, "Triangle", HudColors::kPlayerCursor);
    b.player = &player.GetTransform();
    b.rival = &rival.GetTransform();
    return b;
}

// [SECTION] Switch buttons and tutorial --------------------------------------------------------------

struct FormFace {
    const char* shape;
    const char* caption;
};

// What each form's button shows, by CharacterType: a shape that reads as the form at a glance and
// its name, on a tile of the form's body colour.
constexpr FormFace kFormFaces[kCharacterTypeCount] = {
    {"Star", "Hud_Form_Muscle"},   // muscle: breaks walls
    {"Wing", "Hud_Form_Fly"},      // fly: a wing
    {"Arrow", "Hud_Form_Sprint"},  // sprint
    {"Diamond", "Hud_Form_Patin"}, // patin: ice
    {"Ring", "Hud_Form_Swim"},     // swim: a buoy
    {"Pause", "Hud_Form_Climb"},   // climb: a ladder's rails
    {"Play", "Hud_Form_Luge"},     // luge: slides downhill
};

GameObject& BuildSwitchButtons(Scene& scene, RaceScene& out, GameObject& panel, LevelManager& levels,
                               Transform*& hand) {
    constexpr float kStep = 150.f;
    GameObject& switches = Ui(scene, "SwitchButtons", panel, {0.f, 40.f}, {1080.f, 200.f}, {0.5f, 0.f});
    switches.AddComponent<engine::CanvasGroup>();
    switches.AddComponent<HudButtonRow>().step = kStep;
    for (int form = 0; form < kCharacterTypeCount; ++form) {
        const std::string name = CharacterTypeName(static_cast<CharacterType>(form));
        GameObject& o = Placed(scene, "Switch_" + name, switches, {kStep * static_cast<float>(form - 3), 0.f},
                               {138.f, 176.f});
        // A dark rim, so that light forms read against the sky; bright around the current form.
        auto& tint = o.AddComponent<HudButtonTint>();
        tint.rimColor = HudColors::kPanel;
        tint.selectedColor = HudColors::kSelected;
        tint.rim = &Picture(o, "RoundedRect", tint.rimColor, true);
        tint.colors = {RaceLookColors::kForms[form], HudColors::kText};
        tint.images[0] =
            &Picture(Ui(scene, "Tile", o, {0.f, 0.f}, {118.f, 156.f}), "RoundedRect", tint.colors[0]);
        tint.images[1] =
            &Picture(Ui(scene, "Icon", o, {0.f, 22.f}, {84.f, 84.f}), kFormFaces[form].shape, tint.colors[1]);
        Label(scene, "Caption", o, {0.f, -56.f}, hudtexts::Get(kFormFaces[form].caption), 30.f);
        auto& button = o.AddComponent<engine::Button>();
        // Pressed darkens the form's tile; the current form (not interactable) keeps its colours.
        button.targetGraphic = tint.images[0];
        button.colors.disabledColor = Color::White();
        tint.button = &button;
        NotPlayable(out, o);
        Controller* player = out.player;
        button.onClick.Subscribe([player, form] {
            if (player != nullptr) {
                player->switchToNewCharacterType(form);
            }
        });
        o.SetActive(false);
        out.switchButtons[static_cast<size_t>(form)] = &button;
        levels.allSwitchButtons.push_back(&button);
    }
    // Over the buttons and in their panel's frame, so that the race can send it to a button's
    // position; it points down at the button.
    GameObject& handObject = Placed(scene, "TutoHand", switches, {0.f, 150.f}, {120.f, 120.f});
    // The picture hangs below the bobbing point, so that the fingertip reaches into the button
    // at the bottom of the bob.
    GameObject& handPicture = Ui(scene, "Picture", handObject, {0.f, -120.f}, {130.f, 130.f});
    // Skin-coloured, so that it reads over the white icons of the buttons.
    Picture(handPicture, "Hand", RaceLookColors::kSkin);
    handObject.SetActive(false);
    hand = &handObject.GetTransform();
    return switches;
}

// [SECTION] Screens ----------------------------------------------------------------------------------

GameObject& BuildStartScreen(Scene& scene, RaceScene& out, GameObject& panel, CanvasManager& hud) {
    GameObject& start = Screen(scene, "StartScreen", panel);
    GameObject& band = Ui(scene, "TitleBand", start, {0.f, 380.f}, {980.f, 360.f});
    Picture(band, "RoundedRect", HudColors::kPanel);
    Label(scene, "Title", band, {0.f, 60.f}, hudtexts::Get("Hud_Title"), 130.f, HudColors::kTitle);
    Label(scene, "Subtitle", band, {0.f, -70.f}, hudtexts::Get("Hud_Tagline"), 52.f);
    GameObject& tag = Ui(scene, "LevelTag", start, {0.f, -240.f}, {420.f, 110.f});
    Picture(tag, "RoundedRect", HudColors::kPanel);
    auto& level = start.AddComponent<HudLevelLabel>();
    level.text = &Label(scene, "LevelLabel", tag, {0.f, 0.f}, "LEVEL 10", 68.f, HudColors::kText);
    engine::Button& play = TileButton(scene, out, "PlayButton", start, {0.f, -430.f}, {480.f, 180.f},
                                      HudColors::kPlay, "Play", hudtexts::Get("Hud_Play"), 84.f);
    CanvasManager* hudPtr = &hud;
    const bool tutorial = out.firstLevelTutorialScreen;
    auto tutorialShown = std::make_shared<bool>(false);
    play.onClick.Subscribe([hudPtr, tutorial, tutorialShown] {
        CoreGameManager* core = CoreGameManager::Instance();
        if (core == nullptr) {
            return;
        }
        // The tutorial popup belongs to the first level's first race of the run only, not to its
        // replays (otherwise TypeTuto stays as set).
        if (tutorial) {
            const bool show = core->RealLevel() == 1 && !*tutorialShown;
            *tutorialShown = *tutorialShown || show;
            hudPtr->TypeTuto = show ? CanvasManager::TutoType::Tap : CanvasManager::TutoType::Disabled;
        }
        core->UIManager->OnClickPlay_TitleScreen();
    });
    start.SetActive(false);
    out.playButton = &play;
    return start;
}

GameObject& BuildTutoScreen(Scene& scene, RaceScene& out, GameObject& panel, CanvasManager& hud) {
    GameObject& tuto = DimmedScreen(scene, out, "TutoScreen", "Dimmer", panel);
    GameObject& card = Card(scene, "Popup", tuto, {0.f, 60.f}, {880.f, 1040.f});
    Label(scene, "Title", card, {0.f, 420.f}, hudtexts::Get("Hud_HowToPlay"), 80.f, HudColors::kTitle);
    // The popup's picture is loaded when the popup shows; until then (or without one) a drawing
    // of what to do: a hand over a form's switch button.
    GameObject& picture = Ui(scene, "Picture", card, {0.f, 90.f}, {520.f, 520.f});
    Picture(picture, "Square", Color::Clear());
    out.tutoPicture = picture.GetComponent<engine::Image>();
    GameObject& drawing = Ui(scene, "Drawing", picture, {0.f, -60.f}, {240.f, 300.f});
    Picture(drawing, "RoundedRect", RaceLookColors::kForms[static_cast<int>(CharacterType::sprint)]);
    Picture(Ui(scene, "Icon", drawing, {0.f, 40.f}, {150.f, 150.f}), "Arrow", HudColors::kText);
    Label(scene, "Caption", drawing, {0.f, -95.f}, hudtexts::Get("Hud_TutoRun"), 56.f);
    GameObject& pointer = Ui(scene, "Hand", drawing, {60.f, 230.f}, {170.f, 170.f});
    Picture(pointer, "Hand", HudColors::kTitle);
    auto& loader = tuto.AddComponent<HudTutoPicture>();
    loader.picture = out.tutoPicture;
    loader.drawing = &drawing;
    Label(scene, "Line1", card, {0.f, -230.f}, hudtexts::Get("Hud_TutoLine1"), 46.f);
    Label(scene, "Line2", card, {0.f, -290.f}, hudtexts::Get("Hud_TutoLine2"), 46.f);
    engine::Button& ok = TileButton(scene, out, "OkButton", card, {0.f, -420.f}, {380.f, 150.f},
                                    HudColors::kPlay, "Check", hudtexts::Get("Hud_Ok"), 76.f);
    CanvasManager* hudPtr = &hud;
    ok.onClick.Subscribe([hudPtr] { hudPtr->HideTuto(); });
    out.tutoButton = &ok;
    return tuto;
}

// The result of the race on a panel: time, the rival's time or gap, coins won (HudRaceResult).
void ResultLines(Scene& scene, GameObject& panel, HudRaceResult& result) {
    GameObject& box = Ui(scene, "Result", panel, {0.f, -175.f}, {760.f, 250.f});
    Picture(box, "RoundedRect", HudColors::kPanel);
    HudRaceResult::Lines lines;
    lines.player = &Label(scene, "Time", box, {0.f, 75.f}, "TIME 00.0 s", 52.f);
    lines.rival = &Label(scene, "Rival", box, {0.f, 0.f}, "RIVAL 00.0 s (0.0 s ahead)", 44.f);
    lines.coins = &Label(scene, "Coins", box, {0.f, -75.f}, "COINS +00", 52.f, HudColors::kTitle);
    result.lines.push_back(lines);
}

// Child 1 the failure panel, child 2 the success panel (read by the HUD shell).
GameObject& BuildEndScreen(Scene& scene, RaceScene& out, GameObject& panel) {
    GameObject& end = DimmedScreen(scene, out, "EndScreen", "EndBG", panel);
    // Times the race from the panel, which stays active, for the end screen's hidden cards.
    auto& result = panel.AddComponent<HudRaceResult>();

    GameObject& fail = Card(scene, "FailPanel", end, {0.f, 160.f}, {880.f, 820.f});
    Label(scene, "Title", fail, {0.f, 320.f}, hudtexts::Get("Hud_TryAgain"), 100.f, HudColors::kFailure);
    Picture(Ui(scene, "Icon", fail, {0.f, 135.f}, {200.f, 200.f}), "Retry", HudColors::kFailure);
    Label(scene, "Hint", fail, {0.f, -10.f}, hudtexts::Get("Hud_FailHint"), 48.f);
    ResultLines(scene, fail, result);

    GameObject& success = Card(scene, "SuccessPanel", end, {0.f, 160.f}, {880.f, 820.f});
    Label(scene, "Title", success, {0.f, 320.f}, hudtexts::Get("Hud_LevelComplete"), 76.f,
          HudColors::kSuccess);
    Picture(Ui(scene, "Icon", success, {0.f, 135.f}, {220.f, 220.f}), "Trophy", HudColors::kTitle);
    Label(scene, "Hint", success, {0.f, -10.f}, hudtexts::Get("Hud_WinHint"), 48.f);
    ResultLines(scene, success, result);

    engine::Button& next = TileButton(scene, out, "ContinueButton", end, {0.f, -430.f}, {520.f, 180.f},
                                      HudColors::kContinue, "Arrow", hudtexts::Get("Hud_Continue"), 58.f);
    next.onClick.Subscribe([] {
        if (CoreGameManager* core = CoreGameManager::Instance()) {
            core->UIManager->HideDeathScreen();
        }
    });
    end.SetActive(false);
    out.continueButton = &next;
    return end;
}

// "TAP TO START" with a hand, in the middle of the screen while a race waits for its touch.
void BuildTapPrompt(Scene& scene, GameObject& panel, CanvasManager& hud) {
    GameObject& prompt = Ui(scene, "TapPrompt", panel, {0.f, -330.f}, {720.f, 300.f});
    auto& group = prompt.AddComponent<engine::CanvasGroup>();
    group.alpha = 0.f;
    group.interactable = false;
    group.blocksRaycasts = false;
    GameObject& pulse = Ui(scene, "Pulse", prompt, {0.f, 0.f}, {720.f, 300.f});
    Picture(Ui(scene, "Band", pulse, {0.f, 0.f}, {640.f, 130.f}), "RoundedRect", HudColors::kPanel);
    Label(scene, "Text", pulse, {0.f, 0.f}, hudtexts::Get("Hud_TapToStart"), 72.f, HudColors::kTitle);
    Picture(Ui(scene, "Hand", pulse, {220.f, -120.f}, {130.f, 130.f}), "Hand", RaceLookColors::kSkin);
    auto& tap = prompt.AddComponent<HudTapPrompt>();
    tap.canvas = &hud;
    tap.group = &group;
    tap.pulse = &pulse.GetTransform();
}

GameObject& BuildSettingsScreen(Scene& scene, RaceScene& out, GameObject& panel, CanvasManager& hud) {
    GameObject& settings = DimmedScreen(scene, out, "SettingsScreen", "Dimmer", panel);
    GameObject& window = Card(scene, "SettingsWindow", settings, {0.f, 40.f}, {820.f, 820.f});
    Label(scene, "Title", window, {0.f, 300.f}, hudtexts::Get("Hud_Settings"), 84.f, HudColors::kTitle);
    Label(scene, "PausedNote", window, {0.f, 215.f}, hudtexts::Get("Hud_Paused"), 40.f);

    GameObject& soundObject = Ui(scene, "SoundButton", window, {0.f, 20.f}, {220.f, 220.f});
    Picture(soundObject, "Circle", HudColors::kContinue, true);
    auto& icon =
        Picture(Ui(scene, "Icon", soundObject, {0.f, 0.f}, {130.f, 130.f}), "SoundOn", HudColors::kText);
    NotPlayable(out, soundObject);
    auto& sound = soundObject.AddComponent<engine::Button>();
    Label(scene, "SoundLabel", window, {0.f, -140.f}, hudtexts::Get("Hud_Sound"), 48.f);

    engine::Button& close = TileButton(scene, out, "CloseButton", window, {0.f, -290.f}, {400.f, 150.f},
                                       HudColors::kClose, "Cross", hudtexts::Get("Hud_Close"), 64.f);
    CanvasManager* hudPtr = &hud;
    sound.onClick.Subscribe([hudPtr] { hudPtr->ClickSound(); });
    AddClickSound(sound); // after the toggle: heard when it turns the sound on
    close.onClick.Subscribe([hudPtr] { hudPtr->HideSettings(); });

    hud.SoundIcon = &icon;
    hud.SoundOn = {"SoundOn"};
    hud.SoundOff = {"SoundOff"};
    hud.SettingsWindow = window.GetComponent<engine::Image>();
    hud.ExitSettingsButton = close.GetGameObject().GetComponent<engine::Image>();
    hud.SoundBG = soundObject.GetComponent<engine::Image>();
    settings.SetActive(false);
    out.soundButton = &sound;
    out.closeSettingsButton = &close;
    return settings;
}

} // namespace

// [SECTION] Wiring ---------------------------------------------------------------------------------

void BuildHud(Scene& scene, RaceScene& out, CustomGame::UIManager& ui, LevelManager& levels) {
    GameObject& canvasObject = scene.CreateGameObject("Canvas");
    canvasObject.SetLayer(engine::LayerMask::NameToLayer("UI"));
    canvasObject.AddComponent<engine::Canvas>();
    auto& animator = canvasObject.AddComponent<engine::Animator>();
    for (const char* parameter : {CanvasManager::kShowScreenPlay, CanvasManager::kShowHeader,
                                  CanvasManager::kShowScreenEnd, CanvasManager::kShowTuto}) {
        animator.Parameters().AddBool(parameter);
    }
    animator.Parameters().AddInteger(CanvasManager::kShowTutoID, -1);
    // Made before its children so that its creation finds the panel, the animator and the screens
    // wired below only once they exist: the component is added last.
    GameObject& panel = Stretched(scene, "SafeArea", canvasObject);

    const HeaderParts header = BuildHeader(scene, out, panel);
    const BarParts bar = BuildProgressBar(scene, *header.header);

    GameObject& tutoPanel = Ui(scene, "TutoLevel1", panel, {0.f, 330.f}, {940.f, 140.f}, {0.5f, 0.f});
    auto& tutoGroup = tutoPanel.AddComponent<engine::CanvasGroup>();
    tutoGroup.alpha = 0.f;
    Picture(Stretched(scene, "BG", tutoPanel), "RoundedRect", HudColors::kPanel);
    Label(scene, "TutoText", tutoPanel, {0.f, 0.f}, hudtexts::Get("Hud_TutoPanel"), 52.f, HudColors::kTitle);

    Transform* hand = nullptr;
    GameObject& switches = BuildSwitchButtons(scene, out, panel, levels, hand);
    GameObject& fxHolder = Placed(scene, "FxHolder", panel, {0.f, 0.f}, {0.f, 0.f});

    // The HUD shell's component is needed by the screens' buttons; its creation (Awake) runs when
    // it is added, so it is added once the canvas's first child and animator exist.
    auto& hud = canvasObject.AddComponent<CanvasManager>();
    GameObject& startScreen = BuildStartScreen(scene, out, panel, hud);
    GameObject& tutoScreen = BuildTutoScreen(scene, out, panel, hud);
    tutoScreen.SetActive(false);
    BuildTapPrompt(scene, panel, hud);
    GameObject& endScreen = BuildEndScreen(scene, out, panel);
    GameObject& settings = BuildSettingsScreen(scene, out, panel, hud);
    GameObject& touchZone = Stretched(scene, "TouchZone", panel);
    touchZone.AddComponent<RaceTouchBinding>().canvas = &hud;

    GameObject& effectCameraObject = scene.CreateGameObject("EffectCamera");
    auto& effectCamera = effectCameraObject.AddComponent<engine::Camera>();
    effectCamera.SetOrthographic(true);

    hud.CanvasObject = &canvasObject.GetTransform();
    hud.LevelBarType = 0;
    hud.TypeTuto = CanvasManager::TutoType::Disabled;
    hud.LevelBar = header.levelBar;
    hud.Coins = header.coins;
    hud.SetScoreObject(header.score);
    hud.SettingsButton = &header.gear->GetGameObject();
    hud.HeaderBG = header.header;
    hud.SettingsScreen = &settings;
    hud.StartObjectSpawned = &startScreen;
    hud.TutoObjectSpawned = &tutoScreen;
    hud.EndObjectSpawned = &endScreen;
    hud.EffectCamera = &effectCamera;
    hud._progressFill = bar.fill;
    auto& levelFill = header.header->AddComponent<HudFillMirror>();
    levelFill.source = bar.fill;
    levelFill.target = header.levelFill;
    hud.AccentColor = HudColors::kTitle;
    hud.SecondaryColor = HudColors::kContinue;
    hud.TertiaryColor = HudColors::kPlay;
    CanvasManager* hudPtr = &hud;
    header.gear->onClick.Subscribe([hudPtr] { hudPtr->ShowSettings(); });

    auto& animations = canvasObject.AddComponent<HudScreenAnimations>();
    animations.canvas = &hud;
    animations.animator = &animator;
    animations.header = header.header->GetComponent<engine::CanvasGroup>();
    animations.showSound = SoundSettings(RaceSounds::kScreenShow);
    animations.hideSound = SoundSettings(RaceSounds::kScreenHide);
    if (out.core.core != nullptr && out.core.core->UIManager != nullptr) {
        out.core.core->UIManager->soundShowDeathMenu = SoundSettings(RaceSounds::kScreenShow);
        out.core.core->UIManager->soundHideDeathMenu = SoundSettings(RaceSounds::kScreenHide);
    }

    ui.tutoLevelGroup = &tutoGroup;
    ui.switchButtonGroup = switches.GetComponent<engine::CanvasGroup>();
    ui.fillProgressBar = bar.fill;
    ui.playerCursor = bar.player;
    ui.aiCursor = bar.rival;
    ui.progressStartPos = bar.start;
    ui.progressEndPos = bar.end;
    ui.fxHolder = &fxHolder.GetTransform();
    ui.tutoHand = hand;
    ui.perfectImg = [](Scene& s, Transform* parent) -> GameObject& {
        GameObject& badge = s.CreateGameObject("PerfectBadge", parent);
        badge.AddComponent<engine::RectTransform>().sizeDelta = {260.f, 260.f};
        // The star and the word under it stay whole on screen, however near an edge the racer is.
        badge.AddComponent<HudScreenPoint>().keepInside = {270.f, 240.f};
        auto& star = badge.AddComponent<engine::Image>();
        star.sprite = {"Star"};
        star.color = HudColors::kTitle;
        star.raycastTarget = false;
        GameObject& text = s.CreateGameObject("Text", &badge.GetTransform());
        auto& rect = text.AddComponent<engine::RectTransform>();
        rect.anchoredPosition = {0.f, -150.f};
        rect.sizeDelta = {520.f, 90.f};
        auto& label = text.AddComponent<engine::Text>();
        label.text = hudtexts::Get("Hud_Perfect");
        label.fontSize = 72.f;
        label.color = HudColors::kTitle;
        label.effect = engine::TextEffect::Outline;
        label.effectColor = Color{0.05f, 0.05f, 0.2f, 0.9f};
        label.effectDistance = {4.f, -4.f};
        return badge;
    };

    out.hud = &hud;
    out.settingsButton = header.gear;
}
