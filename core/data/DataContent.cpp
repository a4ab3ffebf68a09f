// Readers of the authored catalogue files, and CoreData::LoadContent. The only place of core/data
// that knows JSON.
#include "core/data/DataContent.h"

#include "core/ContentPath.h"
#include "core/data/CoreData.h"
#include "core/data/Options.h"
#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"

#include "core/ContentJson.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <string_view>

namespace content {

// Joins the whole name table with ", " for error messages. The separator is skipped while the list
// is still empty, so SoundStyle gives "Music, SFX" with no leading comma.
template <class E> std::string NameList() {
    std::string list;
    for (std::string_view name : EnumNames<E>::kNames) {
        list += (list.empty() ? "" : ", ") + std::string(name);
    }
    return list;
}

// An enumeration value, by name.
template <class E>
requires std::is_enum_v<E>
bool ReadValue(Check& check, const Json& v, const std::string& place, E& out) {
    // The type is tested before v.get<std::string>() runs below, because asking the JSON library
    // for a string from a number or an object throws instead of giving a placed error.
    if (!v.is_string()) {
        return check.Fail(place, "must be a name, one of: " + NameList<E>());
    }
    // The match is exact: "SFX" parses, while "sfx" is refused with the list of accepted names.
    // `out` is written only after a match, so a refused name leaves the caller's value alone.
    const auto parsed = ParseEnum<E>(v.get<std::string>());
    if (!parsed) {
        return check.Fail(place,
                          "unknown name '" + v.get<std::string>() + "', expected one of: " + NameList<E>());
    }
    out = *parsed;
    return true;
}

} // namespace content

namespace {

using content::Check;
using content::Json;
using content::ObjectReader;
using content::ParseFile;
using content::ReadValue;


// Reads {"<listName>": [record, ...]} with one reader call per record.
template <class T, class ReadRecord>
bool ReadList(const std::string& path, const char* listName, std::vector<T>& out, std::string& error,
              ReadRecord readRecord) {
    Check check(path);
    Json root;
    if (ParseFile(check, path, root)) {
        ObjectReader top(check, root, "", {listName});
        if (const Json* list = top.RequiredArray(listName)) {
            // One default-constructed record per array element, so an optional field missing from
            // the file keeps the default of its type. Filling this local vector rather than `out`
            // lets a failure at any record drop the whole batch.
            std::vector<T> records(list->size());
            // The record readers return nothing; they report through `check`, which is tested
            // before each record. The first bad record therefore ends the loop and the ones after
            // it are not read.
            for (size_t i = 0; i < list->size() && !check.Failed(); ++i) {
                readRecord(check, (*list)[i], std::string(listName) + "[" + std::to_string(i) + "]",
                           records[i], i);
            }
            // Tested again because a failure in the last record leaves the loop in the same way as
            // success. An empty array passes here and replaces `out` with an empty vector.
            if (!check.Failed()) {
                out = std::move(records);
                return true;
            }
        }
    }
    // Reached by each failing path: an unparsed file, a list that could not be obtained, or a
    // refused record.
    error = check.Error();
    return false;
}

} // namespace

// --- The catalogues ------------------------------------------------------------------------------

