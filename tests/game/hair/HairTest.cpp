/*
 * Drives strands of hair made of jointed physics pieces through building, resetting, growing,
 * shrinking and drawing, with frames stepped by hand. A chain runs from SkullClasp through its
 * segments to FloorClasp, linked by Next and Previous, and the joint of each piece before the last
 * holds the piece after it. HairFixture has two strands ready in a running scene and looks mainly
 * at the first, while HairOrder leaves the moment of building to the test. Calls change some state
 * at once, such as lengths and deletion marks, but rebuilding, animation and drawing take frames,
 * so what a check sees depends on the frames stepped before it.
 */
#include "EngineFixture.h"

#include "game/race/GravityHair.h"

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/runtime/WindowDriver.h"
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <stdexcept>
#include <string>

using namespace engine;

namespace {

// A head 2 units up with two strands of hair, their chains under a holder that stays put, with the
// physics step running.
class HairFixture : public test::EngineFixture {
protected:
    // The physics settings are reset and the step installed before the hair is built. The scene is
    // already running, so BuildGravityHair returns with complete chains and the pointers taken
    // from it can be used at once.
    void SetUp() override {
        EngineFixture::SetUp();
        Platform::Install();
        Input::Reset();
        PhysicsWorld::Instance().ResetSettings();
        PhysicsWorld::InstallInRuntime();
        holder = &scene->CreateGameObject("Holder");
        head = &scene->CreateGameObject("Head", &holder->GetTransform());
        head->GetTransform().SetPosition({0.f, 2.f, 0.f});
        gravity = &BuildGravityHair(*scene, head->GetTransform(), holder->GetTransform(), 2,
                                    Material::Create("hair", Color::White()));
        strand = gravity->HairStrands.front();
        hair = strand->HairPhysics;
    }
    // The physics step is taken out of the runtime before the engine fixture removes the objects
    // it works on. The settings are reset once more at the end, so nothing set during a test
    // reaches the next one.
    void TearDown() override {
        Input::Reset();
        PhysicsWorld::UninstallFromRuntime();
        EngineFixture::TearDown();
        PhysicsWorld::Instance().ResetSettings();
    }
    // Turns seconds into whole frames at 60 per second, rounding to the nearest: 0.25 gives 15
    // frames and 0.6 gives 36. The added half keeps a product just below a whole number from
    // losing a frame.
    void Seconds(float seconds) { StepFrames(static_cast<int>(seconds * 60.f + 0.5f)); }
    // The live segments under a strand's chain object.
    static int SegmentObjects(const Hair& h) {
        int n = 0;
        for (Transform* child : h.GetTransform().Children()) {
            // Goes by the child objects and not by the links, so it also finds a segment that has
            // left the chain but is still shrinking away. Objects already marked as destroyed are
            // left out, even if they still hang under the parent.
            n += child->GetGameObject().GetComponent<HairSegment>() != nullptr &&
                 !child->GetGameObject().IsDestroyed();
        }
        return n;
    }
    // Walks the links from the skull clasp, which is index 0. With six segments, 1 to 6 are the
    // segments, 7 is the floor clasp and 8 gives null. The walk is done anew at each call, so
    // after growing or removing, the same index can mean another piece.
    LinkablePiece* Piece(int index) const {
        LinkablePiece* p = hair->SkullClasp;
        for (int i = 0; i < index && p != nullptr; ++i) {
            p = p->Next();
        }
        return p;
    }
    // A segment made from the chain's template, not linked to anything.
    HairSegment& LooseSegment() {
        // Its parent is the chain's own active object, so the segment gets its creation here and
        // is ready to be inserted.
        GameObject& o = Instantiate(hair->HairSegmentPrefab, *scene, &hair->GetTransform());
        return *o.GetComponent<HairSegment>();
    }

