/*
 * Looks up a tester's statistic overrides by type and fills their list from a JSON content file.
 * Loading collects everything in local variables and hands it to the component only after the
 * whole file has passed, so one bad entry refuses them all. Lookups scan the list in file order.
 */
#include "core/ProgressSimulator.h"

#include "core/ContentJson.h"
#include "core/data/DataEnums.h"

#include "engine/base/Log.h"

const OverrideGamestat* ProgressSimulator::GetSimulatedGameStatInfo(const TypeOfGamestat& typeToCheck_) const {
    for (const OverrideGamestat& o : allGamestatOverride) {
        if (o.Type.CheckEquals(&typeToCheck_)) {
            // Points into the vector itself, so a later successful load leaves this pointer
            // dangling.
            return &o;
        }
    }
    return nullptr;
}

// Only the first match counts: with a disabled Level entry followed by an enabled one, this
// returns false.
bool ProgressSimulator::HasOverride(const TypeOfGamestat& typeToCheck_) const {
    const OverrideGamestat* o = GetSimulatedGameStatInfo(typeToCheck_);
    return o != nullptr && o->isEnabled;
}

bool ProgressSimulator::LoadFromContent(const std::string& path) {
    content::Check check(path);
    content::Json json;
    std::string name;
    std::vector<OverrideGamestat> read;
    if (content::ParseFile(check, path, json)) {
        content::ObjectReader file(check, json, "", {"NameSimulator", "allGamestatOverride", "note"});
        file.Optional("NameSimulator", name);
        const auto list = json.find("allGamestatOverride");
        // A missing list is refused like one of the wrong kind, but an empty array passes and
        // clears the earlier overrides.
        if (list == json.end() || !list->is_array()) {
            check.Fail("allGamestatOverride", "a list of overrides is needed");
        } else {
            for (size_t i = 0; i < list->size() && !check.Failed(); ++i) {
                const std::string place = "allGamestatOverride[" + std::to_string(i) + "]";
                if (!(*list)[i].is_object()) {
                    check.Fail(place, "an object is needed");
                    break;
                }
                content::ObjectReader entry(check, (*list)[i], place, {"Type", "defaultValue", "isEnabled", "note"});
                std::string type;
                OverrideGamestat o;
                entry.Required("Type", type);
                entry.Required("defaultValue", o.defaultValue);
                entry.Required("isEnabled", o.isEnabled);
                if (check.Failed()) {
                    break;
                }
                const auto stat = ParseEnum<EnumGamestatTypeStd>(type);
                // None is a valid enumerator, so it parses and has to be refused separately.
                if (!stat || *stat == EnumGamestatTypeStd::None) {
                    check.Fail(place + ".Type", "'" + type + "' is not a statistic");
                    break;
                }
                o.Type = TypeOfGamestat(*stat);
                read.push_back(o);
            }
        }
    }
    if (check.Failed()) {
        engine::Log::Error("[ProgressSimulator] " + check.Error());
        return false;
    }
    // The label is replaced together with the list, so both always come from the same file.
    NameSimulator = name;
    allGamestatOverride = std::move(read);
    return true;
}
