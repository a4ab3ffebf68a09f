#pragma once
// Ready-made widgets that show game statistics: a statistic line (name, value, best value and a
// crown for a new record), the level group (a level badge with a progress bar that follows the
// level statistics by itself) and the statistics menu (the best values and the all-time totals of
// every statistic marked for it). The admin screen opens the menu; a game may place them anywhere.

#include "core/things/BaseThing.h"

#include "engine/base/Color.h"
#include "engine/object/Component.h"
#include "engine/object/Scene.h"

#include <vector>

class InfoGamestat;
enum class EnumGamestatTypeStd : int;
namespace engine {
class Image;
class RectTransform;
class Text;
class Transform;
class VerticalLayoutGroup;
} // namespace engine

// A pooled thing with a rectangle.
class BaseUIElement : public BaseThing {
public:
    BaseUIElement() { Size = 0.4f; }
    engine::RectTransform* myRectTransform = nullptr;

    float Width() const { return _width; }
    void SetWidth(float w) { _width = w; }
    float Height() const { return _height; }
    void SetHeight(float h) { _height = h; }

    // Builds a copy of the template under `parent` (local scale 1), runs its Init and, with
    // fitParent, makes it fill its parent. nullptr (logged) when the copy has no T.
    template <class T>
    static T* Create(const engine::Template& objectTemplate, engine::Transform& parent, bool fitParent);

    // The thing's own initialisation, then, once, the rectangle's size.
    void Init() override;
    virtual void FitAllRoomOfContainer();

protected:
    bool _isSetup = false;
    float _width = 0.f;
    float _height = 0.f;
};

enum class EnumGameStatOneValueType { None = 0, Best = 1, Cumulated = 2 };

class UIGamestat : public BaseUIElement {
public:
    engine::Text* _txtName = nullptr;
    engine::Text* _txtRecord = nullptr; // not written
    engine::Text* _txtValue = nullptr;
    engine::Text* _txtBestValue = nullptr;
    engine::Color _colNormal{0.92f, 0.94f, 1.f, 1.f};
    engine::Color _colRecord{1.f, 0.82f, 0.2f, 1.f};
    engine::Image* _imgCrown = nullptr;
    InfoGamestat* GamestatLinked = nullptr; // not saved

    // The end-of-game line: this game's best, the all-time best, the crown for a new record.
    void Setup(EnumGamestatTypeStd gameStat);
    void Setup(InfoGamestat& iGamestat);
    // A menu line: the best value (record colour, crown) or the all-time total (normal colour).
    void SetupOneValue(EnumGamestatTypeStd gameStat, EnumGameStatOneValueType type);
    void SetupOneValue(InfoGamestat& iGamestat, EnumGameStatOneValueType type);
};

class UIGroupLevel : public BaseUIElement {
public:
    bool _isAutoChangedFromGamestat = true;
    bool _displayRealLevel = true;
    engine::Image* imgToFillWithProgress = nullptr;
    engine::Text* txtLvlLeft = nullptr;
    engine::Text* txtLvlRight = nullptr;

    void Init() override;
    void OnProgressChanged(float oldProgress, float newProgress);
    void UpdateProgress(float newProgress);
    void OnLevelChanged(float oldLvl, float newLvl);
    void UpdateLevel(float newLvl);
    void OnDestroy() override;

private:
    int _progressSubscription = -1;
    int _levelSubscription = -1;
};

class MenuStats : public engine::Component {
public:
    float baseHeight = 300.f;
    engine::Template templateUIGamestatOneInfo;
    engine::VerticalLayoutGroup* container = nullptr;
    engine::Transform* tsfmTxtBest = nullptr;
    engine::Transform* tsfmSpacing1 = nullptr;
    engine::Transform* tsfmSpacing2 = nullptr;
    engine::Transform* tsfmHorizSeparator = nullptr;
    engine::Transform* tsfmTxtAllTimes = nullptr;
    engine::Text* txtTitle = nullptr;
    engine::Text* txtBest = nullptr;
    engine::Text* txtAllTimes = nullptr;
    std::vector<UIGamestat*> allUIGameStatBest;
    std::vector<UIGamestat*> allUIGameStatTotal;

    // Builds the menu once from the statistics catalogue.
    void Init();
    // Shows the menu with fresh values.
    void Show();
    void Hide();

private:
    bool _built = false;
};

// A menu line: name on the left, value on the right, the crown after the value.
engine::Template UIGamestatLineTemplate();
// The statistics menu as a full-screen panel under `parent` with a level group at its top and a
// close button; built inactive.
MenuStats& BuildMenuStats(engine::GameObject& parent);

template <class T>
T* BaseUIElement::Create(const engine::Template& objectTemplate, engine::Transform& parent, bool fitParent) {
    engine::GameObject& o = engine::Instantiate(objectTemplate, parent.GetGameObject().GetScene(), &parent);
    o.GetTransform().SetLocalScale({1.f, 1.f, 1.f});
    T* element = o.GetComponent<T>();
    if (element == nullptr) {
        return nullptr;
    }
    element->Init();
    if (fitParent) {
        element->FitAllRoomOfContainer();
    }
    return element;
}
