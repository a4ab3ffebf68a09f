// The progress simulator read from its content file: the overrides as written, the shipped file,
// and files refused with the place of their problem (nothing changes then).
#include "core/ContentPath.h"
#include "core/ProgressSimulator.h"

#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The stream is a temporary that closes at the end of its statement, so the text is on disk before
// the path is returned. Writing the same name again replaces the file.
std::string Write(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

TEST(ProgressSimulatorContent, ReadsTheOverridesInOrder) {
    ProgressSimulator sim;
    const std::string path = Write("sim_ok.json", R"({"NameSimulator": "Late game", "allGamestatOverride": [
        {"Type": "Level", "defaultValue": 12, "isEnabled": true},
        {"Type": "HardCurrency", "defaultValue": 900, "isEnabled": false}]})");
    ASSERT_TRUE(sim.LoadFromContent(path));
    EXPECT_EQ(sim.NameSimulator, "Late game");
    ASSERT_EQ(sim.allGamestatOverride.size(), 2u);
    EXPECT_TRUE(sim.HasOverride(TypeOfGamestat(EnumGamestatTypeStd::Level)));
    EXPECT_FLOAT_EQ(sim.GetSimulatedGameStatInfo(TypeOfGamestat(EnumGamestatTypeStd::Level))->defaultValue, 12.f);
    EXPECT_FALSE(sim.HasOverride(TypeOfGamestat(EnumGamestatTypeStd::HardCurrency)));
    // A row with isEnabled false is still found by lookup, but HasOverride denies it. A non-null
    // info therefore does not mean that the override is active.
    EXPECT_NE(sim.GetSimulatedGameStatInfo(TypeOfGamestat(EnumGamestatTypeStd::HardCurrency)), nullptr);
    std::remove(path.c_str());
}

TEST(ProgressSimulatorContent, TheShippedFileOverridesNothing) {
    ProgressSimulator sim;
    ASSERT_TRUE(sim.LoadFromContent(ContentPath("progresssimulator.json")));
    // An empty list passes too; what counts is that no listed row is switched on.
    for (const OverrideGamestat& o : sim.allGamestatOverride) {
        EXPECT_FALSE(o.isEnabled);
    }
}

TEST(ProgressSimulatorContent, RefusesABadFileWithItsPlaceAndKeepsWhatItHad) {
    struct Case {
        const char* json;
        const char* place;
    };
    // `place` is a fragment the message must contain. "Levle" is an unknown name, while "None" is
    // refused as a type for an override. The cut-off file has no field to point at, so its message
    // is recognised by the file name.
    const Case cases[] = {
        {R"({"allGamestatOverride": [{"Type": "Levle", "defaultValue": 1, "isEnabled": true}]})",
         "allGamestatOverride[0].Type"},
        {R"({"allGamestatOverride": [{"Type": "None", "defaultValue": 1, "isEnabled": true}]})",
         "allGamestatOverride[0].Type"},
        {R"({"allGamestatOverride": [{"Type": "Level", "defaultValue": "one", "isEnabled": true}]})",
         "allGamestatOverride[0].defaultValue"},
        {R"({"allGamestatOverride": [{"Type": "Level", "isEnabled": true}]})", "defaultValue"},
        {R"({"allGamestatOverride": {}})", "allGamestatOverride"},
        {R"({"allGamestatOverride": [], "extra": 1})", "extra"},
        {R"({"allGamestatOverride": [)", "sim_bad.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        ProgressSimulator sim;
        // One row is present before loading so that a lost list would show: the case with an empty
        // array and "extra" would leave 0 rows if it were applied, not 1.
        sim.allGamestatOverride.push_back({TypeOfGamestat(EnumGamestatTypeStd::Score), 3.f, true});
        const std::string path = Write("sim_bad.json", c.json);
        engine::ScopedLogCapture log;
        EXPECT_FALSE(sim.LoadFromContent(path));
        // Exactly one entry of whatever level: the loader stops at the first problem and adds no
        // follow-up message.
        ASSERT_EQ(log->Entries().size(), 1u);
        EXPECT_NE(log->Entries()[0].message.find(c.place), std::string::npos) << log->Entries()[0].message;
        EXPECT_EQ(sim.allGamestatOverride.size(), 1u);
        std::remove(path.c_str());
    }
}

} // namespace
