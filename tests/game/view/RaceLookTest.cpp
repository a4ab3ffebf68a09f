// The race's look: which piece gets which colour and shape (headless), and what racegame shows in a
// window (under Xvfb: a screenshot read back and searched for the terrain and racer colours).
#include "RacegameExecutable.h"
#include "Display.h"
#include "EngineFixture.h"

#include "game/levels/LevelDefinition.h"
#include "game/manager/RaceSceneBuilder.h"
#include "game/race/RacerBuilder.h"
#include "game/view/RaceLook.h"

#include "engine/object/GameObject.h"
#include "engine/object/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderers.h"

// The implementation comes with the engine's textures.
#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::Color;
using C = RaceLookColors;

// The headless tests build a level or two racers, dress them, then walk the object tree and
// compare material colours with the palette exactly, as no light is involved. The window tests
// start the game as a separate process with a fixed seed and frame time, load its screenshot and
// count pixels in ranges of red, green and blue, since lighting shifts the colours. They are
// skipped without a display. Each works in a temporary directory named with the process id, which
// is deleted at the end but stays, with the game's output, when an ASSERT stops the test early.
bool Same(const Color& a, const Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The colour of the object's own mesh renderer; clear when it has none.
Color OwnColor(engine::GameObject& object) {
    auto* renderer = object.GetComponent<engine::MeshRenderer>();
    // A renderer without a material also gives clear, so a piece left undressed shows up as a
    // colour mismatch and not as a crash.
    return renderer != nullptr && renderer->SharedMaterial() ? renderer->SharedMaterial()->GetColor()
                                                             : Color::Clear();
}

// Visits the parent before its children, depth first. The visitor must not add or remove children,
// because the loop is walking that list.
void ForEach(engine::GameObject& root, const std::function<void(engine::GameObject&)>& visit) {
    visit(root);
    for (engine::Transform* child : root.GetTransform().Children()) {
        ForEach(child->GetGameObject(), visit);
    }
}

class RaceLookTest : public test::EngineFixture {};

TEST_F(RaceLookTest, EachTerrainKindGetsItsColourSizedToItsCollider) {
    LevelDefinition level;
    // Only a ramp ends higher than it starts; the common height of 3 lets one helper serve walls
    // and flat pieces alike.
    auto piece = [](TrackPieceKind kind, Lane lane, float from, float to) {
        TrackPiece p;
        p.kind = kind;
        p.lane = lane;
        p.from = from;
        p.to = to;
        p.toY = kind == TrackPieceKind::Ramp ? 2.f : 0.f;
        p.height = 3.f;
        return p;
    };
    // Has every terrain kind the colour table needs, with the two grounds in separate lanes
    // because each lane has its own colour. Water and the air gap share a stretch in opposite
    // lanes, as do the two kinds of wall.
    level.track = {piece(TrackPieceKind::Ground, Lane::Player, 0.f, 10.f),
                   piece(TrackPieceKind::Ground, Lane::Rival, 0.f, 10.f),
                   piece(TrackPieceKind::Ice, Lane::Both, 10.f, 20.f),
                   piece(TrackPieceKind::Ramp, Lane::Both, 20.f, 25.f),
                   piece(TrackPieceKind::Water, Lane::Player, 25.f, 30.f),
                   piece(TrackPieceKind::AirGap, Lane::Rival, 25.f, 30.f),
                   piece(TrackPieceKind::Wall, Lane::Player, 30.f, 31.f),
                   piece(TrackPieceKind::BreakableWall, Lane::Rival, 30.f, 31.f)};
    level.coins.push_back(CoinDef{5.f, 1.f, Lane::Player});
    level.finish.x = 40.f;
    // The level is built first and dressed second: DressLevel works on the finished tree, and the
    // colours are read only after it.
    engine::GameObject& root = BuildLevelObject(*scene, 0, level);
    DressLevel(*scene, root, level);

    // By name (and parent name): the colour every such piece must have.
    const std::vector<std::tuple<std::string, std::string, Color>> expected = {
        {"Ice", "", C::kIce},
        {"Ramp", "", C::kRamp},
        {"Volume", "Water", C::kWater},
        {"Floor", "Water", C::kWaterBed},
        {"Floor", "AirGap", C::kPitFloor},
        {"Wall", "", C::kWall},
        {"LaneLine", "", C::kLaneLine},
        {"CoinLook", "Coin", C::kCoin},
        {"ArchBar", "EndLevel", C::kArch},
    };
    // The key holds name and parent, so the floor under water and the floor under an air gap count
    // apart, while many pieces of one kind count once.
    std::set<std::string> seen;
    std::vector<Color> groundColors;
    std::set<int> brickTones;
    ForEach(root, [&](engine::GameObject& object) {
        const engine::Transform* parent = object.GetTransform().Parent();
        const std::string parentName = parent != nullptr ? parent->GetGameObject().Name() : "";
        for (const auto& [name, parentWanted, color] : expected) {
            // An empty parent in the table matches any parent. "Floor" needs one, as it is
            // kWaterBed under "Water" but kPitFloor under "AirGap".
            if (object.Name() == name && (parentWanted.empty() || parentWanted == parentName)) {
                seen.insert(name + "/" + parentWanted);
                EXPECT_TRUE(Same(OwnColor(object), color)) << name << " under " << parentName;
            }
        }
        // Kept out of the table since one name has two right colours. They are collected in
        // visiting order, which the checks below expect to be the track's order: player first,
        // then rival.
        if (object.Name() == "Ground") {
            groundColors.push_back(OwnColor(object));
        }
        // rfind with position 0 is a starts-with test, so numbered pieces match too.
        if (parentName == "BreakableWall" && object.Name().rfind("Piece", 0) == 0) {
            const Color c = OwnColor(object);
            // 0 and 1 are the two brick tones and 2 is anything else, so one stray colour spoils
            // the set compared at the end.
            brickTones.insert(Same(c, C::kBrick) ? 0 : Same(c, C::kBrickDark) ? 1 : 2);
        }
        // A drawn piece with a box collider is drawn at the collider's size; colliders stay.
        auto* renderer = object.GetComponent<engine::MeshRenderer>();
        auto* box = object.GetComponent<engine::BoxCollider>();
        if (renderer != nullptr && box != nullptr) {
            const engine::Vector3 size = renderer->GetMesh()->GetBounds().Size();
            EXPECT_NEAR(size.x, box->Size().x, 1e-4f) << object.Name();
            EXPECT_NEAR(size.y, box->Size().y, 1e-4f) << object.Name();
            EXPECT_NEAR(size.z, box->Size().z, 1e-4f) << object.Name();
        }
    });
    // Nine entries must give nine keys. Without this, a piece that was never built would pass, as
    // the colour check runs only on objects that are found.
    EXPECT_EQ(seen.size(), expected.size());
    ASSERT_EQ(groundColors.size(), 2u);
    EXPECT_TRUE(Same(groundColors[0], C::kGroundPlayer));
    EXPECT_TRUE(Same(groundColors[1], C::kGroundRival));
    EXPECT_EQ(brickTones, (std::set<int>{0, 1})) << "bricks in two orange tones, nothing else";
}

TEST_F(RaceLookTest, SevenFormsHaveTheirOwnBodiesAndThePlayerAndTheRivalTheirOwnTones) {
    const RaceTuning tuning;
    engine::GameObject& player = BuildRacer(*scene, false, tuning);
    engine::GameObject& rival = BuildRacer(*scene, true, tuning);
    DressRacer(*scene, player, false);
    DressRacer(*scene, rival, true);
    // The same checks run for both sides; the pointer tells which, and so which set of form
    // colours applies.
    for (auto [racer, cap] : {std::pair{&player, C::kPlayerCap}, std::pair{&rival, C::kRivalCap}}) {
        engine::Transform* model = racer->GetTransform().Find("Model");
        ASSERT_NE(model, nullptr);
        std::set<std::string> shapes; // part names of each form, joined: every silhouette differs
        // Relies on the character types running from 0 without gaps and on kForms having the same
        // order.
        for (int k = 0; k < kCharacterTypeCount; ++k) {
            const auto type = static_cast<CharacterType>(k);
            engine::Transform* visual = model->Find(CharacterTypeName(type));
            ASSERT_NE(visual, nullptr) << CharacterTypeName(type);
            std::string parts;
            bool bodyColoured = false;
            bool capped = false;
            for (engine::Transform* part : visual->Children()) {
                engine::GameObject& object = part->GetGameObject();
                // Part names are joined in child order, giving something like "Body,Cap,".
                parts += object.Name() + ",";
                EXPECT_EQ(object.GetComponent<engine::Collider>(), nullptr) << "looks do not collide";
                bodyColoured =
                    bodyColoured || Same(OwnColor(object), racer == &rival ? C::RivalForm(k) : C::kForms[k]);
                capped = capped || (object.Name() == "Cap" && Same(OwnColor(object), cap));
            }
            EXPECT_TRUE(bodyColoured) << CharacterTypeName(type);
            EXPECT_TRUE(capped) << CharacterTypeName(type);
            shapes.insert(parts);
        }
        // Two forms with the same list of parts would fall together in the set and leave it one
        // short.
        EXPECT_EQ(shapes.size(), static_cast<size_t>(kCharacterTypeCount));
        engine::Transform* marker = racer->GetTransform().Find("Marker");
        ASSERT_NE(marker, nullptr) << "a marker over the head";
        EXPECT_TRUE(Same(OwnColor(marker->GetGameObject()), cap));
    }
    // No form of the player looks like any form of the rival, and the breaker is not the colour of
    // the breakable walls.
    for (int a = 0; a < kCharacterTypeCount; ++a) {
        for (int b = 0; b < kCharacterTypeCount; ++b) {
            const engine::Color p = C::kForms[a];
            const engine::Color r = C::RivalForm(b);
            EXPECT_GT(std::fabs(p.r - r.r) + std::fabs(p.g - r.g) + std::fabs(p.b - r.b), 0.15f)
                << a << " " << b;
        }
    }
    // A wider margin than between racers, 0.4 against 0.15, because the breaker is seen right
    // against the bricks.
    const engine::Color breaker = C::kForms[static_cast<int>(CharacterType::muscle)];
    EXPECT_GT(std::fabs(breaker.r - C::kBrick.r) + std::fabs(breaker.g - C::kBrick.g) +
                  std::fabs(breaker.b - C::kBrick.b),
              0.4f);
}

// [SECTION] In a window ----------------------------------------------------------------------------

using test::Racegame;

// Three bytes per pixel with no padding, row by row from the top left, as stb_image delivers them.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    int Count(const std::function<bool(int, int, int)>& match) const {
        int n = 0;
        // Written as i + 2 < size so that an empty image counts nothing; size() - 2 would wrap
        // round to a huge number.
        for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
            n += match(rgb[i], rgb[i + 1], rgb[i + 2]) ? 1 : 0;
        }
        return n;
    }
};

