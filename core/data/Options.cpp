/*
 * Builds, fills and registers the live options object. MakeTemplate creates the object and copies
 * the settings; Init must run afterwards, since it overrides copied values when isRelease is set.
 * The registered pointer is shared static state that the destructor clears.
 */
#include "core/data/Options.h"

#include "engine/object/GameObject.h"

Options::~Options() {
    // An older instance destroyed after a newer one has registered must not clear the newer
    // pointer.
    if (_instance == this) {
        _instance = nullptr;
    }
}

void Options::Init() {
    BaseThing::Init();
    engine::DontDestroyOnLoad(GetGameObject());
    _instance = this;
    if (isRelease) {
        isUseFixedSeed = false;
        isUseSaveManager = true;
        isShowGADebug = false;
        isShowPoolsDebug = false;
        isVideoTrailerON = false;
        layerColTriggerInfos = -1;
        isShowEditorDebug = false;
        isForceLang = false;
        isPlayEffect = true;
    }
}

// A field added to the class has to be added here too, or the live options keep its construction
// value.
void Options::CopySettingsFrom(const Options& other) {
    isRelease = other.isRelease;
    SaveVersion = other.SaveVersion;
    isUseSaveManager = other.isUseSaveManager;
    isUseQuests = other.isUseQuests;
    isUseFixedSeed = other.isUseFixedSeed;
    seed = other.seed;
    isShowGADebug = other.isShowGADebug;
    isShowPoolsDebug = other.isShowPoolsDebug;
    isVideoTrailerON = other.isVideoTrailerON;
    layerColTriggerInfos = other.layerColTriggerInfos;
    isShowEditorDebug = other.isShowEditorDebug;
    isForceLang = other.isForceLang;
    languageForced = other.languageForced;
    isPlayEffect = other.isPlayEffect;
    CriticalFpsLimit = other.CriticalFpsLimit;
}

engine::Template Options::MakeTemplate(const Options& settings) {
    return [&settings](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
        engine::GameObject& object = scene.CreateGameObject("Options", parent);
        object.AddComponent<Options>().CopySettingsFrom(settings);
        return object;
    };
}
