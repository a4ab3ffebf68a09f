/*
 * Applies colour, alpha and visibility to parallel lists of renderers, texts and particle systems
 * as one unit. Captured values are matched to their items by index, so the lists must keep their
 * order after a capture. Alpha changes start from the captured colours and go through SetAlpha,
 * which takes the capture itself if none exists. Hide can record which parts were active before it
 * switches them off, and Show uses that record to bring back only those parts.
 */
#include "core/things/BaseSprite.h"

#include "core/TransitionManager.h"
#include "core/geometry/CurveManager.h"

#include "engine/object/GameObject.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/UiElements.h"

#include <algorithm>

namespace {

// A null entry still gets a placeholder colour, so that later entries keep the same index in both
// lists.
template <class T> void Capture(const std::vector<T*>& items, std::vector<engine::Color>& out) {
    out.clear();
    for (const T* item : items) {
        out.push_back(item != nullptr ? item->color : engine::Color::White());
    }
}

// Stops at the shorter list, so items added after the capture keep the colour they have.
template <class T> void Apply(const std::vector<T*>& items, const std::vector<engine::Color>& colors) {
    for (size_t i = 0; i < items.size() && i < colors.size(); ++i) {
        if (items[i] != nullptr) {
            items[i]->color = colors[i];
        }
    }
}

template <class T> void CaptureActive(const std::vector<T*>& items, std::vector<bool>& out) {
    out.clear();
    for (const T* item : items) {
        out.push_back(item != nullptr && item->GetGameObject().ActiveSelf());
    }
}

// A null `captured` activates everything. With a list given, items beyond its end are switched
// off, so an empty list deactivates them all.
template <class T> void SetActiveAll(const std::vector<T*>& items, const std::vector<bool>* captured) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] != nullptr) {
            const bool active = captured == nullptr || (i < captured->size() && (*captured)[i]);
            items[i]->GetGameObject().SetActive(active);
        }
    }
}

// The fallback is static because a reference to it is returned and must outlive the call. It rises
// evenly from 0 to 1, so fades still work without a catalogue.
const engine::AnimationCurve& EaseInBasic() {
    static const engine::AnimationCurve linear = engine::AnimationCurve::Linear(0.f, 0.f, 1.f, 1.f);
    CurveManager* curves = CurveManager::Instance();
    return curves != nullptr ? curves->curveEaseInBasic : linear;
}

} // namespace

void BaseSprite::Reset() {
    // For a thing with a culling sphere the base reset calls Hide(true), which lands in this
    // class's Hide and may take the visibility capture.
    BaseThing::Reset();
    ResetColors();
    // ResetColors covers only the two renderer lists, so the texts are restored here.
    if (_hasSavedInitialColors) {
        Apply(allText, _allColorsTextInit);
    }
}

void BaseSprite::ResetColors() {
    if (!_hasSavedInitialColors) {
        return;
    }
    Apply(allSpriteRendererFront, _allColorsFrontInit);
    Apply(allSpriteRendererBack, _allColorsBackInit);
}

void BaseSprite::SaveInitialColors(bool isForced) {
    if (_hasSavedInitialColors && !isForced) {
        return;
    }
    Capture(allSpriteRendererFront, _allColorsFrontInit);
    Capture(allSpriteRendererBack, _allColorsBackInit);
    Capture(allText, _allColorsTextInit);
    // The working lists start equal to the captured ones; SetAlpha later rewrites them and leaves
    // the captured lists alone.
    _allColorsFront = _allColorsFrontInit;
    _allColorsBack = _allColorsBackInit;
    _allColorsText = _allColorsTextInit;
    _hasSavedInitialColors = true;
}

void BaseSprite::SetAlpha(float newAlpha) {
    SaveInitialColors(false);
    auto scale = [newAlpha](const std::vector<engine::Color>& init, std::vector<engine::Color>& working) {
        working.resize(init.size());
        for (size_t i = 0; i < init.size(); ++i) {
            // Always computed from the captured alpha, so repeated calls don't compound: a
            // captured 0.8 with newAlpha 0.5 gives 0.4 however often it is called.
            working[i] = init[i].WithAlpha(init[i].a * newAlpha);
        }
    };
    scale(_allColorsFrontInit, _allColorsFront);
    scale(_allColorsBackInit, _allColorsBack);
    scale(_allColorsTextInit, _allColorsText);
    Apply(allSpriteRendererFront, _allColorsFront);
    Apply(allSpriteRendererBack, _allColorsBack);
    Apply(allText, _allColorsText);
}