bool ReadGamestatCatalogue(const std::string& path, std::vector<InfoGamestat>& out, std::string& error) {
    // ReadList moves its result out as soon as the records themselves are good, but the record
    // count is checked only afterwards. This local keeps a list of the wrong length from reaching
    // `out`.
    std::vector<InfoGamestat> read;
    const bool ok = ReadList(
        path, "gamestats", read, error,
        [](Check& check, const Json& value, const std::string& place, InfoGamestat& stat, size_t index) {
            ObjectReader r(check, value, place,
                           {"Type", "Priority", "FormatValue", "text", "ValueDefault",
                            "isShowStatMenu_BestSection", "isShowStatMenu_TotalSection"});
            r.Required("Type", stat.Type.valStandard);
            r.Required("Priority", stat.Priority);
            r.Required("FormatValue", stat.FormatValue);
            r.Required("text", stat.text.valStandard);
            r.Required("ValueDefault", stat.ValueDefault);
            r.Optional("isShowStatMenu_BestSection", stat.isShowStatMenu_BestSection);
            r.Optional("isShowStatMenu_TotalSection", stat.isShowStatMenu_TotalSection);
            // Statistics are looked up by index with no other guard: the order is part of the format.
            if (!check.Failed() && static_cast<size_t>(stat.Type.valStandard) != index) {
                // Guarded by Failed() so that a Type that could not be read is not also reported
                // as out of order. With 13 statistics, a 14th record always stops here: no name
                // has value 13, and EnumName, given a value outside the enumeration, puts '13' in
                // the message.
                check.Fail(r.PlaceOf("Type"), "is '" + EnumName(stat.Type.valStandard) + "' but record " +
                                                  std::to_string(index) + " must be '" +
                                                  EnumName(static_cast<EnumGamestatTypeStd>(index)) + "'");
            }
        });
    // A list that is too long has already failed the order check, so what arrives here with a
    // wrong count is too short. An empty list, for instance, passes ReadList and is refused here
    // as 0 records against 13.
    if (ok && static_cast<int>(read.size()) != EnumCount<EnumGamestatTypeStd>()) {
        error = path + ": gamestats: holds " + std::to_string(read.size()) +
                " records but there must be one per " + "EnumGamestatTypeStd value (" +
                std::to_string(EnumCount<EnumGamestatTypeStd>()) + "), in order";
        return false;
    }
    if (ok) {
        out = std::move(read);
    }
    return ok;
}

// Fills each record from its JSON object without comparing TypeText with the record's index or the
// list's length with the enumeration, so a catalogue with gaps still loads.
bool ReadTextCatalogue(const std::string& path, std::vector<InfoText>& out, std::string& error) {
    return ReadList(path, "texts", out, error,
                    [](Check& check, const Json& value, const std::string& place, InfoText& info, size_t) {
                        ObjectReader r(check, value, place, {"TypeText", "allTextLocalised"});
                        r.Required("TypeText", info.TypeText.valStandard);
                        const Json* texts = r.Field("allTextLocalised", true);
                        // Without the field there is nothing to walk through, and the code below
                        // dereferences the pointer.
                        if (texts == nullptr) {
                            return;
                        }
                        const std::string textsPlace = r.PlaceOf("allTextLocalised");
                        if (!texts->is_object()) {
                            check.Fail(textsPlace, "must be an object {\"English\": \"...\", ...}");
                            return;
                        }
                        // Each key is a language name and each value its text. An empty object is
                        // accepted and gives a record with no localized text.
                        for (const auto& [language, text] : texts->items()) {
                            TextByLang entry;
                            const std::string entryPlace = textsPlace + "." + language;
                            // The key is wrapped in a Json string so that the enumeration overload
                            // of ReadValue can check it like any other name. The || reads the text
                            // only once the language is good, and either failure leaves before the
                            // entry is stored.
                            if (!ReadValue(check, Json(language), entryPlace, entry.Language) ||
                                !ReadValue(check, text, entryPlace, entry.textLocalised)) {
                                return;
                            }
                            // "Unknown" stands in the DeviceLanguage name table, so ParseEnum
                            // accepts it; it has to be refused separately.
                            if (entry.Language == DeviceLanguage::Unknown) {
                                check.Fail(entryPlace, "is not a language");
                                return;
                            }
                            info.allTextLocalised.push_back(std::move(entry));
                        }
                    });
}