    // Filled in by SetUp and not owned: the objects belong to the scene. strand is the first of
    // the two strands and hair is that strand's chain.
    GameObject* holder = nullptr;
    GameObject* head = nullptr;
    GravityHair* gravity = nullptr;
    HairStrand* strand = nullptr;
    Hair* hair = nullptr;
};

TEST_F(HairFixture, StrandsAreBuiltWithSixSegmentsAndANewGameRebuildsThemWithTwo) {
    ASSERT_EQ(gravity->HairStrands.size(), 2u);
    for (HairStrand* s : gravity->HairStrands) {
        // GetCount follows the links of the chain, while Length is the strand's own number. The
        // two must agree, and neither counts the clasps.
        EXPECT_EQ(s->HairPhysics->GetCount(), 6);
        EXPECT_EQ(s->Length(), 6);
    }
    EXPECT_EQ(Piece(1)->GetGameObject().Name(), "HairSegment0");
    EXPECT_EQ(Piece(6)->GetGameObject().Name(), "HairSegment5");
    EXPECT_EQ(Piece(7), hair->FloorClasp);
    Seconds(0.5f);
    EXPECT_GT(strand->HairLineRenderer->LineRenderer->PositionCount(), 0);

    // Reset works in two parts: the links and the drawn line are gone when the call returns, and
    // the two new segments are built in the next frame. Between the two, the skull clasp has
    // nothing after it.
    gravity->Reset();
    EXPECT_TRUE(strand->IsResetting());
    EXPECT_EQ(strand->HairLineRenderer->LineRenderer->PositionCount(), 0);
    EXPECT_EQ(hair->SkullClasp->Next(), nullptr); // torn down: nothing points at a dying segment
    StepFrames(1);
    for (HairStrand* s : gravity->HairStrands) {
        EXPECT_EQ(s->HairPhysics->GetCount(), 2);
        EXPECT_EQ(s->Length(), 2);
        // Counting objects as well as links shows that the six old segments are really gone, not
        // just unlinked.
        EXPECT_EQ(SegmentObjects(*s->HairPhysics), 2);
    }
    EXPECT_TRUE(strand->IsResetting());
    // Together with the step above this makes five frames, about 0.083 s, which is still short of
    // the 0.1 s a reset lasts. Four more bring it to 0.15 s.
    StepFrames(4);
    EXPECT_EQ(strand->HairLineRenderer->LineRenderer->PositionCount(), 0); // not drawn yet
    StepFrames(4);                                                         // past 0.1 s
    EXPECT_FALSE(strand->IsResetting());
    EXPECT_GT(strand->HairLineRenderer->LineRenderer->PositionCount(), 0);
}

// The hair of a scene that is still loading (its objects get their creation when it is activated,
// as the game scene does in a window): the chains are built at the hair's own creation, after every
// piece's, so no insertion comes before a piece's creation.
class HairOrder : public test::EngineFixture {
protected:
    // Builds no hair, unlike HairFixture, because the tests have to choose whether the scene is
    // active before Build is called.
    void SetUp() override {
        EngineFixture::SetUp();
        PhysicsWorld::Instance().ResetSettings();
        PhysicsWorld::InstallInRuntime();
    }
    void TearDown() override {
        PhysicsWorld::UninstallFromRuntime();
        EngineFixture::TearDown();
        PhysicsWorld::Instance().ResetSettings();
    }
    GravityHair& Build() {
        GameObject& holder = scene->CreateGameObject("Holder");
        GameObject& head = scene->CreateGameObject("Head", &holder.GetTransform());
        return BuildGravityHair(*scene, head.GetTransform(), holder.GetTransform(), 2,
                                Material::Create("hair", Color::White()));
    }
    // Must match the wording of the warning in the hair code. If the two drifted apart, the tests
    // that expect no warning would pass without checking anything; the test that expects exactly
    // one would then fail and show it.
    static constexpr const char* kBeforeCreation = "[Hair] InsertAfter before the piece's creation";
};

TEST_F(HairOrder, AHairBuiltInALoadingSceneIsMadeAtItsActivationWithoutWarnings) {
    ScopedLogCapture log;
    // Has to come before Build: objects added to a running scene are created at once, and the
    // order under test would not arise.
    scene->SetActivated(false);
    GravityHair& gravity = Build();
    for (HairStrand* s : gravity.HairStrands) {
        EXPECT_EQ(s->HairPhysics->SkullClasp->Next(), nullptr)
            << "nothing is made before the scene's objects exist";
    }
    // Activation gives the objects their creation, and the chains are made within this call, with
    // no frame stepped before the check.
    scene->Activate();
    for (HairStrand* s : gravity.HairStrands) {
        EXPECT_EQ(s->HairPhysics->GetCount(), 6);
    }
    EXPECT_EQ(log->Count(LogLevel::Warning, kBeforeCreation), 0);
    // The rebuild after a reset inserts new segments too, so it is held to the same rule: two
    // segments and still no warning.
    gravity.Reset();
    StepFrames(10);
    for (HairStrand* s : gravity.HairStrands) {
        EXPECT_EQ(s->HairPhysics->GetCount(), 2);
    }
    EXPECT_EQ(log->Count(LogLevel::Warning, kBeforeCreation), 0);
}

TEST_F(HairOrder, AHairBuiltInARunningSceneIsMadeAtOnceWithoutWarnings) {
    ScopedLogCapture log;
    // The counterpart of the loading scene: the chains must be complete when Build returns, so no
    // frame is stepped before they are counted.
    GravityHair& gravity = Build();
    for (HairStrand* s : gravity.HairStrands) {
        EXPECT_EQ(s->HairPhysics->GetCount(), 6);
    }
    EXPECT_EQ(log->Count(LogLevel::Warning, kBeforeCreation), 0);
}

TEST_F(HairOrder, InsertingAPieceThatWasNeverCreatedIsStillReported) {
    GravityHair& gravity = Build();
    Hair& hair = *gravity.HairStrands.front()->HairPhysics;
    // A segment made under an inactive object has not had its creation.
    GameObject& shelf = scene->CreateGameObject("Shelf", &hair.GetTransform());
    // Switched off before the segment is made under it. An active parent would let the segment be
    // created at once, and there would be nothing to warn about.
    shelf.SetActive(false);
    GameObject& made = Instantiate(hair.HairSegmentPrefab, *scene, &shelf.GetTransform());
    // The capture starts after the hair is built, so the one expected warning can only come from
    // the insertion below.
    ScopedLogCapture log;
    made.GetComponent<HairSegment>()->InsertAfter(hair.SkullClasp, 0.5f);
    EXPECT_EQ(log->Count(LogLevel::Warning, kBeforeCreation), 1);
    // The warning does not stop the insertion: the six segments built before become seven.
    EXPECT_EQ(hair.GetCount(), 7) << "and inserted all the same";
}

TEST_F(HairFixture, InsertingALinkedPieceOrAfterNothingIsRefused) {
    HairSegment& loose = LooseSegment();
    try {
        loose.InsertAfter(nullptr, 0.5f);
        FAIL() << "inserted after nothing";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Trying to insert a Linkable Piece after a non-existant piece.");
    }
    // A piece from the middle of the chain, with a neighbour on either side.
    LinkablePiece* linked = Piece(2);
    // The plus sign turns each lambda into a plain function pointer. Every lambda has a type of
    // its own, and a braced list in a range-based for needs elements of one type.
    for (auto insert : {+[](LinkablePiece&p, LinkablePiece*at) { p.InsertAfter(at, 0.5f); },
                        +[](LinkablePiece&p, LinkablePiece*at) { p.InsertBefore(at, 0.5f); }}) {
        try {
            insert(*linked, hair->SkullClasp);
            FAIL() << "inserted a linked piece";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(),
                         "Trying to insert a Linkable Piece that is already attached. Detach it first.");
        }
    }
    // The refusal must come before any link is touched, so the chain still counts its six segments
    // after three failed calls.
    EXPECT_EQ(hair->GetCount(), 6); // unchanged
}

