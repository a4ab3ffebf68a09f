#include "game/view/RaceSounds.h"

#include "core/CoreGameManager.h"
#include "core/things/SoundManager.h"
#include "core/things/SoundSettings.h"

#include "engine/object/GameObject.h"
#include "engine/object/Transform.h"
#include "engine/ui/UiElements.h"

namespace {

// The click record lives on the button's object; its voice is made under the button's root (the
// canvas), which stays active when the click hides the button's screen (a hidden voice is cut).
class ClickSound final : public engine::Component {
public:
    SoundSettings sound{RaceSounds::kButton};

    void Play() {
        CoreGameManager* core = CoreGameManager::Instance();
        if (core == nullptr || core->SoundManager == nullptr) {
            return;
        }
        engine::Transform* root = &GetTransform();
        while (root->Parent() != nullptr) {
            root = root->Parent();
        }
        core->SoundManager->PlayFromTransformLocalNeutral(sound, *root);
    }
};

} // namespace

void AddClickSound(engine::Button& button) {
    auto& click = button.GetGameObject().AddComponent<ClickSound>();
    ClickSound* target = &click;
    button.onClick.Subscribe([target] { target->Play(); });
}
