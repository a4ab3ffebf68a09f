#pragma once
// Shows and hides the tutorial pop-up on behalf of the HUD: showing it plays a sound and pauses
// the game, hiding it resumes the game. The pop-up's pictures, texts and animations are the HUD's;
// the entries authored in content/tutorials.json carry the pictures as asset links, loaded only
// while a pop-up shows them.

#include "core/AssetPathLink.h"
#include "core/data/BaseTypeStdOrCustom.h"
#include "core/things/SoundSettings.h"

#include "engine/object/Component.h"

#include <string>
#include <string_view>
#include <vector>

class CoreGameManager;
namespace engine {
class Animator;
class GameObject;
class Image;
class Text;
} // namespace engine

// One tutorial entry.
struct InfoTutorial {
    AssetPathLink assetPopup; // the pop-up picture, loaded on demand
    TypeOfText textDesc;
    bool isTextFullScreen = false;
    engine::GameObject* objToShowOutsidePopup = nullptr; // shown beside the pop-up
    int PriorityHelp = 0;
    bool isDone = false; // not saved

    // Ascending priority: negative when this entry comes first. The difference of the priorities,
    // held to the int range (a plain difference of two ints can overflow and flip the order).
    int CompareTo(const InfoTutorial& other) const;
    bool operator==(const InfoTutorial& other) const;
};

class TutorialManager : public engine::Component {
public:
    // --- Editor-set (the HUD drives them; this manager only holds them) ---
    engine::Text* txtProTutoDesc = nullptr;
    engine::GameObject* objCloseTutoPopup = nullptr;
    engine::Image* imgTutoBlackBG = nullptr;
    engine::Image* imgTutoPopupContent = nullptr;
    engine::Image* imgTutoCountBG = nullptr;
    engine::Text* txtProTutoCount = nullptr;
    engine::Animator* animTutoShow = nullptr;
    engine::Animator* animTutoHide = nullptr;
    SoundSettings soundOnShow; // played when the pop-up is shown

    // Tutorials ordered by PriorityHelp; a new empty list at Init.
    std::vector<InfoTutorial> allTutoOrderedForHelp;
    // The entries authored in content/tutorials.json, in file order; "FirstLevel" is the first
    // level's tutorial.
    std::vector<InfoTutorial> allTutoAuthored;

    // Reads the pop-up sound and the authored entries from ContentPath(relativePath); on any problem
    // it is logged, nothing changes and false is returned.
    bool LoadFromContent(const std::string& relativePath = "tutorials.json");
    // The authored entry of that key, or nullptr.
    InfoTutorial* TutorialFor(std::string_view key);

    void Init(CoreGameManager* game_);
    // Plays the sound at this manager, marks the pop-up shown and pauses the game (time runs on).
    void ShowTutoPopup();
    // Marks the pop-up hidden and resumes the game.
    void OnHideCurrentTutoPopup();
    // Not called by the core; nothing to do each frame.
    void DoUpdate() {}

    bool IsShowingTutorialPopup() const { return _isShowingTutorialPopup; }
    void SetIsShowingTutorialPopup(bool showing) { _isShowingTutorialPopup = showing; }

private:
    bool _isShowingTutorialPopup = false;
    CoreGameManager* _game = nullptr;
    InfoTutorial* _iTutoShowingPopup = nullptr; // no writer yet
    InfoTutorial* _iTutoLastShown = nullptr;    // no writer yet
    bool _isMustChainToOtherTutorials = false;  // no writer yet
    std::vector<std::string> _authoredKeys;     // key of each allTutoAuthored entry
};
