#include "engine/object/Scene.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {
void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
} // namespace

TEST(Transform, WorldPoseComposesThroughParents) {
    Scene s("S", 0);
    Transform& parent = s.CreateGameObject("p").GetTransform();
    Transform& child = s.CreateGameObject("c", &parent).GetTransform();
    parent.SetLocalPosition({10.f, 0.f, 0.f});
    parent.SetLocalRotation(math::Euler(0.f, 90.f, 0.f));
    parent.SetLocalScale({2.f, 2.f, 2.f});
    child.SetLocalPosition({0.f, 0.f, 1.f});
    ExpectNear(child.Position(), {12.f, 0.f, 0.f});
    ExpectNear(child.Forward(), math::Right());
    ExpectNear(child.LossyScale(), {2.f, 2.f, 2.f});
    ExpectNear(parent.InverseTransformPoint(child.Position()), {0.f, 0.f, 1.f});

    child.SetPosition({10.f, 5.f, 0.f});
    ExpectNear(child.LocalPosition(), {0.f, 2.5f, 0.f});
}

TEST(Transform, ReparentKeepsWorldPoseAndRefusesCycles) {
    Scene s("S", 0);
    Transform& a = s.CreateGameObject("a").GetTransform();
    Transform& b = s.CreateGameObject("b").GetTransform();
    a.SetPosition({1.f, 2.f, 3.f});
    b.SetPosition({5.f, 0.f, 0.f});
    b.SetLocalRotation(math::Euler(0.f, 45.f, 0.f));
    a.SetParent(&b);
    ExpectNear(a.Position(), {1.f, 2.f, 3.f});
    EXPECT_EQ(a.Parent(), &b);

    const uint64_t before = a.Version();
    b.Translate({1.f, 0.f, 0.f});
    EXPECT_GT(a.Version(), before); // followers see an ancestor's move

    b.SetParent(&a); // b would become its own grandparent
    EXPECT_EQ(b.Parent(), nullptr);
}

namespace {

// The world matrix composed from the local values up the chain, without the transform's help.
Matrix4 Composed(const Transform& t) {
    Matrix4 m(1.f);
    for (const Transform* at = &t; at != nullptr; at = at->Parent()) {
        const Matrix4 local = glm::translate(Matrix4(1.f), at->LocalPosition()) *
                              glm::mat4_cast(at->LocalRotation()) *
                              glm::scale(Matrix4(1.f), at->LocalScale());
        m = local * m;
    }
    return m;
}

struct ChainChange {
    const char* name;
    void (*change)(Transform& root, Transform& middle, Transform& leaf, Transform& other);
};

} // namespace

// World poses are kept between reads; every kind of change anywhere up the chain must show in
// the next read of the leaf.
TEST(Transform, AWorldPoseReadBeforeAChangeUpTheChainIsNeverStale) {
    const ChainChange changes[] = {
        {"root moved",
         [](Transform& r, Transform&, Transform&, Transform&) {
             r.Translate({3.f, 0.f, 1.f});
         }},
        {"root turned", [](Transform& r, Transform&, Transform&,
                           Transform&) { r.SetLocalRotation(math::Euler(0.f, 30.f, 0.f)); }},
        {"middle scaled",
         [](Transform&, Transform& m, Transform&, Transform&) {
             m.SetLocalScale({1.f, 2.f, 0.5f});
         }},
        {"leaf moved in world",
         [](Transform&, Transform&, Transform& l, Transform&) {
             l.SetPosition({-4.f, 1.f, 2.f});
         }},
        {"leaf re-parented, local pose kept",
         [](Transform&, Transform&, Transform& l, Transform& o) { l.SetParent(&o, false); }},
        {"new parent turned", [](Transform&, Transform&, Transform&,
                                 Transform& o) { o.SetLocalRotation(math::Euler(90.f, 0.f, 0.f)); }},
        {"leaf back under the middle, world pose kept",
         [](Transform&, Transform& m, Transform& l, Transform&) { l.SetParent(&m, true); }},
        {"middle turned", [](Transform&, Transform& m, Transform&,
                             Transform&) { m.SetLocalRotation(math::Euler(10.f, 0.f, 45.f)); }},
    };
    Scene s("S", 0);
    Transform& root = s.CreateGameObject("root").GetTransform();
    Transform& middle = s.CreateGameObject("middle", &root).GetTransform();
    Transform& leaf = s.CreateGameObject("leaf", &middle).GetTransform();
    Transform& other = s.CreateGameObject("other").GetTransform();
    root.SetLocalPosition({1.f, 0.f, 0.f});
    middle.SetLocalPosition({0.f, 2.f, 0.f});
    leaf.SetLocalPosition({0.f, 0.f, 3.f});
    other.SetLocalPosition({0.f, -5.f, 0.f});
    for (const ChainChange& c : changes) {
        SCOPED_TRACE(c.name);
        (void)leaf.Position(); // read, so that a kept pose exists before the change
        (void)leaf.Rotation();
        (void)leaf.InverseTransformPoint(Vector3(0.f));
        c.change(root, middle, leaf, other);
        const Matrix4 expected = Composed(leaf);
        ExpectNear(leaf.Position(), Vector3(expected[3]));
        ExpectNear(leaf.TransformPoint({1.f, 1.f, 1.f}), Vector3(expected * Vector4(1.f, 1.f, 1.f, 1.f)));
        ExpectNear(leaf.InverseTransformPoint(Vector3(expected[3])), Vector3(0.f));
        ExpectNear(leaf.Rotation() * Vector3(0.f, 0.f, 1.f),
                   glm::normalize(Vector3(expected * Vector4(0.f, 0.f, 1.f, 0.f))));
    }
}

