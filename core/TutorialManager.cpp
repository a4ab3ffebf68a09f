/*
 * Reads the tutorial entries and the pop-up sound from JSON, finds entries by key, and switches
 * the pop-up state together with the game's pause. LoadFromContent parses into locals through the
 * Read helpers, which share one Check; the first failure ends the entry loop, and members are
 * replaced after the whole file has passed. Entries and their keys live in two parallel vectors,
 * which TutorialFor walks by index. ShowTutoPopup and OnHideCurrentTutoPopup form a pair around
 * the flag and the pause.
 */
#include "core/TutorialManager.h"

#include "core/ContentJson.h"
#include "core/ContentPath.h"
#include "core/CoreGameManager.h"
#include "core/data/DataEnums.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <climits>

int InfoTutorial::CompareTo(const InfoTutorial& other) const {
    // Widened before subtracting: INT_MIN against 1 gives -2147483649, which is then held at
    // INT_MIN and stays negative.
    const long long difference = static_cast<long long>(PriorityHelp) - other.PriorityHelp;
    return static_cast<int>(std::clamp<long long>(difference, INT_MIN, INT_MAX));
}

// Compares state as well as content: two copies of one entry differ once isDone is set on just one
// of them. The outside object is compared by address.
bool InfoTutorial::operator==(const InfoTutorial& other) const {
    return assetPopup.Equals(other.assetPopup) && textDesc.valStandard == other.textDesc.valStandard &&
           isTextFullScreen == other.isTextFullScreen &&
           objToShowOutsidePopup == other.objToShowOutsidePopup && PriorityHelp == other.PriorityHelp &&
           isDone == other.isDone;
}

namespace content {
namespace {

// Turns an enumeration name from the JSON into its value; an unknown name fails at its place in
// the file and leaves out as it was.
template <class E> bool ReadEnumName(Check& check, const Json& v, const std::string& place, E& out) {
    std::string name;
    if (!ReadValue(check, v, place, name)) {
        return false;
    }
    const std::optional<E> value = ParseEnum<E>(name);
    if (!value) {
        return check.Fail(place, "unknown name '" + name + "'");
    }
    out = *value;
    return true;
}

// Writes into out field by field, so a failure can leave it half filled. Callers must pass a
// scratch record, as LoadFromContent does, and not the live settings.
bool ReadSound(Check& check, const Json& v, const std::string& place, SoundSettings& out) {
    ObjectReader sound(check, v, place,
                       {"IsInGame", "TypeSound", "delaySecs", "volumeMult", "pitchMin", "pitchMax", "note"});
    sound.Optional("IsInGame", out.IsInGame);
    if (const Json* type = sound.Field("TypeSound", true); type != nullptr && !check.Failed()) {
        ReadEnumName(check, *type, sound.PlaceOf("TypeSound"), out.TypeSound.valStandard);
    }
    // A volume multiplier beyond 1 clips; a pitch of 0 or less plays nothing (or backwards).
    sound.Optional("delaySecs", out.delaySecs, Range{0.0, 60.0, "s"});
    sound.Optional("volumeMult", out.volumeMult, Range{0.0, 1.0});
    sound.Optional("pitchMin", out.pitchMin, Range{0.1, 4.0});
    sound.Optional("pitchMax", out.pitchMax, Range{0.1, 4.0});
    // Each bound can be in range while the pair is not: 1.5 and 1.2 fail here, equal values pass.
    // If the file gives just one of them, it is compared with the other's default.
    if (!check.Failed() && out.pitchMin > out.pitchMax) {
        return check.Fail(place, "pitchMin is above pitchMax");
    }
    return !check.Failed();
}

bool ReadLink(Check& check, const Json& v, const std::string& place, AssetPathLink& out) {
    ObjectReader link(check, v, place, {"nameObject", "typeAsset", "pathResources", "note"});
    std::string name;
    std::string type;
    std::string path;
    link.Required("nameObject", name);
    link.Required("typeAsset", type);
    link.Required("pathResources", path);
    if (check.Failed()) {
        return false;
    }
    AssetType kind = AssetType::None;
    if (!ParseAssetType(type, kind)) {
        return check.Fail(link.PlaceOf("typeAsset"), "unknown asset kind '" + type + "'");
    }
    // An empty result is how FileFor refuses a path, so a bad link is reported at load and not
    // when the pop-up needs its picture.
    if (engine::Resources::FileFor(path, "").empty()) {
        return check.Fail(link.PlaceOf("pathResources"),
                          "must be a path inside the resources folder, without extension");
    }
    out.SetAsResource(path, name, kind);
    return true;
}

} // namespace
} // namespace content

