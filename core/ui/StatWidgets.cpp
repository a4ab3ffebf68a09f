/*
 * Fills the statistic widgets from the InfoGamestat catalogue and builds the statistics menu. A
 * UIGamestat line copies texts and colours when one of its setup methods is called, while
 * UIGroupLevel follows change events it subscribes to in Init. BuildMenuStats creates the objects
 * and wires the pointers; MenuStats::Init then adds one line per marked statistic, and Show
 * refreshes the values. Init therefore has to run between BuildMenuStats and the first Show, or
 * the menu opens without lines.
 */
#include "core/ui/StatWidgets.h"

#include "core/CoreGameManager.h"
#include "core/data/CoreData.h"
#include "core/data/InfoGamestat.h"
#include "core/data/InfoText.h"
#include "core/tools/DevUi.h"

#include "engine/object/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/UiLayout.h"
#include "engine/ui/UiElements.h"

#include <cmath>

using engine::GameObject;
using engine::Vector2;

// --- BaseUIElement ---

void BaseUIElement::Init() {
    BaseThing::Init();
    // The setup methods call Init on each refresh, so the size is read only the first time.
    // BaseUIElement::Create also relies on this: Init records the template's size, for example 820
    // by 50, before FitAllRoomOfContainer sets sizeDelta to zero.
    if (!_isSetup) {
        _isSetup = true;
        if (myRectTransform == nullptr) {
            myRectTransform = GetGameObject().GetComponent<engine::RectTransform>();
        }
        if (myRectTransform != nullptr) {
            _width = myRectTransform->sizeDelta.x;
            _height = myRectTransform->sizeDelta.y;
        }
    }
}

// With the anchors on opposite corners of the parent, sizeDelta is the difference from the
// parent's size, so zero means an exact fit. Width() and Height() keep their earlier values.
void BaseUIElement::FitAllRoomOfContainer() {
    if (myRectTransform == nullptr) {
        return;
    }
    myRectTransform->anchorMin = {0.f, 0.f};
    myRectTransform->anchorMax = {1.f, 1.f};
    myRectTransform->anchoredPosition = {0.f, 0.f};
    myRectTransform->sizeDelta = {0.f, 0.f};
}

// --- UIGamestat ---

void UIGamestat::Setup(EnumGamestatTypeStd gameStat) {
    // A statistic that is not found leaves the line as it was.
    if (InfoGamestat* stat = InfoGamestat::GetGameStat(gameStat)) {
        Setup(*stat);
    }
}

void UIGamestat::Setup(InfoGamestat& iGamestat) {
    Init();
    if (_txtName != nullptr) {
        _txtName->text = iGamestat.text.TextLocalized();
    }
    if (_txtValue != nullptr) {
        _txtValue->text = iGamestat.FormatMyValue(iGamestat.ValueMaxSinceReset);
    }
    if (_txtBestValue != nullptr) {
        _txtBestValue->text = iGamestat.FormatMyValue(iGamestat.ValueMax);
    }
    // One colour serves both values and the crown. Without a new record the crown is not hidden
    // here, only tinted with the normal colour.
    const engine::Color colour = iGamestat.IsNewMaxRecord ? _colRecord : _colNormal;
    for (engine::Text* t : {_txtValue, _txtBestValue}) {
        if (t != nullptr) {
            t->color = colour;
        }
    }
    if (_imgCrown != nullptr) {
        _imgCrown->color = colour;
        if (_txtBestValue != nullptr) {
            // 19 canvas units after the end of the best value (positions in canvas units already
            // carry the canvas's scale).
            const float halfWidth = engine::RenderSystem::Instance().DefaultFont().MeasureWidth(
                                        _txtBestValue->text, _txtBestValue->fontSize) *
                                    0.5f;
            auto* crownRect = _imgCrown->GetGameObject().GetComponent<engine::RectTransform>();
            auto* bestRect = _txtBestValue->GetGameObject().GetComponent<engine::RectTransform>();
            if (crownRect != nullptr && bestRect != nullptr) {
                // Half the width reaches the end of the text only if the text is centred on its
                // anchored position, and the two positions compare only if both rectangles share a
                // parent and anchors. A best value 100 units wide at x = 200 puts the crown at 200
                // + 50 + 19 = 269.
                crownRect->anchoredPosition = bestRect->anchoredPosition + Vector2{halfWidth + 19.f, 0.f};
            }
        }
    }
    // Called last, once the values and the record flag have been read, so whatever the statistic
    // changes in response cannot affect what this line shows. SetupOneValue does not make this
    // call, so opening the menu does not report the statistic as shown.
    iGamestat.OnUIShown();
}