TEST_F(HairFixture, ALoopMakesTheMeasuresAnswerMinusOneAndTheSearchesNone) {
    LinkablePiece* floor = hair->FloorClasp;
    LinkablePiece* skull = hair->SkullClasp;
    // Joins the two ends, which turns the chain of eight pieces into a ring. A walk that looks for
    // a piece without a next one would then never end, so the measures and searches have to notice
    // the loop.
    floor->SetNext(skull);
    skull->SetPrevious(floor);
    EXPECT_EQ(hair->GetCount(), -1);
    EXPECT_FLOAT_EQ(hair->GetLength(), -1.f);
    EXPECT_EQ(hair->IndexOf(dynamic_cast<HairSegment*>(Piece(2))), -1);
    EXPECT_EQ(Piece(3)->GetFirstPiece(), nullptr);
    EXPECT_EQ(Piece(3)->GetLastPiece(), nullptr);
    EXPECT_FALSE(Piece(3)->GetFullList().has_value());
    EXPECT_EQ(Piece(3)->GetMiddleOrLeftOfMiddlePiece(), nullptr);
    EXPECT_TRUE(hair->GetHairPositions(5).empty());
    // On a ring these calls have no end to work from and must leave every segment alone. Piece
    // still works in the checks below, because it takes a fixed number of steps.
    hair->RemoveHairSegmentFromEnd(0.5f);
    hair->DeleteHairFromSkull();
    for (int i = 1; i <= 6; ++i) {
        EXPECT_FALSE(Piece(i)->Deleting) << i;
    }
    // Opening the ring again shows that the failed calls left the other links as they were: the
    // count is six as before.
    floor->SetNext(nullptr);
    skull->SetPrevious(nullptr);
    EXPECT_EQ(hair->GetCount(), 6);
}

