// Configurable joints: a chain of three links hanging from a kinematic clasp, laid out as the hair
// does (each piece's joint holds its right end to the next piece's left end), following a moved
// clasp, shortened by anchors changed every step, and let go. Every case runs twice: with capsule
// links, which Bullet's world moves, and with bare links (no collider, as hair pieces are), which
// the engine's own joint chains move; both must behave alike.
#include "PhysicsTestSupport.h"

using namespace engine;

namespace {

constexpr float kLength = 0.5f;

enum class Links { Solid, Bare };

class JointChain : public test::PhysicsFixture, public ::testing::WithParamInterface<Links> {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        clasp = &scene->CreateGameObject("Clasp");
        clasp->GetTransform().SetPosition({0.f, 5.f, 0.f});
        Body(*clasp, true, false);
        joints.push_back(&AddJoint(*clasp, {0.f, 0.f, 0.f}));
        for (int i = 0; i < 3; ++i) {
            GameObject& link = scene->CreateGameObject("Link" + std::to_string(i));
            // Laid out horizontally to the right; gravity swings the chain down.
            link.GetTransform().SetPosition({kLength * (0.5f + static_cast<float>(i)), 5.f, 0.f});
            if (GetParam() == Links::Solid) {
                auto& capsule = link.AddComponent<CapsuleCollider>();
                capsule.SetDirection(0);
                capsule.SetHeight(kLength);
                capsule.SetRadius(0.05f);
            }
            Rigidbody& rb = Body(link, false, true, 0.1f);
            rb.SetDrag(2.f); // settles a swing within a few seconds
            rb.SetAngularDrag(2.f);
            links.push_back(&link);
            joints.push_back(&AddJoint(link, {kLength / 2.f, 0.f, 0.f}));
        }
        // Each joint holds its piece to the next one's left end; the last one has no next.
        for (size_t i = 0; i < links.size(); ++i) {
            joints[i]->SetConnectedBody(links[i]->GetComponent<Rigidbody>());
            joints[i]->SetConnectedAnchor({-kLength / 2.f, 0.f, 0.f});
        }
    }

    static ConfigurableJoint& AddJoint(GameObject& o, const Vector3& anchor) {
        auto& j = o.AddComponent<ConfigurableJoint>();
        j.SetXMotion(ConfigurableJointMotion::Locked);
        j.SetYMotion(ConfigurableJointMotion::Locked);
        j.SetZMotion(ConfigurableJointMotion::Locked);
        j.SetAnchor(anchor);
        return j;
    }

    // Largest gap between the two points a connected joint holds together.
    float WorstGap() const {
        float worst = 0.f;
        for (size_t i = 0; i < links.size(); ++i) {
            const ConfigurableJoint& j = *joints[i];
            if (!j.IsConnected()) {
                continue;
            }
            const Vector3 a = j.GetTransform().TransformPoint(j.Anchor());
            const Vector3 b = links[i]->GetTransform().TransformPoint(j.ConnectedAnchor());
            worst = std::max(worst, glm::length(a - b));
        }
        return worst;
    }

    Vector3 Tip() const { return links.back()->GetTransform().TransformPoint({kLength / 2.f, 0.f, 0.f}); }

    GameObject* clasp = nullptr;
    std::vector<GameObject*> links;
    std::vector<ConfigurableJoint*> joints;
};

TEST_P(JointChain, HangsUnderGravity) {
    StepFrames(2); // the first physics step comes in the second frame
    EXPECT_EQ(PhysicsWorld::Instance().ConnectedJointCount(), 3);
    EXPECT_TRUE(joints[0]->IsConnected());
    EXPECT_FALSE(joints[3]->IsConnected()); // no next piece: it holds nothing
    StepFrames(300);                        // 5 s
    EXPECT_LT(WorstGap(), 0.02f);
    // Straight down from the clasp, each link below the one before.
    const Vector3 tip = Tip();
    EXPECT_NEAR(tip.x, 0.f, 0.1f);
    EXPECT_NEAR(tip.y, 5.f - 3.f * kLength, 0.05f);
    for (size_t i = 1; i < links.size(); ++i) {
        EXPECT_LT(links[i]->GetTransform().Position().y, links[i - 1]->GetTransform().Position().y);
    }
    EXPECT_EQ(clasp->GetTransform().Position(), Vector3(0.f, 5.f, 0.f)); // the kinematic clasp stays
}

TEST_P(JointChain, FollowsAMovedClasp) {
    StepFrames(300);
    // The racer carries the clasp 2 m to the right over a second.
    for (int frame = 0; frame < 60; ++frame) {
        clasp->GetTransform().Translate({2.f / 60.f, 0.f, 0.f});
        StepFrames(1);
        EXPECT_LT(WorstGap(), 0.05f);
    }
    StepFrames(300);
    EXPECT_LT(WorstGap(), 0.02f);
    EXPECT_NEAR(Tip().x, 2.f, 0.1f);
    EXPECT_NEAR(Tip().y, 5.f - 3.f * kLength, 0.05f);
}