bool TutorialManager::LoadFromContent(const std::string& relativePath) {
    const std::string path = ContentPath(relativePath);
    content::Check check(path);
    content::Json json;
    SoundSettings sound;
    std::vector<InfoTutorial> authored;
    std::vector<std::string> keys;
    if (content::ParseFile(check, path, json)) {
        content::ObjectReader file(check, json, "", {"soundOnShow", "tutorials", "note"});
        if (const content::Json* s = file.Field("soundOnShow", true); s != nullptr && !check.Failed()) {
            content::ReadSound(check, *s, "soundOnShow", sound);
        }
        // The list stays null after an earlier failure, which makes the loop below run zero times.
        const content::Json* list = check.Failed() ? nullptr : file.RequiredArray("tutorials");
        for (size_t i = 0; list != nullptr && i < list->size() && !check.Failed(); ++i) {
            const std::string place = "tutorials[" + std::to_string(i) + "]";
            content::ObjectReader entry(
                check, (*list)[i], place,
                {"key", "assetPopup", "textDesc", "isTextFullScreen", "PriorityHelp", "note"});
            InfoTutorial tutorial;
            std::string key;
            entry.Required("key", key);
            if (const content::Json* link = entry.Field("assetPopup", true);
                link != nullptr && !check.Failed()) {
                content::ReadLink(check, *link, entry.PlaceOf("assetPopup"), tutorial.assetPopup);
            }
            // The description is optional: without it, textDesc keeps its none value.
            if (const content::Json* text = entry.Field("textDesc", false);
                text != nullptr && !check.Failed()) {
                content::ReadEnumName(check, *text, entry.PlaceOf("textDesc"), tutorial.textDesc.valStandard);
            }
            entry.Optional("isTextFullScreen", tutorial.isTextFullScreen);
            entry.Optional("PriorityHelp", tutorial.PriorityHelp);
            // TutorialFor returns the first match, so a second entry with the same key could never
            // be reached. If entries 0 and 1 are both "FirstLevel", the load fails at
            // tutorials[1].key.
            if (!check.Failed() && std::find(keys.begin(), keys.end(), key) != keys.end()) {
                check.Fail(entry.PlaceOf("key"), "'" + key + "' is used by an earlier entry");
            }
            // Both vectors grow together, which keeps index i of one matched to index i of the
            // other. An entry that just failed is pushed too, but the locals are then dropped.
            authored.push_back(std::move(tutorial));
            keys.push_back(std::move(key));
        }
    }
    if (check.Failed()) {
        engine::Log::Error("[TutorialManager] " + check.Error());
        return false;
    }
    // Replacing the vectors invalidates pointers that TutorialFor returned earlier; look entries
    // up again after a reload.
    soundOnShow = std::move(sound);
    allTutoAuthored = std::move(authored);
    _authoredKeys = std::move(keys);
    return true;
}

InfoTutorial* TutorialManager::TutorialFor(std::string_view key) {
    // Bounded by both sizes because allTutoAuthored is public and can be changed without its keys.
    // The pointer returned refers into that vector, so it lasts only until the vector reallocates
    // or is replaced.
    for (size_t i = 0; i < _authoredKeys.size() && i < allTutoAuthored.size(); ++i) {
        if (_authoredKeys[i] == key) {
            return &allTutoAuthored[i];
        }
    }
    return nullptr;
}

void TutorialManager::Init(CoreGameManager* game_) {
    _game = game_;
    allTutoOrderedForHelp.clear();
    std::stable_sort(allTutoOrderedForHelp.begin(), allTutoOrderedForHelp.end(),
                     [](const InfoTutorial& a, const InfoTutorial& b) { return a.CompareTo(b) < 0; });
}

void TutorialManager::ShowTutoPopup() {
    if (_game != nullptr && _game->SoundManager != nullptr) {
        _game->SoundManager->PlayFromTransformLocalNeutral(soundOnShow, GetTransform());
    }
    // Set before the pause, so code that runs inside TogglePause already sees the pop-up as shown.
    // Without a game, the flag is all that changes.
    _isShowingTutorialPopup = true;
    if (_game != nullptr) {
        _game->TogglePause(true, false);
    }
}

void TutorialManager::OnHideCurrentTutoPopup() {
    // Cleared before the game resumes, mirroring ShowTutoPopup.
    _isShowingTutorialPopup = false;
    if (_game != nullptr) {
        _game->TogglePause(false, false);
    }
}