TEST_F(HairFixture, MeasuresOfAWholeChain) {
    gravity->Reset();
    StepFrames(1);
    // skull, two segments, floor
    EXPECT_FLOAT_EQ(hair->GetLength(), hair->SkullClasp->Length + 2.f * hair->HairSegmentLength);
    // The skull clasp counts as index 0, so the second segment is 2. The length above includes the
    // skull clasp but not the floor clasp.
    EXPECT_EQ(hair->IndexOf(dynamic_cast<HairSegment*>(Piece(2))), 2);
    HairSegment& loose = LooseSegment();
    // Four pieces minus 2 gives 2, the same number as for Piece(2) above, so in this chain the
    // index alone does not tell whether a segment belongs to it.
    EXPECT_EQ(hair->IndexOf(&loose), 2); // absent: pieces minus 2
    const auto all = Piece(2)->GetFullList();
    // Asked of a piece in the middle, the list still starts at the skull clasp and holds both
    // clasps.
    ASSERT_TRUE(all.has_value());
    ASSERT_EQ(all->size(), 4u);
    EXPECT_EQ(all->front(), hair->SkullClasp);
    // Of four pieces, 0 to 3, two share the middle; the left one, index 1, is the answer,
    // whichever piece is asked.
    EXPECT_EQ(Piece(3)->GetMiddleOrLeftOfMiddlePiece(), Piece(1));
    EXPECT_TRUE(hair->GetHairPositions(0).empty());
}

TEST_F(HairFixture, GrowingInsertsAtTheRootAndOpensTheJointsOverHalfASecond) {
    gravity->Reset();
    // Lets the reset finish and the two segments settle before the chain is changed again.
    Seconds(1.f);
    LinkablePiece* oldFirst = Piece(1);
    hair->Grow();
    auto* grown = dynamic_cast<HairSegment*>(Piece(1));
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, oldFirst);
    // A grown segment keeps this plain name, while those made with the strand carry a number, such
    // as HairSegment0.
    EXPECT_EQ(grown->GetGameObject().Name(), "HairSegment");
    EXPECT_EQ(grown->Next(), oldFirst);
    EXPECT_EQ(oldFirst->Previous(), grown);
    EXPECT_EQ(hair->GetCount(), 3);
    EXPECT_FLOAT_EQ(grown->Length, hair->HairSegmentLength); // at once
    const float from = grown->ShownLength();                 // the template's
    EXPECT_LT(from, hair->HairSegmentLength);
    // Collapsed onto the skull clasp's joint point, then opening.
    EXPECT_EQ(grown->Joint()->Anchor(), Vector3(0.f));
    EXPECT_EQ(hair->SkullClasp->Joint()->ConnectedAnchor(), Vector3(0.f));
    // The far side of the new segment does not wait for the animation: its joint holds the old
    // first segment at that one's left end from the start.
    EXPECT_EQ(grown->Joint()->ConnectedAnchor(), Vector3(-oldFirst->LeftLength(), 0.f, 0.f));
    // Fifteen frames are half of the 0.5 s animation. There the shown length is the average of the
    // starting and the full length, within 0.01.
    Seconds(0.25f);
    EXPECT_NEAR(grown->ShownLength(), (from + hair->HairSegmentLength) * 0.5f, 0.01f); // the ease's midpoint
    // Now 0.55 s have passed, so the animation is over. A piece's right end lies at plus
    // RightLength on its x axis and its left end at minus LeftLength, and both anchors have to
    // rest there exactly.
    Seconds(0.3f);
    EXPECT_FLOAT_EQ(grown->ShownLength(), hair->HairSegmentLength);
    EXPECT_EQ(grown->Joint()->Anchor(), Vector3(grown->RightLength(), 0.f, 0.f));
    EXPECT_EQ(hair->SkullClasp->Joint()->ConnectedAnchor(), Vector3(-grown->LeftLength(), 0.f, 0.f));
}