void UIGamestat::SetupOneValue(EnumGamestatTypeStd gameStat, EnumGameStatOneValueType type) {
    if (InfoGamestat* stat = InfoGamestat::GetGameStat(gameStat)) {
        SetupOneValue(*stat, type);
    }
}

void UIGamestat::SetupOneValue(InfoGamestat& iGamestat, EnumGameStatOneValueType type) {
    Init();
    if (_txtName != nullptr) {
        _txtName->text = iGamestat.text.TextLocalized();
    }
    // Best and Cumulated each set the colours and the crown's visibility explicitly, so a line can
    // switch from one to the other without keeping traces of the first. None refreshes the name
    // and leaves the rest alone.
    switch (type) {
    case EnumGameStatOneValueType::Best:
        if (_txtValue != nullptr) {
            _txtValue->text = iGamestat.FormatMyValue(iGamestat.ValueMax);
            _txtValue->color = _colRecord;
        }
        if (_txtName != nullptr) {
            _txtName->color = _colRecord;
        }
        if (_imgCrown != nullptr) {
            _imgCrown->SetEnabled(true);
        }
        break;
    case EnumGameStatOneValueType::Cumulated:
        if (_txtValue != nullptr) {
            _txtValue->text = iGamestat.FormatMyValue(iGamestat.ValueCumulated());
            _txtValue->color = _colNormal;
        }
        if (_txtName != nullptr) {
            _txtName->color = _colNormal;
        }
        if (_imgCrown != nullptr) {
            _imgCrown->SetEnabled(false);
        }
        break;
    case EnumGameStatOneValueType::None:
        break;
    }
}

// --- UIGroupLevel ---

void UIGroupLevel::Init() {
    BaseUIElement::Init();
    // A non-negative id means the handlers are attached, so a repeated Init does not subscribe
    // them twice. With _isAutoChangedFromGamestat off nothing is subscribed, and the bar and level
    // change only through direct calls to the update methods.
    if (!_isAutoChangedFromGamestat || _progressSubscription >= 0) {
        return;
    }
    if (InfoGamestat* progress = InfoGamestat::GetGameStat(EnumGamestatTypeStd::LevelProgress)) {
        _progressSubscription =
            progress->OnValueCurrentChanged.Subscribe([this](float o, float n) { OnProgressChanged(o, n); });
    }
    if (InfoGamestat* level = InfoGamestat::GetGameStat(EnumGamestatTypeStd::Level)) {
        _levelSubscription =
            level->OnValueCurrentPersistentChanged.Subscribe([this](float o, float n) { OnLevelChanged(o, n); });
    }
}

// Both handlers capture this, so they have to be detached before the group goes away, or a later
// change of the statistic would call into a destroyed object. The statistics are looked up again
// here because Init keeps only the subscription ids.
void UIGroupLevel::OnDestroy() {
    // The catalogue may already be gone with the scene; only a live one is told.
    if (CoreData::Instance() == nullptr) {
        return;
    }
    if (InfoGamestat* progress = InfoGamestat::GetGameStat(EnumGamestatTypeStd::LevelProgress);
        progress != nullptr && _progressSubscription >= 0) {
        progress->OnValueCurrentChanged.Unsubscribe(_progressSubscription);
    }
    if (InfoGamestat* level = InfoGamestat::GetGameStat(EnumGamestatTypeStd::Level);
        level != nullptr && _levelSubscription >= 0) {
        level->OnValueCurrentPersistentChanged.Unsubscribe(_levelSubscription);
    }
    _progressSubscription = _levelSubscription = -1;
}

void UIGroupLevel::OnProgressChanged(float /*oldProgress*/, float newProgress) { UpdateProgress(newProgress); }

// The value is passed on without scaling or clamping, so callers supply the fill fraction itself:
// 0.5 for a half-full bar.
void UIGroupLevel::UpdateProgress(float newProgress) {
    if (imgToFillWithProgress != nullptr) {
        imgToFillWithProgress->fillAmount = newProgress;
    }
}

void UIGroupLevel::OnLevelChanged(float /*oldLvl*/, float newLvl) { UpdateLevel(newLvl); }

void UIGroupLevel::UpdateLevel(float newLvl) {
    float n = newLvl;
    if (!_displayRealLevel && CoreGameManager::Instance() != nullptr) {
        n = static_cast<float>(CoreGameManager::Instance()->RealLevel());
    }
    // Rounds to the nearest whole number, so a level stored as 2.9999998 reads "3" rather than
    // "2", and no decimals are printed. A level of 4 gives "4" on the left and "5" on the right.
    const auto whole = [](float v) { return std::to_string(static_cast<long long>(std::lround(v))); };
    if (txtLvlLeft != nullptr) {
        txtLvlLeft->text = whole(n);
    }
    if (txtLvlRight != nullptr) {
        txtLvlRight->text = whole(n + 1.f);
    }
}

