/*
 * Checks what a BaseThing records when initialised, how it measures range, how it reports
 * visibility and how it is created from a template. MakeThing places an object, adds a Probe and
 * then runs Reset and Init, in that order, since Init takes the starting position from the
 * transform. The other tests set up the object by hand where a parent, a size or a template
 * matters. Texts and log messages are compared literally, so a change of wording breaks these
 * tests.
 */
#include "ThingsFixture.h"

#include "engine/base/Log.h"

#include <cmath>

using namespace engine;
using test::Probe;

namespace {

class Things : public test::ThingsFixture {
protected:
    Probe& MakeThing(const char* name, const Vector3& at, float scale = 1.f) {
        GameObject& o = scene->CreateGameObject(name);
        // The position has to be set before Init, which stores it as the starting point.
        o.GetTransform().SetPosition(at);
        o.GetTransform().SetLocalScale(Vector3(scale));
        Probe& p = o.AddComponent<Probe>();
        p.Reset();
        p.Init();
        return p;
    }
};

} // namespace

TEST_F(Things, InitRecordsWhereTheThingStartedAndTheRootOfItsSize) {
    GameObject& parent = scene->CreateGameObject("parent");
    // The offset parent makes the world position (11, 2, 3) differ from the local one (1, 2, 3),
    // so mixing up the two would be noticed.
    parent.GetTransform().SetPosition(Vector3(10.f, 0.f, 0.f));
    GameObject& o = scene->CreateGameObject("thing", &parent.GetTransform());
    o.GetTransform().SetLocalPosition(Vector3(1.f, 2.f, 3.f));
    Probe& p = o.AddComponent<Probe>();
    // Set before Init, which derives the root from it; 0.25 gives exactly 0.5.
    p.Size = 0.25f;
    p.Reset();
    p.Init();
    EXPECT_FLOAT_EQ(p.SizeSqrt(), 0.5f);
    EXPECT_EQ(p.PosInit(), Vector3(11.f, 2.f, 3.f));
    EXPECT_EQ(p.PosLocalInit(), Vector3(1.f, 2.f, 3.f));
    EXPECT_EQ(p.Position(), Vector3(11.f, 2.f, 3.f));
    // A later move changes the transform in world space but leaves the recorded start alone.
    p.SetPosition(Vector3(0.f, 5.f, 0.f));
    EXPECT_EQ(o.GetTransform().Position(), Vector3(0.f, 5.f, 0.f));
    EXPECT_EQ(p.PosInit(), Vector3(11.f, 2.f, 3.f));
}

TEST_F(Things, IsInRangeComparesSquaredDistanceWithRootsOfSizes) {
    struct Case {
        float distanceSquared;
        float margin;
        float otherScale;
        bool inRange;
    };
    // The squared distance is compared with the sum of the two roots, not with the square of a
    // sum. At scale 2 the other thing's root counts double, so that limit is 0.632 + 1.265, about
    // 1.897.
    const float limit = 2.f * std::sqrt(0.4f); // about 1.265 for two things of size 0.4
    const Case cases[] = {
        {limit - 0.001f, 0.f, 1.f, true},
        {limit + 0.001f, 0.f, 1.f, false},
        {limit + 0.1f, 0.5f, 1.f, true},                     // margin widens this side only
        {limit + 0.001f + std::sqrt(0.4f), 0.f, 2.f, false}, // other's scale counts once
        {limit - 0.001f + std::sqrt(0.4f), 0.f, 2.f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "d2 " << c.distanceSquared << " margin " << c.margin);
        Probe& a = MakeThing("a", Vector3(0.f));
        // Placed at the root of the case's value, so that the squared distance is that value.
        Probe& b = MakeThing("b", Vector3(std::sqrt(c.distanceSquared), 0.f, 0.f), c.otherScale);
        EXPECT_EQ(a.IsInRange(b, c.margin), c.inRange);
    }
    Probe& a = MakeThing("point", Vector3(0.f));
    // A point has no size, so the limit for the squared distance is one root, 0.632; the distance
    // itself is the root of that, about 0.795.
    EXPECT_TRUE(a.IsInRange(Vector3(0.f, std::sqrt(std::sqrt(0.4f)) - 0.001f, 0.f), 0.f));
    EXPECT_FALSE(a.IsInRange(Vector3(0.f, std::sqrt(std::sqrt(0.4f)) + 0.001f, 0.f), 0.f));
}

TEST_F(Things, ShowHideAndVisibilityFollowTheObject) {
    Probe& p = MakeThing("thing", Vector3(0.f));
    EXPECT_TRUE(p.IsVisible());
    EXPECT_TRUE(p.Hide(false));
    EXPECT_FALSE(p.IsVisible());
    EXPECT_TRUE(p.Show());
    EXPECT_TRUE(p.IsVisible());
    p.GetTransform().SetParent(&scene->CreateGameObject("off").GetTransform());
    // The thing itself stays active; switching off its parent is enough to make it invisible.
    p.GetTransform().Parent()->GetGameObject().SetActive(false);
    EXPECT_FALSE(p.IsVisible()) << "visible means active in the hierarchy";
}

TEST_F(Things, InfoEditorFlagsASphereAwayFromTheThingOnlyWhileTheGameRuns) {
    Probe& p = MakeThing("thing", Vector3(0.f));
    p.hasCullingBoundingSphere = true;
    // Five units from the thing, so the sphere would be a case for the flag if the game were
    // running.
    p.boundingSphere.position = Vector3(5.f, 0.f, 0.f);
    // The game has not loaded, so it is not running: no flag.
    EXPECT_EQ(p.InfoEditor(), "Is Active: False\nIs Visible: True\nPool: None\n");
    EXPECT_EQ(p.ToString(),
              "thing Pos: (0.00, 0.00, 0.00) Size: 0.4 IsVisible: True IsActive: False Pooled: no "
              "Tsfm: /thing");
}

TEST_F(Things, CreateAndInitBuildsAndInitialisesTheComponentAsked) {
    const Template probe = test::ProbeTemplate("made");
    Probe* made = BaseThing::CreateAndInit<Probe>(probe, *scene);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->inits, 1);
    EXPECT_EQ(made->Name(), "made");

    // The template's object carries a Probe and no Other, so the request has to end in null and
    // one logged error.
    class Other : public BaseThing {};
    ScopedLogCapture log;
    EXPECT_EQ(BaseThing::CreateAndInit<Other>(probe, *scene), nullptr);
    EXPECT_EQ(
        log->Count(LogLevel::Error, "[BaseThing] CreateAndInit: the template's object made has no component"),
        1);
}