TEST_F(HairFixture, ShrinkingRemovesTheSegmentBeforeTheTipAndNeverAClasp) {
    gravity->Reset();
    Seconds(1.f);
    // Both pointers are taken before anything is removed, because the links will lead to other
    // pieces afterwards.
    LinkablePiece* last = hair->FloorClasp->Previous();
    LinkablePiece* first = hair->SkullClasp->Next();
    hair->RemoveHairSegmentFromEnd(0.f);
    EXPECT_TRUE(last->Deleting);
    // The length drops to zero at once, so the measured hair is already shorter while the segment
    // itself is still shrinking.
    EXPECT_FLOAT_EQ(last->Length, 0.f);
    // A second call in the meantime takes the next one back, not the same one twice.
    hair->RemoveHairSegmentFromEnd(0.f);
    EXPECT_TRUE(first->Deleting);
    // Past the 0.5 s that the shrinking takes. By now both segments have left the chain, the
    // clasps are joined to each other and the objects are gone.
    Seconds(0.6f);
    EXPECT_EQ(hair->GetCount(), 0);
    EXPECT_EQ(hair->SkullClasp->Next(), hair->FloorClasp);
    EXPECT_EQ(SegmentObjects(*hair), 0);
    // Nothing left to remove: the clasps stay.
    hair->RemoveHairSegmentFromEnd(0.f);
    // Each way of removing is tried on the empty chain, at both ends. A mistake might show only
    // after the animation, so the clasps are checked after another 0.6 s.
    hair->RemoveHairSegmentFromSkull(0.f);
    hair->DeleteHairSegment(true);
    hair->DeleteHairSegment(false);
    Seconds(0.6f);
    EXPECT_EQ(hair->GetCount(), 0);
    EXPECT_FALSE(hair->SkullClasp->Deleting);
    EXPECT_FALSE(hair->FloorClasp->Deleting);
    EXPECT_TRUE(hair->SkullClasp->GetGameObject().ActiveSelf());
}

TEST_F(HairFixture, RemovingAtTheSkullAndDeletingTakeTheFirstSegments) {
    gravity->Reset();
    Seconds(1.f);
    LinkablePiece* first = Piece(1);
    LinkablePiece* second = Piece(2);
    hair->RemoveHairSegmentFromSkull(0.f);
    EXPECT_TRUE(first->Deleting);
    Seconds(0.6f);
    EXPECT_EQ(hair->SkullClasp->Next(), second);
    EXPECT_EQ(hair->GetCount(), 1);

    // A segment deleted on its own: its neighbours are joined, it shrinks away in 0.5 s.
    hair->Grow();
    Seconds(0.6f);
    auto* doomed = dynamic_cast<HairSegment*>(Piece(1));
    ASSERT_NE(doomed, nullptr);
    // Delete unlinks the segment within the call: the skull clasp already leads to the second
    // segment before a frame has passed, while the object lives on to shrink.
    doomed->Delete(0.f);
    EXPECT_EQ(hair->SkullClasp->Next(), second);
    // Made kinematic and let go by its joint, the vanishing segment can no longer pull on the
    // pieces that stay.
    EXPECT_TRUE(doomed->GetRigidbody()->IsKinematic());
    EXPECT_EQ(doomed->Joint()->ConnectedBody(), nullptr);
    Seconds(0.3f);
    // After 0.3 of the 0.5 s it must be visibly smaller; after 0.6 s only the second segment's
    // object is left.
    EXPECT_LT(doomed->GetTransform().LocalScale().x, 0.8f);
    Seconds(0.3f);
    EXPECT_EQ(SegmentObjects(*hair), 1);
}

TEST_F(HairFixture, GrowAndCheckIfMaxLength) {
    struct Case {
        int maxSegments;
        bool growAndReplace;
        bool result;
        int countAfter; // once the animations are over
    };
    // Each case starts from two segments. The limit is compared with the count before growing, so
    // a limit of 2 still lets the hair reach 3, and only 2 against a limit of 1 is over it and
    // gives true.
    const Case cases[] = {
        {5, false, false, 3}, // room left: grows
        {2, false, false, 3}, // at the limit: grows
        {1, false, true, 2},  // over it: nothing
        {1, true, true, 2},   // over it, replacing: grows at the root and loses the tip
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxSegments << " " << c.growAndReplace);
        gravity->Reset();
        Seconds(1.f);
        ScopedLogCapture log;
        EXPECT_EQ(hair->GrowAndCheckIfMaxLength(c.maxSegments, c.growAndReplace), c.result);
        // The message carries the count from before the growth, and it is logged once in every
        // case, whichever way the call decides.
        EXPECT_EQ(log->Count("Current count = 2"), 1);
        // Waits for the 0.5 s animations. Where a segment is replaced, the count goes 2, 3 and
        // back to 2 as the tip's segment leaves.
        Seconds(0.7f);
        EXPECT_EQ(hair->GetCount(), c.countAfter);
    }
}

