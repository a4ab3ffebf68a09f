#include "TweenTestSupport.h"

#include "engine/object/ObjectWorld.h"
#include "engine/tween/TransformTweens.h"

#include "support/EngineFixture.h"

#include <gtest/gtest.h>

using engine::Tween;
using engine::Vector3;
namespace tween = engine::tween;

namespace {
class TransformTweensTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        tweens.KillAll();
    }
    void TearDown() override {
        tweens.KillAll();
        EngineFixture::TearDown();
    }
    void Step(float seconds, int count = 1) {
        for (int i = 0; i < count; ++i) {
            tweens.Update(seconds, seconds);
        }
    }
    // Destroys the object the way the end of a frame does.
    static void DestroyNow(engine::GameObject& object) {
        engine::Destroy(object);
        engine::ObjectWorld::Instance().FlushDestroyed();
    }
    std::function<void()> Note(std::string what) {
        return [this, what = std::move(what)] { events.push_back(what); };
    }

    engine::TweenManager& tweens = engine::TweenManager::Instance();
    std::vector<std::string> events;
};

void ExpectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}
} // namespace

TEST_F(TransformTweensTest, ScaleMoveAndRotateTheTransform) {
    engine::GameObject& parent = scene->CreateGameObject("Parent");
    parent.GetTransform().SetPosition({10.f, 0.f, 0.f});
    engine::GameObject& child = scene->CreateGameObject("Child", &parent.GetTransform());
    engine::Transform& t = child.GetTransform();

    tween::Scale(t, 3.f, 1.f);
    tween::Move(t, {12.f, 4.f, 0.f}, 1.f); // world position
    tween::LocalRotate(t, engine::math::Euler(0.f, 90.f, 0.f), 1.f);
    Step(0.5f);
    ExpectNear(t.LocalScale(), Vector3(2.f));
    ExpectNear(t.LocalPosition(), {1.f, 2.f, 0.f});
    EXPECT_NEAR(engine::math::Angle(t.LocalRotation(), engine::math::Euler(0.f, 45.f, 0.f)), 0.f, 0.05f);

    // Both write the position in the next update: the move first (landing on local (2, 4, 0)), then
    // the later tween, which starts from there, so its value is the one that stays.
    tween::LocalMove(t, {0.f, 0.f, 0.f}, 1.f);
    Step(0.5f);
    ExpectNear(t.LocalPosition(), {1.f, 2.f, 0.f});
    Step(0.5f);
    ExpectNear(t.LocalPosition(), {0.f, 0.f, 0.f});
}

TEST_F(TransformTweensTest, TweenOfADestroyedObjectEndsWithoutTouchingIt) {
    engine::GameObject& badge = scene->CreateGameObject("Badge");
    Tween t = tween::Scale(badge.GetTransform(), 2.f, 1.f).OnComplete(Note("complete")).OnKill(Note("kill"));
    Step(0.5f);
    ExpectNear(badge.GetTransform().LocalScale(), Vector3(1.5f));

    DestroyNow(badge); // a write to its transform now would be a use after free (the sanitizer sees it)
    Step(0.1f);
    EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TransformTweensTest, LinkedSequenceAndLinkedChildEndWithTheirObjects) {
    engine::GameObject& holder = scene->CreateGameObject("Holder");
    engine::GameObject& piece = scene->CreateGameObject("Piece");
    float value = 0.f;
    const auto valueTo = [&](float end) {
        return tweens.To([&] { return value; }, [&](float v) { value = v; }, end, 1.f);
    };

    // The piece's scale tween is linked by itself; the rest of the sequence goes on without it.
    engine::Sequence s = tweens.NewSequence();
    s.Append(tween::Scale(piece.GetTransform(), 0.f, 1.f)).Join(valueTo(1.f)).AppendCallback(Note("end"));
    Step(0.5f);
    DestroyNow(piece);
    Step(1.f);
    EXPECT_FLOAT_EQ(value, 1.f);
    EXPECT_EQ(events, std::vector<std::string>{"end"});
    EXPECT_FALSE(s.IsActive());

    // A sequence linked to an object ends silently when it goes.
    events.clear();
    engine::Sequence linked = tweens.NewSequence();
    linked.Append(valueTo(5.f)).AppendCallback(Note("never")).SetLink(holder).OnKill(Note("never kill"));
    Step(0.5f);
    EXPECT_FLOAT_EQ(value, 3.f);
    DestroyNow(holder);
    Step(1.f);
    EXPECT_FLOAT_EQ(value, 3.f);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(linked.IsActive());
}

// A wall reset: the pieces' delayed shrinks are completed without their callbacks, by target.
TEST_F(TransformTweensTest, CompleteByTargetWithoutCallbacks) {
    engine::GameObject& piece = scene->CreateGameObject("Piece");
    engine::GameObject& other = scene->CreateGameObject("Other");
    tween::Scale(piece.GetTransform(), 0.f, 2.f).SetDelay(0.8f).OnComplete([&] { piece.SetActive(false); });
    tween::Scale(other.GetTransform(), 0.f, 2.f);
    Step(0.5f);
    EXPECT_EQ(tween::Complete(piece.GetTransform(), false), 1);
    ExpectNear(piece.GetTransform().LocalScale(), Vector3(0.f));
    EXPECT_TRUE(piece.ActiveSelf());
    ExpectNear(other.GetTransform().LocalScale(), Vector3(0.75f));
    EXPECT_EQ(tween::Kill(other.GetTransform()), 1);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}