// --- MenuStats ---

void MenuStats::Init() {
    // A missing container returns before _built is set, so Init can be called again once the
    // container has been assigned.
    if (_built || container == nullptr) {
        return;
    }
    _built = true;
    if (txtTitle != nullptr) {
        txtTitle->text = InfoText::GetTextLocalizedFrom(EnumTextType::MenuStats_Title);
    }
    if (txtBest != nullptr) {
        txtBest->text = InfoText::GetTextLocalizedFrom(EnumTextType::MenuStats_Best);
    }
    if (txtAllTimes != nullptr) {
        txtAllTimes->text = InfoText::GetTextLocalizedFrom(EnumTextType::MenuStats_AllTimes);
    }
    // The headings and spacers are moved out of the column first, so that it holds just the
    // statistic lines while they are added. The sibling indexes computed below depend on that.
    engine::Transform* pieces[] = {tsfmTxtBest, tsfmSpacing1, tsfmHorizSeparator, tsfmSpacing2, tsfmTxtAllTimes};
    for (engine::Transform* piece : pieces) {
        if (piece != nullptr) {
            piece->SetParent(&GetTransform(), false);
        }
    }
    engine::Transform& column = container->GetTransform();
    CoreData* data = CoreData::Instance();
    if (data != nullptr) {
        // Two passes keep the best lines together ahead of the totals. A statistic marked for both
        // sections gets a line in each.
        for (InfoGamestat& stat : data->allInfosGamestat) {
            if (stat.isShowStatMenu_BestSection) {
                if (auto* line = BaseUIElement::Create<UIGamestat>(templateUIGamestatOneInfo, column, true)) {
                    // The line keeps a pointer into the catalogue, and Show dereferences it
                    // without a check, so the catalogue's entries must stay in place as long as
                    // the menu is used.
                    line->GamestatLinked = &stat;
                    allUIGameStatBest.push_back(line);
                }
            }
        }
        for (InfoGamestat& stat : data->allInfosGamestat) {
            if (stat.isShowStatMenu_TotalSection) {
                if (auto* line = BaseUIElement::Create<UIGamestat>(templateUIGamestatOneInfo, column, true)) {
                    line->GamestatLinked = &stat;
                    allUIGameStatTotal.push_back(line);
                }
            }
        }
    }
    const int b = static_cast<int>(allUIGameStatBest.size());
    const int t = static_cast<int>(allUIGameStatTotal.size());
    const std::pair<engine::Transform*, int> places[] = {
        {tsfmTxtBest, 0}, {tsfmSpacing1, b + 1}, {tsfmHorizSeparator, b + 2}, {tsfmSpacing2, b + 3},
        {tsfmTxtAllTimes, b + 4}};
    for (const auto& [piece, index] : places) {
        if (piece != nullptr) {
            piece->SetParent(&column, false);
            piece->SetSiblingIndex(index);
        }
    }
    if (auto* rect = container->GetGameObject().GetComponent<engine::RectTransform>()) {
        // Each line adds 50 units, the row height in UIGamestatLineTemplate, so the two must
        // change together. Five lines with the default baseHeight give 300 + 250 = 550.
        rect->sizeDelta.y = baseHeight + 50.f * static_cast<float>(b + t);
    }
}

// Values are read here rather than in Init, and the menu does not follow changes while open; they
// appear at the next Show.
void MenuStats::Show() {
    GetGameObject().SetActive(true);
    for (UIGamestat* line : allUIGameStatBest) {
        line->SetupOneValue(*line->GamestatLinked, EnumGameStatOneValueType::Best);
    }
    for (UIGamestat* line : allUIGameStatTotal) {
        line->SetupOneValue(*line->GamestatLinked, EnumGameStatOneValueType::Cumulated);
    }
}

void MenuStats::Hide() { GetGameObject().SetActive(false); }

// --- Templates ---

engine::Template UIGamestatLineTemplate() {
    return [](engine::Scene& scene, engine::Transform* parent) -> GameObject& {
        GameObject& o = scene.CreateGameObject("UIGamestat", parent);
        auto& rect = o.AddComponent<engine::RectTransform>();
        rect.sizeDelta = {820.f, 50.f};
        // No best-value text is wired, so this row suits SetupOneValue. Setup would also work on
        // it, but would leave the crown at the position given here.
        auto& line = o.AddComponent<UIGamestat>();
        line.myRectTransform = &rect;
        line._txtName = &devui::Label(o, "Name", {0.f, 0.5f}, {20.f, 0.f}, {480.f, 46.f}, "", 32.f,
                                      devui::colors::kText, true);
        line._txtValue = &devui::Label(o, "Value", {1.f, 0.5f}, {-80.f, 0.f}, {260.f, 46.f}, "", 32.f);
        line._txtValue->alignment = engine::TextAlignment::Right;
        line._imgCrown = &devui::Picture(devui::Box(o, "Crown", {1.f, 0.5f}, {-20.f, 0.f}, {40.f, 40.f}),
                                         line._colRecord, "Trophy");
        return o;
    };
}

