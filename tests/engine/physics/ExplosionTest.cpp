// Explosion forces: the breakable wall thrown apart as the breaker's punch does it, the force's
// direction, falloff and reach on one body, and the same explosion giving the same result twice.
#include "PhysicsTestSupport.h"

#include "engine/object/SceneManager.h"

using namespace engine;

namespace {

class Explosions : public test::PhysicsFixture {
protected:
    // A wall of 4 rows by 3 columns of kinematic pieces (0.5 x 0.5 x 0.5) standing on the ground at
    // x 10..10.5, as a breakable wall is before its punch.
    std::vector<Rigidbody*> BuildWall() {
        Box("Ground", {10.f, -0.5f, 0.f}, {40.f, 1.f, 10.f}, "Ground");
        GameObject& wall = scene->CreateGameObject("Wall");
        std::vector<Rigidbody*> pieces;
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 3; ++column) {
                const Vector3 at{10.25f, 0.25f + 0.5f * static_cast<float>(row),
                                 -0.5f + 0.5f * static_cast<float>(column)};
                GameObject& piece = Box("Piece", at, {0.5f, 0.5f, 0.5f}, "Destructible", "Untagged", false,
                                        &wall.GetTransform());
                pieces.push_back(&Body(piece, true, false));
            }
        }
        return pieces;
    }

    // What the breakable wall does on a punch that hit at `hitPoint`.
    static void Explode(const std::vector<Rigidbody*>& pieces, const Vector3& hitPoint) {
        for (Rigidbody* rb : pieces) {
            rb->SetIsKinematic(false);
            rb->SetUseGravity(true);
            rb->AddExplosionForce(250.f, hitPoint, 200.f, 1.f, ForceMode::Force);
            rb->AddForce({10.f, 0.f, 0.f}, ForceMode::Impulse);
        }
    }

    void FreshScene() {
        Runtime::Instance().ResetWorld();
        SceneManager::ClearRegistry();
        SceneManager::Register(0, {"Test", {}});
        scene = &SceneManager::LoadSceneNow(0);
    }
};

TEST_F(Explosions, PunchThrowsThePiecesOutwardAndUpward) {
    const std::vector<Rigidbody*> pieces = BuildWall();
    StepFrames(10);
    std::vector<Vector3> start;
    for (Rigidbody* rb : pieces) {
        start.push_back(rb->GetTransform().Position());
        EXPECT_EQ(rb->Velocity(), Vector3(0.f)); // kinematic pieces stand still
    }
    const Vector3 hit{10.f, 1.f, 0.f}; // the punch ray from +(0, 1, 0) meets the wall's face here
    Explode(pieces, hit);

    std::vector<float> highest(start.size(), -1e9f);
    for (int frame = 0; frame < 30; ++frame) { // half a second
        StepFrames(1);
        for (size_t i = 0; i < pieces.size(); ++i) {
            highest[i] = std::max(highest[i], pieces[i]->GetTransform().Position().y);
        }
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        const Vector3 now = pieces[i]->GetTransform().Position();
        const Vector3 moved = now - start[i];
        EXPECT_GT(moved.x, 2.f); // thrown away from the breaker
        const Vector3 away = start[i] - hit;
        EXPECT_GE(moved.z * away.z, 0.f);         // spread sideways away from the punch, never towards it
        EXPECT_GT(highest[i], start[i].y + 0.1f); // lifted: the explosion acts from 1 below the hit
    }
}

TEST_F(Explosions, SameExplosionSameResult) {
    std::vector<std::vector<Vector3>> runs;
    for (int run = 0; run < 2; ++run) {
        FreshScene();
        const std::vector<Rigidbody*> pieces = BuildWall();
        StepFrames(5);
        Explode(pieces, {10.f, 1.f, 0.f});
        StepFrames(45);
        std::vector<Vector3> end;
        for (Rigidbody* rb : pieces) {
            end.push_back(rb->GetTransform().Position());
        }
        runs.push_back(end);
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) {
        EXPECT_EQ(runs[0][i], runs[1][i]) << "piece " << i;
    }
}

struct ExplosionCase {
    const char* name;
    Vector3 centre;
    float radius;
    float upwards;
    Vector3 velocity; // expected right after an impulse of 100 on a ball of mass 2 at the origin
};

TEST_F(Explosions, DirectionFalloffAndReachOnOneBody) {
    // The ball: radius 0.5 at the origin. Its nearest point to an explosion at (-2, 0, 0) is
    // (-0.5, 0, 0), 1.5 away.
    const std::vector<ExplosionCase> cases = {
        {"falloff with distance", {-2.f, 0.f, 0.f}, 10.f, 0.f, {50.f * 0.85f, 0.f, 0.f}},
        {"no radius: full force", {-2.f, 0.f, 0.f}, 0.f, 0.f, {50.f, 0.f, 0.f}},
        {"out of reach", {-2.f, 0.f, 0.f}, 1.f, 0.f, {0.f, 0.f, 0.f}},
        // Direction from (-2, -2, 0) to (-0.5, 0, 0): (0.6, 0.8, 0).
        {"upwards modifier", {-2.f, 0.f, 0.f}, 10.f, 2.f, Vector3(0.6f, 0.8f, 0.f) * (50.f * 0.85f)},
        // Inside the ball: from the explosion to the centre of mass, 0.1 away.
        {"inside the body", {0.1f, 0.f, 0.f}, 10.f, 0.f, {-50.f * 0.99f, 0.f, 0.f}},
    };
    for (const ExplosionCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& ball = scene->CreateGameObject("Ball");
        ball.AddComponent<SphereCollider>().SetRadius(0.5f);
        Rigidbody& rb = Body(ball, false, false, 2.f);
        rb.AddExplosionForce(100.f, c.centre, c.radius, c.upwards, ForceMode::Impulse);
        const Vector3 v = rb.Velocity();
        EXPECT_NEAR(v.x, c.velocity.x, 1e-3f);
        EXPECT_NEAR(v.y, c.velocity.y, 1e-3f);
        EXPECT_NEAR(v.z, c.velocity.z, 1e-3f);
        if (c.upwards > 0.f) {
            // Pushed below its centre of mass from the left: it spins clockwise about z.
            EXPECT_LT(rb.AngularVelocity().z, 0.f);
        } else {
            EXPECT_EQ(rb.AngularVelocity(), Vector3(0.f));
        }
        Destroy(ball);
        StepFrames(1);
    }
}

TEST_F(Explosions, KinematicAndInactiveBodiesAreNotPushed) {
    GameObject& ball = scene->CreateGameObject("Ball");
    ball.AddComponent<SphereCollider>();
    Rigidbody& rb = Body(ball, true, false);
    rb.AddExplosionForce(100.f, {-2.f, 0.f, 0.f}, 0.f, 0.f, ForceMode::Impulse);
    StepFrames(5);
    EXPECT_EQ(ball.GetTransform().Position(), Vector3(0.f));
    rb.SetIsKinematic(false);
    ball.SetActive(false);
    rb.AddExplosionForce(100.f, {-2.f, 0.f, 0.f}, 0.f, 0.f, ForceMode::Impulse);
    ball.SetActive(true);
    EXPECT_EQ(rb.Velocity(), Vector3(0.f));
}

} // namespace
