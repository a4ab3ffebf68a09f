#pragma once
// The things fixture (an inactive central game manager with options, catalogue, culling and a
// camera manager) plus what effects, sound and input reach: the shared curves of content/,
// a save manager (the store switched off, so values live in its caches), a sound manager on the
// engine's mixer with the built-in clips, an effect manager with its pool root, and a framework UI
// manager whose effect root is a canvas. The platform hooks run input, particles and the mixer's
// clock every frame; a driver updates the pools as the core does.

#include "core/things/ThingsFixture.h"

#include "core/data/CoreData.h"
#include "core/data/SaveManager.h"
#include "core/geometry/CurveManager.h"
#include "core/things/SoundManager.h"
#include "core/things/SpecialEffect.h"
#include "core/things/SpecialEffectManager.h"
#include "core/ui/CoreUIManager.h"

#include "engine/audio/AudioMixer.h"
#include "engine/input/Input.h"
#include "engine/runtime/WindowDriver.h"
#include "engine/ui/UiElements.h"

#include <functional>
#include <string>
#include <vector>

namespace fxtest {

// Runs the catalogue's per-frame pool update, as the core game manager does, with a hook before it.
class PoolDriver : public engine::Component {
public:
    CoreData* catalogue = nullptr;
    std::function<void()> beforeUpdate;
    void Update() override {
        if (beforeUpdate) {
            beforeUpdate();
        }
        catalogue->DoUpdate();
    }
};

class FxFixture : public test::ThingsFixture {
protected:
    void SetUp() override {
        ThingsFixture::SetUp();
        engine::Platform::Install();
        engine::Input::Reset();
        engine::AudioMixer::Instance().Reset();

        curves = &shell->AddComponent<CurveManager>();
        ASSERT_TRUE(curves->LoadFromContent());
        curves->Init();
        game->CurveManager = curves;
        save = &shell->AddComponent<SaveManager>();
        save->Init(game);
        game->SaveManager = save;

        engine::GameObject& soundObject = scene->CreateGameObject("SoundManager");
        sound = &soundObject.AddComponent<SoundManager>();
        sound->mixerMaster = &engine::AudioMixer::Instance();
        game->SoundManager = sound;

        engine::GameObject& effects = scene->CreateGameObject("EffectManager");
        effectManager = &effects.AddComponent<SpecialEffectManager>();
        effectManager->objAllFXPools =
            &scene->CreateGameObject("AllFXPools", &effects.GetTransform()).GetTransform();
        game->EffectManager = effectManager;
        effectManager->Init(game);
        catalogue->rootSpecialEffects = &scene->CreateGameObject("SpecialEffects").GetTransform();

        engine::GameObject& uiEffects = scene->CreateGameObject("UIEffects");
        uiCanvas = &uiEffects.AddComponent<engine::Canvas>();
        uiCanvas->referenceResolution = {1000.f, 1000.f};
        ui = &shell->AddComponent<CoreUIManager>();
        ui->rootAllUIEffects = &uiEffects.GetTransform();
        ui->canvasInteractive = uiCanvas;
        game->UIManager = ui;

        // One sound row per kind, without templates until a test gives some.
        catalogue->allSoundInfos.resize(static_cast<size_t>(EnumCount<SoundRef>()));
        for (size_t i = 0; i < catalogue->allSoundInfos.size(); ++i) {
            catalogue->allSoundInfos[i].TypeSound.valStandard = static_cast<SoundRef>(i);
        }
        // One effect row per kind, without pools until a test makes some.
        catalogue->allSFXInfos.resize(static_cast<size_t>(EnumCount<EffectType>()));
        for (size_t i = 0; i < catalogue->allSFXInfos.size(); ++i) {
            catalogue->allSFXInfos[i].TypeVFX.valStandard = static_cast<EffectType>(i);
            catalogue->allSFXInfos[i].nbPooled = 0;
        }

        driver = &scene->CreateGameObject("PoolDriver").AddComponent<PoolDriver>();
        driver->catalogue = catalogue;
    }
    void TearDown() override {
        engine::Input::Reset();
        engine::AudioMixer::Instance().Reset();
        ThingsFixture::TearDown();
    }

    // Gives the row of `kind` these clips (and loads them).
    void SetSoundRow(SoundRef kind, std::vector<SoundTemplate> templates) {
        catalogue->allSoundInfos[static_cast<size_t>(kind)].allAudio = std::move(templates);
        ASSERT_TRUE(sound->LoadClips(*catalogue));
    }
    // Makes the pool of `kind`: `count` elements of `effectTemplate`.
    SpecialEffectInfos& SetEffectRow(EffectType kind, int count, engine::Template effectTemplate) {
        SpecialEffectInfos& row = catalogue->allSFXInfos[static_cast<size_t>(kind)];
        row.nbPooled = count;
        row.effect = std::move(effectTemplate);
        row.Init(game);
        return row;
    }
    void Seconds(float seconds) { StepFrames(static_cast<int>(seconds * 60.f + 0.5f)); }
    static const std::vector<engine::PlayRecord>& Played() {
        return engine::AudioMixer::Instance().History();
    }

    CurveManager* curves = nullptr;
    SaveManager* save = nullptr;
    SoundManager* sound = nullptr;
    SpecialEffectManager* effectManager = nullptr;
    CoreUIManager* ui = nullptr;
    engine::Canvas* uiCanvas = nullptr;
    PoolDriver* driver = nullptr;
};

} // namespace fxtest
