#pragma once
// A thing made of several world sprite renderers (front and back layers), texts and particle
// systems that are coloured, faded, shown and hidden together. Initial colours and visibility are
// captured once so that alphas stay relative to them and a hide can be undone as it was.

#include "core/things/BaseThing.h"

#include "engine/base/Color.h"
#include "engine/base/Math.h"

#include <string>
#include <vector>

namespace engine {
class ParticleSystem;
class SpriteRenderer;
class Text;
} // namespace engine

class BaseSprite : public BaseThing {
public:
    // --- Editor-set ---
    std::vector<engine::SpriteRenderer*> allSpriteRendererFront;
    std::vector<engine::SpriteRenderer*> allSpriteRendererBack;
    std::vector<engine::Text*> allText;
    std::vector<engine::ParticleSystem*> allParticleSystem;

    // The thing's reset, then the captured colours back on every renderer and text.
    void Reset() override;
    void ResetColors();
    bool DoUpdate() override { return _isVisible; }

    // Captures the present colours (once, unless forced).
    void SaveInitialColors(bool isForced);
    // Every renderer and text at its captured colour with alpha times newAlpha.
    void SetAlpha(float newAlpha);
    // Alpha 0 (or 1), then a change to 1 (or 0) over the duration on the shared ease-in curve.
    void FadeIn(float durationSecs_);
    void FadeOut(float durationSecs_);
    // Every renderer and text gets newColor; saveAsInit captures the colours again.
    void SetColor(const engine::Color& newColor, bool saveAsInit);
    void ChangeSortLayer(const std::string& newLayerName);

    // False when already visible. Restores the captured visibility when there is one.
    bool Show() override;
    // False when already hidden; isNeedRememberAlreadyHidden_ captures the visibility first (once).
    bool Hide(bool isNeedRememberAlreadyHidden_) override;
    void SaveInitialVisibility();
    bool IsVisible() const override { return _isVisible; }
    engine::Quaternion Orientation() const;
    // Destroys the sprite's object at the end of the frame.
    virtual void Clear();

    bool HasSavedInitialColors() const { return _hasSavedInitialColors; }

private:
    bool _isVisible = true;
    bool _hasSavedInitialColors = false;
    std::vector<engine::Color> _allColorsFrontInit, _allColorsBackInit, _allColorsTextInit;
    std::vector<engine::Color> _allColorsFront, _allColorsBack, _allColorsText; // working colours
    bool _hasSavedInitialVisibility = false;
    std::vector<bool> _allVisibilityFront, _allVisibilityBack, _allVisibilityText;
    std::vector<bool> _allVisibilityParticless; // emitting flags
};