void BaseSprite::FadeIn(float durationSecs_) {
    // Applied at once, so the sprite is already transparent when the transition begins. On first
    // use this also captures the colours before their alpha is changed.
    SetAlpha(0.f);
    TransitionManager::ChangeAlpha(*this, 0.f, 1.f, 0.f, durationSecs_, EaseInBasic());
}

void BaseSprite::FadeOut(float durationSecs_) {
    SetAlpha(1.f);
    TransitionManager::ChangeAlpha(*this, 1.f, 0.f, 0.f, durationSecs_, EaseInBasic());
}

// Without saveAsInit an earlier capture stays in force, and the next SetAlpha or Reset brings the
// old colours back.
void BaseSprite::SetColor(const engine::Color& newColor, bool saveAsInit) {
    const std::vector<engine::Color> front(allSpriteRendererFront.size(), newColor);
    const std::vector<engine::Color> back(allSpriteRendererBack.size(), newColor);
    const std::vector<engine::Color> text(allText.size(), newColor);
    Apply(allSpriteRendererFront, front);
    Apply(allSpriteRendererBack, back);
    Apply(allText, text);
    // The capture reads the colours from the items themselves, so it must follow the Apply calls.
    // The alpha of newColor then becomes the base that SetAlpha multiplies.
    if (saveAsInit) {
        SaveInitialColors(true);
    }
}

void BaseSprite::ChangeSortLayer(const std::string& newLayerName) {
    for (auto* list : {&allSpriteRendererFront, &allSpriteRendererBack}) {
        for (engine::SpriteRenderer* renderer : *list) {
            if (renderer != nullptr) {
                renderer->SetSortingLayerName(newLayerName);
            }
        }
    }
}

bool BaseSprite::Show() {
    if (_isVisible) {
        return false;
    }
    // If no capture was ever taken, every part is activated, including any that were inactive
    // before the hide.
    const bool captured = _hasSavedInitialVisibility;
    SetActiveAll(allSpriteRendererFront, captured ? &_allVisibilityFront : nullptr);
    SetActiveAll(allSpriteRendererBack, captured ? &_allVisibilityBack : nullptr);
    SetActiveAll(allText, captured ? &_allVisibilityText : nullptr);
    for (size_t i = 0; i < allParticleSystem.size(); ++i) {
        engine::ParticleSystem* particles = allParticleSystem[i];
        if (particles == nullptr) {
            continue;
        }
        // Particle systems are restored by whether they were emitting, so one that was idle at the
        // capture stays stopped and its object inactive.
        const bool emit = !captured || (i < _allVisibilityParticless.size() && _allVisibilityParticless[i]);
        particles->GetGameObject().SetActive(emit);
        if (emit) {
            particles->Play(true);
        } else {
            particles->Stop(true);
        }
    }
    _isVisible = true;
    return true;
}

bool BaseSprite::Hide(bool isNeedRememberAlreadyHidden_) {
    if (!_isVisible) {
        return false;
    }
    // The capture has to happen before the parts are switched off below, or it would record
    // everything as hidden.
    if (isNeedRememberAlreadyHidden_) {
        SaveInitialVisibility();
    }
    // An empty capture list makes SetActiveAll deactivate every item.
    const std::vector<bool> none;
    SetActiveAll(allSpriteRendererFront, &none);
    SetActiveAll(allSpriteRendererBack, &none);
    SetActiveAll(allText, &none);
    for (engine::ParticleSystem* particles : allParticleSystem) {
        if (particles != nullptr) {
            particles->Stop(true);
            particles->GetGameObject().SetActive(false);
        }
    }
    _isVisible = false;
    return true;
}

// Taken once and kept: later Hide and Show cycles restore this first state, even if parts were
// switched on or off in between.
void BaseSprite::SaveInitialVisibility() {
    if (_hasSavedInitialVisibility) {
        return;
    }
    CaptureActive(allSpriteRendererFront, _allVisibilityFront);
    CaptureActive(allSpriteRendererBack, _allVisibilityBack);
    CaptureActive(allText, _allVisibilityText);
    _allVisibilityParticless.clear();
    for (const engine::ParticleSystem* particles : allParticleSystem) {
        // Null systems get a false entry to keep the indices aligned with allParticleSystem.
        _allVisibilityParticless.push_back(particles != nullptr && particles->IsEmitting());
    }
    _hasSavedInitialVisibility = true;
}

engine::Quaternion BaseSprite::Orientation() const {
    return GetTransform().Rotation();
}

void BaseSprite::Clear() {
    engine::Destroy(GetGameObject());
}
