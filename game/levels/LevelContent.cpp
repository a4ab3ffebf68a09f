/*
 * Loads the level table first, then one level file per row, then the tuning, and stops at the
 * first problem. Each level's zones are checked against its table row as soon as its file is read,
 * so messages can name both files. LoadLevelContent wraps this, logging the failure or handing
 * over the finished result.
 */
#include "game/levels/LevelContent.h"

#include "engine/base/Log.h"

namespace {

std::string FormNames(const std::vector<CharacterType>& types) {
    std::string names;
    for (CharacterType type : types) {
        names += (names.empty() ? "" : ", ") + CharacterTypeName(type);
    }
    return names.empty() ? "no form" : names;
}

// Reports only the first zone that breaks a rule.
bool CheckZones(const LevelDefinition& level, const LevelRow& row, int index, const std::string& tableFile,
                std::string& error) {
    for (size_t i = 0; i < level.perfectZones.size(); ++i) {
        const PerfectZoneDef& zone = level.perfectZones[i];
        const std::string place = level.file + ": perfectZones[" + std::to_string(i) + "]";
        if (!row.Offers(zone.wantedType)) {
            error = place + ".wantedType: '" + CharacterTypeName(zone.wantedType) +
                    "' is not offered by this level (" + tableFile + " line " + std::to_string(row.line) +
                    " offers " + FormNames(row.characterTypes) + ")";
            return false;
        }
        if (zone.showTuto && index != 0) {
            error = place + ".showTuto: only the first level (" + LevelTable::LevelName(0) +
                    ") runs the tutorial; it shows that level's buttons";
            return false;
        }
        // Only level 0 gets this far with showTuto set, as the check above has returned for the
        // others.
        if (zone.showTuto && zone.wantedType == row.defaultType) {
            error = place + ".wantedType: a tutorial zone cannot want the starting form '" +
                    CharacterTypeName(row.defaultType) + "': the tutorial shows its button greyed";
            return false;
        }
    }
    return true;
}

bool Load(std::string contentDir, LevelContent& content, std::string& error) {
    // "content" becomes "content/", while an empty directory stays empty and gives relative paths.
    if (!contentDir.empty() && contentDir.back() != '/') {
        contentDir += '/';
    }
    const std::string tableFile = contentDir + "levels.csv";
    if (!ReadLevelTable(tableFile, content.table, error)) {
        return false;
    }
    // Sized up front so that levels[k] pairs with row k.
    content.levels.resize(content.table.levels.size());
    for (size_t k = 0; k < content.table.levels.size(); ++k) {
        const int index = static_cast<int>(k);
        const LevelRow& row = content.table.levels[k];
        const std::string file = contentDir + "levels/" + LevelTable::LevelName(index) + ".json";
        if (!ReadLevelDefinition(file, content.levels[k], error)) {
            // Adds the table row that asked for the file.
            error += " (the level of " + tableFile + " line " + std::to_string(row.line) + ")";
            return false;
        }
        if (!CheckZones(content.levels[k], row, index, tableFile, error)) {
            return false;
        }
    }
    return ReadRaceTuning(contentDir + "tuning.json", content.tuning, error);
}

} // namespace

bool LoadLevelContent(const std::string& contentDir, LevelContent& out, std::string& error) {
    // Everything is read into a local, so a failure halfway, even in the tuning, never touches
    // `out`.
    LevelContent content;
    if (!Load(contentDir, content, error)) {
        engine::Log::Error("[Levels] " + error);
        return false;
    }
    out = std::move(content);
    return true;
}