TEST_F(HairFixture, TheChainHangsJointedFromTheHeadAndFollowsIt) {
    gravity->Reset();
    Seconds(3.f);
    // Walks from the skull clasp to the last piece and turns both anchors of each joint into world
    // positions. In an ideal joint they are one point; the solver is allowed a gap of 0.03.
    auto checkJoined = [this](const char* when) {
        SCOPED_TRACE(when);
        for (LinkablePiece* p = hair->SkullClasp; p->Next() != nullptr; p = p->Next()) {
            LinkablePiece* n = p->Next();
            // Each joint holds the piece's right end on the next piece's left end.
            const Vector3 right = p->GetTransform().TransformPoint(p->Joint()->Anchor());
            const Vector3 left = n->GetTransform().TransformPoint(p->Joint()->ConnectedAnchor());
            EXPECT_LT(glm::distance(right, left), 0.03f) << p->GetGameObject().Name();
        }
    };
    checkJoined("hanging");
    const Vector3 skull = hair->SkullClasp->GetTransform().Position();
    const Vector3 tip = hair->FloorClasp->GetTransform().Position();
    EXPECT_LT(tip.y, skull.y - 0.3f); // it hangs
    // A chain cannot be longer than its pieces laid end to end. GetLength leaves out the floor
    // clasp, so its length is added here.
    EXPECT_LT(glm::distance(tip, skull), hair->GetLength() + hair->FloorClasp->Length);

    // The head runs off at 3 units per second: the hair comes along, still in one piece.
    for (int i = 0; i < 60; ++i) {
        // The head moves in small steps with a frame after each, 3 units in all, so physics has to
        // drag the chain along instead of meeting one big jump.
        head->GetTransform().Translate({0.05f, 0.f, 0.f});
        StepFrames(1);
    }
    // Time for the hair to swing back, so that the tip hangs nearly below the skull clasp again.
    Seconds(1.f);
    checkJoined("after a run");
    EXPECT_NEAR(hair->FloorClasp->GetTransform().Position().x, hair->SkullClasp->GetTransform().Position().x,
                0.5f);
}

TEST_F(HairFixture, TheStrandIsDrawnFromItsStartThroughEveryPieceButTheTip) {
    gravity->Reset();
    Seconds(2.f);
    const LineRenderer& line = *strand->HairLineRenderer->LineRenderer;
    // Five points per piece before the floor clasp (skull and two segments); the start is the
    // skull clasp itself, so its duplicate is dropped.
    ASSERT_EQ(line.PositionCount(), 15);
    // The start and five points for each of three pieces make 16, and one duplicate leaves 15.
    // Index 0 is therefore the start, and the segments begin at 5 and 10.
    EXPECT_EQ(line.GetPosition(0), strand->StartTransform->Position());
    EXPECT_EQ(line.GetPosition(5), Piece(1)->GetTransform().Position());
    EXPECT_EQ(line.GetPosition(10), Piece(2)->GetTransform().Position());
    // Point 12 is two steps past the second segment at 10, so it lies 2/5 of the way to the floor
    // clasp: the 0.4 below.
    const Vector3 between = line.GetPosition(12);
    const Vector3 expected =
        glm::mix(Piece(2)->GetTransform().Position(), hair->FloorClasp->GetTransform().Position(), 0.4f);
    EXPECT_LT(glm::distance(between, expected), 1e-4f);
}