TEST_P(JointChain, AnchorsChangedEveryStepShortenTheChain) {
    StepFrames(300);
    // Collapse the first link onto the clasp over half a second, as a shrinking hair does: its
    // joint's connected anchor goes to zero.
    for (int frame = 1; frame <= 30; ++frame) {
        const float t = static_cast<float>(frame) / 30.f;
        joints[0]->SetConnectedAnchor({-kLength / 2.f * (1.f - t), 0.f, 0.f});
        StepFrames(1);
    }
    StepFrames(240);
    EXPECT_LT(WorstGap(), 0.02f);
    EXPECT_LT(glm::length(links[0]->GetTransform().Position() - clasp->GetTransform().Position()), 0.02f);
    EXPECT_NEAR(Tip().y, 5.f - 2.5f * kLength, 0.05f);
}

// Angular motions may change while connected (a free joint is solved as a ball joint, a locked or
// limited one as a six-axis one): the rest rotation stays the one taken when the joint connected.
TEST_P(JointChain, AngularMotionsChangedWhileConnectedKeepTheRest) {
    struct Case {
        const char* name;
        ConfigurableJointMotion first;  // from the start, 2 s
        ConfigurableJointMotion second; // then, 5 s
        bool horizontal;                // the chain ends laid out as it was connected
    };
    const Case cases[] = {
        {"free throughout", ConfigurableJointMotion::Free, ConfigurableJointMotion::Free, false},
        {"locked throughout", ConfigurableJointMotion::Locked, ConfigurableJointMotion::Locked, true},
        {"locked after a swing: back to the rest", ConfigurableJointMotion::Free,
         ConfigurableJointMotion::Locked, true},
        {"freed after holding", ConfigurableJointMotion::Locked, ConfigurableJointMotion::Free, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        links.clear();
        joints.clear();
        SetUp();
        auto setAngular = [this](ConfigurableJointMotion m) {
            for (ConfigurableJoint* j : joints) {
                j->SetAngularXMotion(m);
                j->SetAngularYMotion(m);
                j->SetAngularZMotion(m);
            }
        };
        setAngular(c.first);
        StepFrames(120);
        EXPECT_EQ(PhysicsWorld::Instance().ConnectedJointCount(), 3);
        setAngular(c.second);
        StepFrames(300);
        EXPECT_EQ(PhysicsWorld::Instance().ConnectedJointCount(), 3);
        if (c.horizontal) {
            // Held out sideways against gravity, sagging a little; a rest taken anew at the switch
            // would have held the chain hanging (its tip 1.5 m down).
            EXPECT_LT(WorstGap(), 0.1f);
            EXPECT_GT(Tip().y, 5.f - 1.5f * kLength);
            EXPECT_GT(Tip().x, 2.f * kLength);
        } else {
            EXPECT_LT(WorstGap(), 0.02f);
            EXPECT_NEAR(Tip().y, 5.f - 3.f * kLength, 0.05f);
        }
    }
}

TEST_P(JointChain, DisconnectedChainFalls) {
    StepFrames(120);
    joints[0]->SetConnectedBody(nullptr);
    StepFrames(60);
    EXPECT_FALSE(joints[0]->IsConnected());
    EXPECT_EQ(PhysicsWorld::Instance().ConnectedJointCount(), 2);
    EXPECT_LT(links[0]->GetTransform().Position().y, 5.f - 2.f);
    EXPECT_LT(WorstGap(), 0.05f); // the rest still hangs together
}

TEST_P(JointChain, DestroyingALinkLetsGoOfIt) {
    StepFrames(60);
    Destroy(*links[1]);
    StepFrames(1);
    EXPECT_EQ(joints[1]->ConnectedBody(), nullptr);
    EXPECT_FALSE(joints[1]->IsConnected());
    EXPECT_EQ(PhysicsWorld::Instance().ConnectedJointCount(), 1);
    StepFrames(60);
    EXPECT_LT(links[2]->GetTransform().Position().y, 5.f - 2.f); // fell away
}

TEST_P(JointChain, JoiningAPieceToItselfIsRefused) {
    ScopedLogCapture log;
    joints[1]->SetConnectedBody(links[0]->GetComponent<Rigidbody>());
    EXPECT_EQ(joints[1]->ConnectedBody(), links[1]->GetComponent<Rigidbody>());
    EXPECT_EQ(log->Count(LogLevel::Error, "cannot connect to its own body"), 1);
}

TEST_P(JointChain, JointWithoutABodyIsReported) {
    GameObject& loose = scene->CreateGameObject("Loose");
    auto& joint = loose.AddComponent<ConfigurableJoint>();
    joint.SetConnectedBody(links[0]->GetComponent<Rigidbody>());
    ScopedLogCapture log;
    StepFrames(10);
    EXPECT_FALSE(joint.IsConnected());
    EXPECT_EQ(log->Count(LogLevel::Error, "joint on /Loose has no Rigidbody"), 1);
}

INSTANTIATE_TEST_SUITE_P(Links, JointChain, ::testing::Values(Links::Solid, Links::Bare),
                         [](const ::testing::TestParamInfo<Links>& param) {
                             return param.param == Links::Solid ? "Solid" : "Bare";
                         });

} // namespace