// A rotation is kept of unit length: one given much off it is normalised, one that a product of
// unit rotations leaves a hair off it is kept, and turning an object by a small step every frame
// for a long time never lets its length drift.
TEST(Transform, LocalRotationsStayOfUnitLength) {
    Scene s("S", 0);
    Transform& t = s.CreateGameObject("spinner").GetTransform();
    t.SetLocalRotation(Quaternion(2.f, 0.f, 0.f, 0.f));
    EXPECT_EQ(t.LocalRotation(), Quaternion(1.f, 0.f, 0.f, 0.f));
    t.SetLocalRotation(Quaternion(0.f, 0.f, 0.f, 0.5f));
    EXPECT_EQ(t.LocalRotation(), Quaternion(0.f, 0.f, 0.f, 1.f));

    const Quaternion step = math::AngleAxis(0.37f, glm::normalize(Vector3(1.f, 2.f, 0.5f)));
    t.SetLocalRotation(Quaternion(1.f, 0.f, 0.f, 0.f));
    for (int frame = 0; frame < 200000; ++frame) {
        t.SetLocalRotation(t.LocalRotation() * step);
        ASSERT_NEAR(glm::length(t.LocalRotation()), 1.f, 1e-6f) << "frame " << frame;
    }
}

namespace {
std::vector<const Transform*> g_changed;
void NoteChange(Transform& t) {
    g_changed.push_back(&t);
}
} // namespace

// A watched transform, and every transform above one, reports its own changes; transforms with
// nothing watched at or below them stay silent. Re-parenting carries the watches along.
TEST(Transform, WatchedTransformsAndTheirAncestorsReportChanges) {
    Scene s("S", 0);
    Transform& root = s.CreateGameObject("root").GetTransform();
    Transform& child = s.CreateGameObject("child", &root).GetTransform();
    Transform& leaf = s.CreateGameObject("leaf", &child).GetTransform();
    Transform& other = s.CreateGameObject("other").GetTransform();
    Transform::SetChangeWatcher(&NoteChange);
    g_changed.clear();

    leaf.AddWatch();
    EXPECT_TRUE(leaf.IsWatched());
    EXPECT_FALSE(child.IsWatched());
    EXPECT_TRUE(child.IsWatchedBelow());
    EXPECT_TRUE(root.IsWatchedBelow());
    EXPECT_FALSE(other.IsWatchedBelow());

    root.SetLocalPosition({1.f, 0.f, 0.f});
    child.SetLocalRotation(math::Euler(0.f, 30.f, 0.f));
    leaf.SetLocalScale({2.f, 2.f, 2.f});
    other.SetLocalPosition({5.f, 0.f, 0.f});
    EXPECT_EQ(g_changed, (std::vector<const Transform*>{&root, &child, &leaf}));

    // Moved under `other`: the old chain goes quiet, the new one reports.
    leaf.SetParent(&other);
    EXPECT_FALSE(root.IsWatchedBelow());
    EXPECT_TRUE(other.IsWatchedBelow());
    g_changed.clear();
    root.SetLocalPosition({2.f, 0.f, 0.f});
    other.SetLocalPosition({6.f, 0.f, 0.f});
    EXPECT_EQ(g_changed, (std::vector<const Transform*>{&other}));

    // Two watches need two removals.
    leaf.AddWatch();
    leaf.RemoveWatch();
    EXPECT_TRUE(other.IsWatchedBelow());
    leaf.RemoveWatch();
    leaf.RemoveWatch(); // one too many changes nothing
    EXPECT_FALSE(other.IsWatchedBelow());
    EXPECT_FALSE(leaf.IsWatched());
    g_changed.clear();
    leaf.SetLocalPosition({0.f, 1.f, 0.f});
    EXPECT_TRUE(g_changed.empty());
    Transform::SetChangeWatcher(nullptr);
}
