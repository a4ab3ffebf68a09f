/*
 * Drives the player by hand with chosen time positions and records what its receiver is given.
 * PrepareEvents has to come first, as it fills the queue from a track and sets the receiver. Each
 * SetTimePosition then takes the markers that are due out of the queue and hands them over in a
 * single call, with an empty list when none are due. Markers taken out don't return until
 * PrepareEvents is called again.
 */
#include "EngineFixture.h"

#include "music/MusicLevelPlayer.h"

#include "engine/base/Log.h"

#include <vector>

using namespace music;

namespace {

// Each inner list becomes one line of a single group. Ids start at 1 and run on across lines, so
// {{1.0, 2.0}, {0.5}} gives 1, 2 and 3.
GameTrack TrackAt(std::initializer_list<std::initializer_list<double>> lines) {
    GameTrack track;
    track.groups.push_back(TrackGroup{"Drums", {}});
    int id = 0;
    for (const auto& positions : lines) {
        // The name uses the last id given out, so the lines of that example are Drums_0 and
        // Drums_2.
        TrackLine line{"Drums_" + std::to_string(id), "Drums", {}};
        for (double p : positions) {
            TrackMarkerData m;
            m.id = ++id;
            m.position = p;
            line.markers.push_back(m);
        }
        track.groups[0].trackList.push_back(line);
    }
    return track;
}

class Player : public test::EngineFixture {
protected:
    void SetUp() override {
        // The base set-up has to run first, because the next line uses its scene.
        EngineFixture::SetUp();
        object = &scene->CreateGameObject("Level");
        player = &object->AddComponent<MusicLevelPlayer>();
        receiver.Subscribe([this](const std::vector<const TrackMarkerData*>& markers) {
            // The address is kept only to compare lists between calls. The positions are copied
            // below because the player reuses the list and its contents change.
            lists.push_back(&markers);
            std::vector<double> positions;
            for (const TrackMarkerData* m : markers) {
                positions.push_back(m->position);
            }
            calls.push_back(positions);
        });
    }
    engine::GameObject* object = nullptr;
    MusicLevelPlayer* player = nullptr;
    MarkerEventDelegate receiver;
    std::vector<std::vector<double>> calls;
    std::vector<const std::vector<const TrackMarkerData*>*> lists;
};

TEST_F(Player, DeliversEachMarkerOnceWhenItsTimeHasCome) {
    player->PrepareEvents(TrackAt({{1.0, 2.0}, {0.5}}), &receiver);
    for (double t : {0.4, 1.0, 3.0, 1.0}) {
        player->SetTimePosition(t);
    }
    const std::vector<std::vector<double>> expected = {{}, {0.5, 1.0}, {2.0}, {}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(player->PendingCount(), 0u);
}

// Going back to 0.0 doesn't rewind the queue, so the marker at 0.5 isn't repeated at the second
// 1.0. Playing a passage again takes a new PrepareEvents.
TEST_F(Player, ABackwardPositionDeliversNothingAgainUntilTheQueueIsRefilled) {
    const GameTrack track = TrackAt({{0.5, 1.5}});
    player->PrepareEvents(track, &receiver);
    player->SetTimePosition(1.0);
    player->SetTimePosition(0.0);
    player->SetTimePosition(1.0);
    player->PrepareEvents(track, &receiver);
    player->SetTimePosition(0.5);
    const std::vector<std::vector<double>> expected = {{0.5}, {}, {}, {0.5}};
    EXPECT_EQ(calls, expected);
}

// The positions are out of order within a line, between lines and between groups, so the expected
// result needs one sort over all of them.
TEST_F(Player, AJumpDeliversEveryMarkerPassedInTimeOrderFromEveryGroup) {
    GameTrack track = TrackAt({{3.0, 0.25}, {2.0}});
    track.groups.push_back(TrackGroup{"Bass", {TrackLine{"Bass_C1", "Bass", {TrackMarkerData{}}}}});
    track.groups[1].trackList[0].markers[0].position = 1.0;
    player->PrepareEvents(track, &receiver);
    player->SetTimePosition(10.0);
    const std::vector<std::vector<double>> expected = {{0.25, 1.0, 2.0, 3.0}};
    EXPECT_EQ(calls, expected);
}

TEST_F(Player, TheReceiverGetsTheSameListEveryCall) {
    player->PrepareEvents(TrackAt({{0.1, 0.2}}), &receiver);
    player->SetTimePosition(0.1);
    player->SetTimePosition(0.2);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], lists[1]);
    // A size of 1 after two deliveries shows that the list is emptied between calls and doesn't
    // grow.
    EXPECT_EQ(lists[1]->size(), 1u);
}

TEST_F(Player, WithoutAReceiverNothingHappens) {
    player->SetTimePosition(5.0); // never prepared
    player->PrepareEvents(TrackAt({{1.0}}), nullptr);
    player->SetTimePosition(5.0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Player, TheQueueIsACopyThatOutlivesTheTrack) {
    {
        // The track is destroyed at the end of this block, before the marker is delivered, so a
        // queue pointing into it would dangle.
        const GameTrack track = TrackAt({{0.5}});
        player->PrepareEvents(track, &receiver);
    }
    player->SetTimePosition(1.0);
    const std::vector<std::vector<double>> expected = {{0.5}};
    EXPECT_EQ(calls, expected);
}

TEST_F(Player, InitTakesTheMusicSourceAndTheContainerOfItsOwnObject) {
    // The source must be on the object before Init looks for it.
    auto& source = object->AddComponent<engine::AudioSource>();
    player->Init();
    EXPECT_EQ(player->TimelineDirector, &source);
    EXPECT_EQ(player->LevelContainer, &object->GetTransform());
}

TEST_F(Player, TheBaseLevelCallsAskToBeOverridden) {
    // The capture has to exist before the calls below, or their messages would be missed.
    engine::ScopedLogCapture log;
    player->InstantiateLevel(GameTrack{});
    player->ClearLevel();
    EXPECT_TRUE(log->Contains("Override this to instantiate your level"));
    EXPECT_TRUE(log->Contains("Override this to clear your level"));
}

} // namespace