// The line is worked out when it is read; a strand that stops (its object switched off) keeps the
// line of its last frame, however its head moves on.
TEST_F(HairFixture, AStoppedStrandKeepsTheLineOfItsLastFrame) {
    gravity->Reset();
    Seconds(1.f);
    // Works out the line of this last frame by itself: the start, then the chain's points without
    // exact repeats. It must be done now, before the strand stops and the pieces move on.
    std::vector<Vector3> expected{strand->StartTransform->Position()};
    for (const Vector3& p : hair->GetHairPositions(5)) {
        if (std::find(expected.begin(), expected.end(), p) == expected.end()) {
            expected.push_back(p);
        }
    }
    // The strand stops before the head moves. The physics goes on for half a second more, so a
    // line worked out from the current positions would no longer match.
    strand->GetGameObject().SetActive(false);
    head->GetTransform().Translate({3.f, 0.f, 0.f});
    Seconds(0.5f);
    const LineRenderer& line = *strand->HairLineRenderer->LineRenderer;
    ASSERT_EQ(line.PositionCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < line.PositionCount(); ++i) {
        ASSERT_EQ(line.GetPosition(i), expected[static_cast<size_t>(i)]) << "point " << i;
    }
}

// The drawn points are the start and the chain's points with every exact duplicate dropped (the
// first kept), whatever their number and however many pieces lie on one another.
TEST_F(HairFixture, TheDrawingDropsEveryExactDuplicate) {
    struct Case {
        const char* name;
        int segments;
        bool stacked; // pieces 1 to 3 held at one point
    };
    const Case cases[] = {
        {"two segments", 2, false},
        {"two segments on one another", 2, true},
        {"a long strand", 40, false},
        {"a long strand, partly on one another", 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called on the strand itself, since it takes a number of segments, where the reset of the
        // whole hair gives two.
        strand->Reset(c.segments);
        Seconds(1.f);
        if (c.stacked) {
            // Kinematic pieces stay where they are put; otherwise the joints would pull them apart
            // before the frame is drawn. With two segments, piece 3 is the floor clasp, so the
            // chain after the skull lies on one point.
            for (int i = 1; i <= 3; ++i) {
                Piece(i)->SetKinematic(true);
                Piece(i)->GetTransform().SetPosition({1.f, 0.5f, 0.f});
            }
        }
        StepFrames(1);
        // A plain search through all the points kept so far serves as the reference. It keeps the
        // first of equal points and compares exactly, so points that are merely close both stay.
        std::vector<Vector3> expected{strand->StartTransform->Position()};
        for (const Vector3& p : hair->GetHairPositions(5)) {
            if (std::find(expected.begin(), expected.end(), p) == expected.end()) {
                expected.push_back(p);
            }
        }
        const LineRenderer& line = *strand->HairLineRenderer->LineRenderer;
        ASSERT_EQ(line.PositionCount(), static_cast<int>(expected.size()));
        for (int i = 0; i < line.PositionCount(); ++i) {
            ASSERT_EQ(line.GetPosition(i), expected[static_cast<size_t>(i)]) << "point " << i;
        }
        if (c.stacked) {
            // Makes sure that stacking really produced duplicates, more than five of them: two
            // segments give 16 points and must end below 11, forty give 206 and must end below
            // 201.
            EXPECT_LT(expected.size(), 1u + 5u * static_cast<size_t>(c.segments + 1) - 5u);
        }
    }
}

TEST_F(HairFixture, TheEqualsAndMinusKeysGrowAndShrinkEveryStrandOncePerPress) {
    gravity->Reset();
    Seconds(1.f);
    // An injected key stays down until it is injected as released, so the ten frames below hold it
    // without a new press.
    Input::InjectKey(KeyCode::Plus, true);
    StepFrames(1);
    StepFrames(10); // held: counts once
    for (HairStrand* s : gravity->HairStrands) {
        EXPECT_EQ(s->Length(), 3);
        EXPECT_EQ(s->HairPhysics->GetCount(), 3);
    }
    Input::InjectKey(KeyCode::Plus, false);
    Input::InjectKey(KeyCode::Minus, true);
    StepFrames(1);
    Input::InjectKey(KeyCode::Minus, false);
    // Shrinking is animated, so the chain's own count is read only after the 0.5 s are over.
    Seconds(0.6f);
    for (HairStrand* s : gravity->HairStrands) {
        EXPECT_EQ(s->Length(), 2);
        EXPECT_EQ(s->HairPhysics->GetCount(), 2);
    }
    // A strand that is resetting does not grow.
    strand->Reset(0);
    // Comes straight after a reset, with no frame between, so the strand is still resetting and
    // must ignore the call.
    strand->Grow();
    EXPECT_EQ(strand->Length(), 0);
    // A strand with two segments was done resetting after nine frames, so ten would be enough if
    // there were anything to build.
    StepFrames(10);
    EXPECT_TRUE(strand->IsResetting()); // with nothing to build it stays undrawn
}

} // namespace