TEST(RaceLookWindowTest, TheWindowShowsSkyTerrainAndBothRacersAtTheStart) {
    if (!test::HasDisplay()) {
        GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    ASSERT_TRUE(fs::exists(Racegame())) << Racegame() << " is missing: build the racegame target";
    const fs::path root = fs::path(::testing::TempDir()) / ("racelook_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path shot = root / "shot.png";
    // The display's client libraries keep some memory to the end: not the game's leak.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 " + Racegame().string() +
                                " --offline --bot terrain --level 1 --seed 3 --data-dir " +
                                (root / "data").string() + " --screenshot " + shot.string() +
                                " --frames 240 --frame-time 0.0166667 > " + (root / "out.txt").string() +
                                " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "see " << (root / "out.txt");

    Pixels image;
    int channels = 0;
    // The final 3 asks for RGB whatever the PNG holds; `channels` only reports what the file had.
    unsigned char* data = stbi_load(shot.string().c_str(), &image.width, &image.height, &channels, 3);
    ASSERT_NE(data, nullptr) << stbi_failure_reason();
    // The pixels are copied because the buffer belongs to stb_image and is freed on the next line.
    // The size_t casts keep the product out of int arithmetic.
    image.rgb.assign(data, data + static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
    stbi_image_free(data);
    // Cross-multiplied to stay in whole numbers: 540 x 960 gives 8640 on both sides.
    EXPECT_EQ(image.width * 16, image.height * 9) << "portrait 9:16";

    const int all = image.width * image.height;
    // Counts pixels equal to the top left one; if that is all of them, nothing was drawn over the
    // background.
    const int first = image.Count(
        [&](int r, int g, int b) { return r == image.rgb[0] && g == image.rgb[1] && b == image.rgb[2]; });
    EXPECT_LT(first, all) << "a single colour";
    // Colours as lit: matched by hue, with enough pixels to be seen.
    const int sky = image.Count([](int r, int g, int b) { return b > 220 && g > 170 && r > 110 && r < 170; });
    // Green is measured against the other channels and not by a fixed level, so both lit and
    // shaded ground count: (60, 120, 50) passes.
    const int grass = image.Count([](int r, int g, int b) { return g > r + 40 && g > b + 40; });
    const int runners = image.Count([](int r, int g, int b) { return r > 140 && g < 60 && b < 60; });
    // Blue must be present but below red. A pixel such as (110, 20, 60) counts here and is too
    // dark to count for the player.
    const int rivalRunner =
        image.Count([](int r, int g, int b) { return r > 80 && g < 45 && b > 30 && b < r; });
    // The two caps cannot be confused: yellow needs green above 180, pink needs it below 130.
    const int playerCap = image.Count([](int r, int g, int b) { return r > 200 && g > 180 && b < 90; });
    const int rivalCap = image.Count([](int r, int g, int b) { return r > 200 && g < 130 && b > 140; });
    // At 540 x 960 these shares are 86400 pixels of sky and 25920 of ground; the racers and caps
    // are small, so they get fixed minimums instead.
    EXPECT_GT(sky, all / 6) << "sky above the hills and clouds";
    EXPECT_GT(grass, all / 20) << "ground";
    EXPECT_GT(runners, 100) << "the player starts as a red runner";
    EXPECT_GT(rivalRunner, 100) << "the rival as a darker, purple-red one";
    EXPECT_GT(playerCap, 30) << "the player's yellow cap";
    EXPECT_GT(rivalCap, 30) << "the rival's pink cap";
    fs::remove_all(root);
}

TEST(RaceLookWindowTest, TheRunnerLeavesItsSpeedTrailsBehindIt) {
    if (!test::HasDisplay()) {
        GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    ASSERT_TRUE(fs::exists(Racegame())) << Racegame() << " is missing: build the racegame target";
    const fs::path root = fs::path(::testing::TempDir()) / ("racetrail_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path shot = root / "shot.png";
    // A few seconds into the first level's opening straight, both racers running.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 " + Racegame().string() +
                                " --offline --bot terrain --level 1 --seed 3 --data-dir " +
                                (root / "data").string() + " --screenshot " + shot.string() +
                                " --frames 200 --frame-time 0.0166 > " + (root / "out.txt").string() +
                                " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "see " << (root / "out.txt");

    Pixels image;
    int channels = 0;
    unsigned char* data = stbi_load(shot.string().c_str(), &image.width, &image.height, &channels, 3);
    ASSERT_NE(data, nullptr) << stbi_failure_reason();
    image.rgb.assign(data, data + static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
    stbi_image_free(data);
    // Points at the red byte of pixel (x, y), with green and blue after it. In a 540 wide image,
    // (10, 2) is at (2 * 540 + 10) * 3 = 3270. The caller keeps x and y inside the image.
    auto at = [&](int x, int y) { return &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3]; };

    // The player's yellow cap: where the runner is. Searched in the middle of the screen, away from
    // the HUD's yellow at the top and bottom.
    int capLeft = image.width, capTop = image.height, capBottom = -1;
    for (int y = image.height / 4; y < image.height * 3 / 4; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* p = at(x, y);
            if (p[0] > 200 && p[1] > 180 && p[2] < 90) {
                capLeft = std::min(capLeft, x);
                capTop = std::min(capTop, y);
                capBottom = std::max(capBottom, y);
            }
        }
    }
    // Must stop the test, since the rectangles below are built from the cap's position.
    ASSERT_GE(capBottom, 0) << "the player's cap is on screen";
    // Near-white streaks over the sky behind it (to its left), from the cap down to the shoulders:
    // above the ground and its lane line, where nothing else is white.
    const int rowEnd = std::min(image.height, capBottom + image.height / 25);
    const int columnStart = std::max(0, capLeft - image.width / 4);
    int streak = 0;
    for (int y = capTop; y < rowEnd; ++y) {
        for (int x = columnStart; x < capLeft; ++x) {
            const unsigned char* p = at(x, y);
            streak += p[0] > 215 && p[1] > 215 && p[2] > 205 ? 1 : 0;
        }
    }
    const int area = (rowEnd - capTop) * (capLeft - columnStart);
    // At least a fiftieth of the rectangle: 135 columns by 60 rows are 8100 pixels, so more than
    // 162 must be near white. A cap at the very left edge leaves an empty rectangle, and the check
    // fails.
    EXPECT_GT(streak, area / 50) << "a trail behind the runner";
    // Nothing of it ahead of the runner at the same heights.
    int ahead = 0;
    for (int y = capTop; y < rowEnd; ++y) {
        // Starts a tenth of the width to the right of the cap's left edge, to step over the racer
        // itself, and ends at a quarter, clamped to the image.
        for (int x = capLeft + image.width / 10; x < std::min(image.width, capLeft + image.width / 4); ++x) {
            const unsigned char* p = at(x, y);
            ahead += p[0] > 215 && p[1] > 215 && p[2] > 205 ? 1 : 0;
        }
    }
    // Judged against the streak just counted, not against zero, so a few bright pixels are
    // allowed: with 400 behind, fewer than 40 ahead.
    EXPECT_LT(ahead, streak / 10) << "the trail is behind, not ahead";
    fs::remove_all(root);
}

} // namespace
