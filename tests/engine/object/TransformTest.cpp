#include "engine/object/Scene.h"

#include <gtest/gtest.h>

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
