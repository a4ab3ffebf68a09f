// Each form on each kind of terrain, with the tuning of content/tuning.json: the form made for a
// terrain crosses it sooner than every other form (and the wrong ones may not cross at all).
// The measured speeds are recorded as test properties ("<form>_<terrain>", units/s, 0 when the
// form did not get across).
#include "RaceFixture.h"

#include <array>
#include <functional>
#include <limits>

using namespace racetest;
using engine::Vector3;

namespace {

constexpr float kLimitSeconds = 10.f;
constexpr float kNotAcross = std::numeric_limits<float>::infinity();

struct TerrainCase {
    const char* name;
    // Builds the terrain in the current lane; the racer starts at x 0 on its surface and has crossed
    // the terrain once past `across`.
    std::function<void(RaceFixture&)> strip;
    float startY;
    float across;
    CharacterType rightForm;
};

const std::vector<TerrainCase> kTerrains = {
    {"ground", [](RaceFixture& t) { t.Ground(-5.f, 60.f); }, 0.f, 20.f, CharacterType::sprint},
    {"ramp",
     [](RaceFixture& t) {
         t.Ground(-5.f, 1.f);
         t.Ramp(1.f, 21.f, 0.f, 7.f);
         t.Ground(21.f, 60.f, 7.f);
     },
     0.f, 21.f, CharacterType::sprint},
    {"ice", [](RaceFixture& t) { t.Ground(-5.f, 60.f, 0.f, "Ice"); }, 0.f, 20.f, CharacterType::patin},
    {"water",
     [](RaceFixture& t) {
         t.Ground(-5.f, 1.f);
         t.Water(1.f, 16.f, -0.5f);
         t.Ground(16.f, 60.f, -0.5f);
     },
     0.f, 16.f, CharacterType::swim},
    {"wall",
     [](RaceFixture& t) {
         t.Ground(-5.f, 60.f);
         t.Wall(5.f, 4.f);
     },
     0.f, 10.f, CharacterType::fly},
    {"breakable wall",
     [](RaceFixture& t) {
         t.Ground(-5.f, 60.f);
         t.BreakableWall(5.f, 3.f);
     },
     0.f, 10.f, CharacterType::muscle},
    {"air gap",
     [](RaceFixture& t) {
         t.Ground(-5.f, 5.f);
         t.Ground(5.f, 15.f, -3.f); // the pit's floor, 3 below the rim
         t.Wall(14.f, 3.f, -3.f);   // its far face, up to the rim
         t.Ground(15.f, 60.f);
     },
     0.f, 20.f, CharacterType::fly},
};

class FormSpeeds : public RaceFixture, public ::testing::WithParamInterface<TerrainCase> {};

TEST_P(FormSpeeds, TheRightFormCrossesSoonest) {
    const TerrainCase& c = GetParam();
    std::array<Controller*, kBehaviourFormCount> racers{};
    for (int form = 0; form < kBehaviourFormCount; ++form) {
        laneZ = 6.f * static_cast<float>(form);
        c.strip(*this);
        SetStartType(static_cast<CharacterType>(form));
        racers[static_cast<size_t>(form)] = &Racer({0.f, c.startY, laneZ});
    }
    std::array<float, kBehaviourFormCount> seconds;
    seconds.fill(kNotAcross);
    for (int frame = 1; frame <= static_cast<int>(kLimitSeconds * 60.f); ++frame) {
        Frames(1);
        for (size_t form = 0; form < racers.size(); ++form) {
            if (seconds[form] == kNotAcross && Pos(*racers[form]).x > c.across) {
                seconds[form] = static_cast<float>(frame) / 60.f;
            }
        }
    }
    const auto right = static_cast<size_t>(c.rightForm);
    ASSERT_NE(seconds[right], kNotAcross) << CharacterTypeName(c.rightForm) << " did not get across";
    for (size_t form = 0; form < racers.size(); ++form) {
        const std::string formName = CharacterTypeName(static_cast<CharacterType>(form));
        RecordProperty(formName + "_" + c.name,
                       std::to_string(seconds[form] == kNotAcross ? 0.f : c.across / seconds[form]));
        // Each racer stayed in its lane.
        EXPECT_NEAR(Pos(*racers[form]).z, 6.f * static_cast<float>(form), 1e-4f);
        if (form != right) {
            EXPECT_LT(seconds[right], seconds[form]) << formName;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Terrain, FormSpeeds, ::testing::ValuesIn(kTerrains), CaseName<TerrainCase>);

} // namespace