// Creates the titles and headings empty and adds no statistic lines; Init fills both in, using the
// template and container assigned here.
MenuStats& BuildMenuStats(GameObject& parent) {
    using namespace devui;
    GameObject& root = Fill(parent, "MenuStats", 40.f);
    Picture(root, {0.05f, 0.06f, 0.12f, 1.f}, "Square");
    auto& menu = root.AddComponent<MenuStats>();
    menu.templateUIGamestatOneInfo = UIGamestatLineTemplate();
    menu.txtTitle = &Label(root, "Title", {0.5f, 1.f}, {0.f, -20.f}, {700.f, 90.f}, "", 60.f, colors::kWarning);
    TextButton(root, "Close", {1.f, 1.f}, {-20.f, -20.f}, {100.f, 100.f}, "X", colors::kBad, 48.f)
        .onClick.Subscribe([&menu] { menu.Hide(); });

    // The level badge: level, next level and the progress between them.
    GameObject& groupObject = Box(root, "UIGroupLevel", {0.5f, 1.f}, {0.f, -130.f}, {700.f, 90.f});
    auto& group = groupObject.AddComponent<UIGroupLevel>();
    group.myRectTransform = groupObject.GetComponent<engine::RectTransform>();
    Picture(Box(groupObject, "BarBack", {0.5f, 0.5f}, {0.f, 0.f}, {460.f, 30.f}), colors::kRow);
    // Has the same rectangle as BarBack and is created after it, so the background shows where the
    // bar is not filled.
    group.imgToFillWithProgress = &Picture(Box(groupObject, "BarFill", {0.5f, 0.5f}, {0.f, 0.f}, {460.f, 30.f}),
                                           colors::kGood, "Square");
    // fillAmount affects only images of the Filled type, so without this the bar would be drawn
    // whole at any progress.
    group.imgToFillWithProgress->type = engine::ImageType::Filled;
    group.imgToFillWithProgress->fillAmount = 0.f;
    GameObject& left = Box(groupObject, "Left", {0.f, 0.5f}, {0.f, 0.f}, {90.f, 90.f});
    Picture(left, colors::kButton, "Circle");
    group.txtLvlLeft = &Label(left, "Text", {0.5f, 0.5f}, {0.f, 0.f}, {80.f, 70.f}, "1", 44.f);
    GameObject& right = Box(groupObject, "Right", {1.f, 0.5f}, {0.f, 0.f}, {90.f, 90.f});
    Picture(right, colors::kPanel, "Circle");
    group.txtLvlRight = &Label(right, "Text", {0.5f, 0.5f}, {0.f, 0.f}, {80.f, 70.f}, "2", 44.f);

    // The height of 1400 lasts only until MenuStats::Init replaces it with one computed from the
    // number of lines.
    GameObject& column = Box(root, "Container", {0.5f, 1.f}, {0.f, -250.f}, {860.f, 1400.f});
    // The layout group positions the children by sibling order, so the zero offsets below have no
    // effect on the result. The order of creation does not matter either, because MenuStats::Init
    // takes these pieces out and reinserts them around the lines.
    auto& layout = column.AddComponent<engine::VerticalLayoutGroup>();
    layout.childControlWidth = true;
    layout.childControlHeight = true;
    menu.container = &layout;
    engine::Text& best = Label(column, "TxtBest", {0.5f, 1.f}, {0.f, 0.f}, {860.f, 60.f}, "", 40.f, colors::kWarning);
    menu.txtBest = &best;
    menu.tsfmTxtBest = &best.GetTransform();
    menu.tsfmSpacing1 = &Box(column, "Spacing1", {0.5f, 1.f}, {0.f, 0.f}, {860.f, 20.f}).GetTransform();
    GameObject& separator = Box(column, "Separator", {0.5f, 1.f}, {0.f, 0.f}, {860.f, 6.f});
    Picture(separator, colors::kDim, "Square");
    menu.tsfmHorizSeparator = &separator.GetTransform();
    menu.tsfmSpacing2 = &Box(column, "Spacing2", {0.5f, 1.f}, {0.f, 0.f}, {860.f, 20.f}).GetTransform();
    engine::Text& allTimes =
        Label(column, "TxtAllTimes", {0.5f, 1.f}, {0.f, 0.f}, {860.f, 60.f}, "", 40.f, colors::kWarning);
    menu.txtAllTimes = &allTimes;
    menu.tsfmTxtAllTimes = &allTimes.GetTransform();
    root.SetActive(false);
    return menu;
}