// Reads two levels: the sound rows through ReadList, then the clips of each row through a second
// ObjectReader. As with texts, the row's position is not compared with its TypeSound.
bool ReadSoundCatalogue(const std::string& path, std::vector<SoundInfos>& out, std::string& error) {
    return ReadList(path, "sounds", out, error,
                    [](Check& check, const Json& value, const std::string& place, SoundInfos& row, size_t) {
                        ObjectReader r(check, value, place, {"TypeSound", "Style", "allAudio"});
                        r.Required("TypeSound", row.TypeSound.valStandard);
                        r.Optional("Style", row.Style);
                        const Json* audio = r.RequiredArray("allAudio");
                        // The null test comes first because the other conditions dereference
                        // `audio`. An empty array gives a row with no clip.
                        for (size_t i = 0; audio != nullptr && i < audio->size() && !check.Failed(); ++i) {
                            SoundTemplate t;
                            // The nested place is built from the row's own, so an error in the
                            // first clip of the third row points at sounds[2].allAudio[0].
                            ObjectReader a(check, (*audio)[i],
                                           r.PlaceOf("allAudio") + "[" + std::to_string(i) + "]",
                                           {"clip", "volume"});
                            a.Required("clip", t.clip);
                            a.Optional("volume", t.volume, content::Range{0.0, 1.0});
                            // The clip is appended even if one of its fields was just refused.
                            // This has no effect on the catalogue, since ReadList discards every
                            // record once `check` has failed.
                            row.allAudio.push_back(std::move(t));
                        }
                    });
}

// Reads flat rows, with only TypeVFX required. Neither the row's position nor the template name is
// checked against anything here.
bool ReadEffectCatalogue(const std::string& path, std::vector<SpecialEffectInfos>& out, std::string& error) {
    return ReadList(
        path, "effects", out, error,
        [](Check& check, const Json& value, const std::string& place, SpecialEffectInfos& row, size_t) {
            ObjectReader r(check, value, place, {"TypeVFX", "nbPooled", "template"});
            r.Required("TypeVFX", row.TypeVFX.valStandard);
            // Each pooled effect is made at start and kept: a few per kind.
            r.Optional("nbPooled", row.nbPooled, content::Range{0.0, 64.0});
            r.Optional("template", row.templateName);
        });
}

// Reads flat rows through ReadList. Both enumerations list "None" among their names, so it is
// accepted as a value for AnimationType and ParameterType.
bool ReadAnimationCatalogue(const std::string& path, std::vector<InfoAnimationHuman>& out,
                            std::string& error) {
    return ReadList(
        path, "animations", out, error,
        [](Check& check, const Json& value, const std::string& place, InfoAnimationHuman& row, size_t) {
            ObjectReader r(
                check, value, place,
                {"AnimationType", "ParameterType", "ParameterName", "UseRootMotion", "AnimationSpeed"});
            r.Required("AnimationType", row.AnimationType);
            r.Required("ParameterType", row.ParameterType);
            r.Required("ParameterName", row.ParameterName);
            r.Optional("UseRootMotion", row.UseRootMotion);
            // Times the clip's own speed; 0 or less would freeze or reverse it.
            r.Optional("AnimationSpeed", row.AnimationSpeed, content::Range{0.0, 10.0, "times", true});
        });
}

