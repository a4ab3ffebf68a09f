#include "engine/ui/UiElements.h"

#include "engine/object/GameObject.h"

namespace engine {

bool Button::IsInteractableInHierarchy() const {
    if (!interactable || !IsActiveAndEnabled()) {
        return false;
    }
    for (const Transform* t = &GetTransform(); t != nullptr; t = t->Parent()) {
        if (const auto* group = t->GetGameObject().GetComponent<CanvasGroup>();
            group != nullptr && (!group->interactable || !group->blocksRaycasts)) {
            return false;
        }
    }
    return true;
}

bool Button::Click() {
    if (!IsInteractableInHierarchy()) {
        return false;
    }
    onClick.Invoke();
    return true;
}

float CanvasGroup::AlphaInHierarchy() const {
    float a = alpha;
    for (const Transform* t = GetTransform().Parent(); t != nullptr; t = t->Parent()) {
        if (const auto* group = t->GetGameObject().GetComponent<CanvasGroup>()) {
            a *= group->alpha;
        }
    }
    return a;
}

} // namespace engine
