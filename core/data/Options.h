#pragma once
// The game's options: the release flag, the development switches, the save version, the random
// seed and language forcing. The data catalogue holds a template (authored in
// content/options.json); start-up makes the live options from it (BaseThing::CreateAndInit), and
// Init keeps them across scene loads and registers them as Options::Instance(). In release mode
// Init forces every development switch to its release value, so the authored values of those
// fields count only outside release mode.

#include "core/data/DataEnums.h"
#include "core/things/BaseThing.h"

#include <string>

class Options : public BaseThing {
public:
    ~Options() override;

    static Options* Instance() { return _instance; }

    // --- Authored (construction values as the template would have them) ---
    bool isRelease = false;        // release build: no development behaviour anywhere
    int SaveVersion = 0;           // written at each start-up
    bool isUseSaveManager = false; // the save manager reads and writes the store
    bool isUseQuests = true;       // no reader
    bool isUseFixedSeed = false;   // seed the shared random generator with `seed`
    int seed = 30;
    bool isShowGADebug = false;
    bool isShowPoolsDebug = false; // log the pool summary at start-up
    bool isVideoTrailerON = false;
    int layerColTriggerInfos = -1; // physics layer whose contacts are logged
    bool isShowEditorDebug = false;
    bool isForceLang = true; // texts in languageForced instead of the device language
    DeviceLanguage languageForced = DeviceLanguage::French;
    bool isPlayEffect = true; // sounds and effects are played
    int CriticalFpsLimit = 0; // frame rate under which the critical-frame-rate event is sent

    // The thing's Init, then: survive scene loads (the object must be a root object), register as
    // Instance(), and in release mode force the development switches off.
    void Init() override;

    // Copies every authored field from `other` (the live options are made from the template).
    void CopySettingsFrom(const Options& other);
    // A template that builds a root object "Options" whose Options copy `settings` (kept by
    // reference: it must outlive the template, as the catalogue's template does).
    static engine::Template MakeTemplate(const Options& settings);

private:
    static inline Options* _instance = nullptr;
};