// The file is a single object rather than a list, so this does not go through ReadList and does
// its own parsing, staging and error return.
bool ReadOptionsTemplate(const std::string& path, Options& out, std::string& error) {
    Check check(path);
    Json root;
    // Read into a copy of the fields first, so that a refused file leaves `out` as it was.
    struct Fields {
        // A new option has to be added in four places: this struct, the list of accepted names,
        // the reads, and the final copy into `out`. Left out of the accepted names, it would be
        // refused as unknown; left out of the copy, its value would be read and then lost.
        bool isRelease, isUseSaveManager, isUseQuests, isUseFixedSeed, isShowGADebug, isShowPoolsDebug,
            isVideoTrailerON, isShowEditorDebug, isForceLang, isPlayEffect;
        int SaveVersion, seed, layerColTriggerInfos, CriticalFpsLimit;
        DeviceLanguage languageForced;
    } f{};
    if (ParseFile(check, path, root)) {
        ObjectReader r(check, root, "",
                       {"isRelease", "SaveVersion", "isUseSaveManager", "isUseQuests", "isUseFixedSeed",
                        "seed", "isShowGADebug", "isShowPoolsDebug", "isVideoTrailerON",
                        "layerColTriggerInfos", "isShowEditorDebug", "isForceLang", "languageForced",
                        "isPlayEffect", "CriticalFpsLimit"});
        r.Required("isRelease", f.isRelease);
        r.Required("SaveVersion", f.SaveVersion);
        r.Required("isUseSaveManager", f.isUseSaveManager);
        r.Required("isUseQuests", f.isUseQuests);
        r.Required("isUseFixedSeed", f.isUseFixedSeed);
        r.Required("seed", f.seed);
        r.Required("isShowGADebug", f.isShowGADebug);
        r.Required("isShowPoolsDebug", f.isShowPoolsDebug);
        r.Required("isVideoTrailerON", f.isVideoTrailerON);
        r.Required("layerColTriggerInfos", f.layerColTriggerInfos, content::Range{-1.0, 31.0});
        r.Required("isShowEditorDebug", f.isShowEditorDebug);
        r.Required("isForceLang", f.isForceLang);
        r.Required("languageForced", f.languageForced);
        r.Required("isPlayEffect", f.isPlayEffect);
        r.Required("CriticalFpsLimit", f.CriticalFpsLimit, content::Range{0.0, 240.0, "frames/s"});
        // The language must be a real one even when isForceLang is false. The Failed() guard
        // matters because `f` starts zeroed, which for languageForced means Unknown: a file
        // refused for another field would otherwise be blamed on the language too.
        if (!check.Failed() && f.languageForced == DeviceLanguage::Unknown) {
            check.Fail("languageForced", "is not a language");
        }
    }
    // Covers both a file that did not parse and a field that was refused. Past this point nothing
    // can fail, so `out` receives all the fields or none.
    if (check.Failed()) {
        error = check.Error();
        return false;
    }
    out.isRelease = f.isRelease;
    out.SaveVersion = f.SaveVersion;
    out.isUseSaveManager = f.isUseSaveManager;
    out.isUseQuests = f.isUseQuests;
    out.isUseFixedSeed = f.isUseFixedSeed;
    out.seed = f.seed;
    out.isShowGADebug = f.isShowGADebug;
    out.isShowPoolsDebug = f.isShowPoolsDebug;
    out.isVideoTrailerON = f.isVideoTrailerON;
    out.layerColTriggerInfos = f.layerColTriggerInfos;
    out.isShowEditorDebug = f.isShowEditorDebug;
    out.isForceLang = f.isForceLang;
    out.languageForced = f.languageForced;
    out.isPlayEffect = f.isPlayEffect;
    out.CriticalFpsLimit = f.CriticalFpsLimit;
    return true;
}

// --- CoreData::LoadContent -------------------------------------------------------------------------

bool CoreData::LoadContent() {
    // Done before any file is read because the last reader needs an object to write into. A
    // template that is already set is reused and its fields overwritten, so a second call makes no
    // second holder. The template exists even when loading then fails.
    if (templateOptions == nullptr) {
        // Like a template asset: an inactive object, so the options it holds never take engine calls.
        engine::GameObject& holder =
            GetGameObject().GetScene().CreateGameObject("OptionsTemplate", &GetTransform());
        // Deactivated before the component is added, so that Options is never attached to an
        // active object.
        holder.SetActive(false);
        templateOptions = &holder.AddComponent<Options>();
    }
    std::string error;
    // The && chain stops at the first refused file, so `error` describes that one alone. If
    // sounds.json is bad, the new statistics and texts stay, the sounds keep their previous rows,
    // and effects, animations and options are not read.
    const bool ok = ReadGamestatCatalogue(ContentPath("gamestats.json"), allInfosGamestat, error) &&
                    ReadTextCatalogue(ContentPath("texts.json"), allInfosText, error) &&
                    ReadSoundCatalogue(ContentPath("sounds.json"), allSoundInfos, error) &&
                    ReadEffectCatalogue(ContentPath("effects.json"), allSFXInfos, error) &&
                    ReadAnimationCatalogue(ContentPath("animations.json"), allAnimationHumanInfos, error) &&
                    ReadOptionsTemplate(ContentPath("options.json"), *templateOptions, error);
    if (!ok) {
        engine::Log::Error("[AllData] " + error);
    }
    return ok;
}
