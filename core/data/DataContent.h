#pragma once
// Readers of the authored catalogue files (content/*.json; CoreData::LoadContent reads them all).
//
// Each reads one file. On success it fills `out` and returns true. On a malformed file it returns
// false with `error` = "<file>: <place>: <problem>" (for example
// "content/gamestats.json: gamestats[5].Type: is 'Death' but record 5 must be 'Level'") and leaves
// `out` as it was. Every field a file may hold is listed below; an unknown field is refused (a
// misspelt name would otherwise be a silent default). Fields marked optional take the value shown.
//
// gamestats.json  {"gamestats": [record, ...]}, exactly one record per EnumGamestatTypeStd value,
//                 record i of value i: {"Type": name, "Priority": int, "FormatValue": name,
//                 "text": EnumTextType name, "ValueDefault": number,
//                 "isShowStatMenu_BestSection": bool (optional, true),
//                 "isShowStatMenu_TotalSection": bool (optional, true)}
// texts.json      {"texts": [{"TypeText": name, "allTextLocalised": {"English": text, ...}}, ...]}
//                 (completeness and order are CoreData::CheckIntegrity's to report)
// sounds.json     {"sounds": [{"TypeSound": name, "Style": "SFX" (optional), "allAudio":
//                 [{"clip": text, "volume": number (optional, 1; 0 to 1)}, ...]}, ...]}
// effects.json    {"effects": [{"TypeVFX": name, "nbPooled": int 0 to 64 (optional, 1),
//                 "template": text (optional, "")}, ...]}
// animations.json {"animations": [{"AnimationType": name, "ParameterType": name,
//                 "ParameterName": text, "UseRootMotion": bool (optional, false),
//                 "AnimationSpeed": number (optional, 1; above 0, at most 10)}, ...]}
// options.json    {every authored field of Options, all required: "isRelease": bool,
//                 "SaveVersion": int, ..., "languageForced": DeviceLanguage name, ...}

#include "core/data/InfoAnimationHuman.h"
#include "core/data/InfoGamestat.h"
#include "core/data/InfoText.h"
#include "core/data/SoundInfos.h"
#include "core/data/SpecialEffectInfos.h"

#include <string>
#include <vector>

class Options;

bool ReadGamestatCatalogue(const std::string& path, std::vector<InfoGamestat>& out, std::string& error);
bool ReadTextCatalogue(const std::string& path, std::vector<InfoText>& out, std::string& error);
bool ReadSoundCatalogue(const std::string& path, std::vector<SoundInfos>& out, std::string& error);
bool ReadEffectCatalogue(const std::string& path, std::vector<SpecialEffectInfos>& out, std::string& error);
bool ReadAnimationCatalogue(const std::string& path, std::vector<InfoAnimationHuman>& out,
                            std::string& error);
bool ReadOptionsTemplate(const std::string& path, Options& out, std::string& error);
