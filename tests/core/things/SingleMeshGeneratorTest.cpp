// The single mesh generator: its limits (predicted counts, the growing buffers, the finalised
// size), the prediction that refuses one triangle too many, what finalising builds or refuses, and
// the geometry of boxes and ribbons (faces outward, joined corners, texture repeats).
#include "EngineFixture.h"

#include "core/things/SingleMeshGenerator.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/object/SceneManager.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using engine::Color;
using engine::Vector2;
using engine::Vector3;

// Drives a fresh generator in each test through its cycle: an optional prediction, then triangles,
// quads or a line, then FinalizeMesh, after which the built mesh is read back and compared.
// Without a prediction the corners collect in growing buffers; with one they go into arrays sized
// beforehand. Every triangle brings three vertices of its own, so the expected vertex and index
// counts are three times the triangle count. Refusals are checked through the captured log and
// through the state that must stay as it was.
class SingleMeshGeneratorTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        parent = &scene->CreateGameObject("Parent").GetTransform();
    }
    // Lays n separate triangles along x, flat on y = 0. Their corner order gives cross(b - a, c -
    // a) = (0, 1, 0), the same as the normal passed in, so they face up.
    void AddTriangles(int n) {
        for (int i = 0; i < n; ++i) {
            const float x = static_cast<float>(i);
            gen.addTriangle({x, 0.f, 0.f}, {x, 0.f, 1.f}, {x + 1.f, 0.f, 0.f}, {0.f, 1.f, 0.f},
                            Color::White(), {1.f, 0.f, 0.f}, {0.f, 0.f}, {0.f, 1.f}, {1.f, 0.f});
        }
    }
    // Sets only position and uv. Normal, tangent and colour keep the defaults of VertexInfo, which
    // the last test prints as zero, zero and white.
    static VertexInfo At(float x, float y, float z, Vector2 uv = {0.f, 0.f}) {
        VertexInfo v;
        v.position = {x, y, z};
        v.uv = uv;
        return v;
    }

    engine::Transform* parent = nullptr;
    SingleMeshGenerator gen{"Generated", engine::Material::Create("Ribbon", {1.f, 1.f, 1.f, 1.f}), 3};
};

TEST_F(SingleMeshGeneratorTest, PredictionsAboveTheLimitAreRefusedAndTheModeKept) {
    engine::ScopedLogCapture log;
    gen.SetupWithPredictedTriangles(65001);
    EXPECT_EQ(log->Count(engine::LogLevel::Error,
                         "[SingleMeshGenerator] SetupWithPredictedTrianglesnbTrianglesPredicted_: "
                         "65001 me: [SingleMeshGenerator] Generated mat: Ribbon ordering: 3"),
              1);
    // The refused count came first, so there is no earlier prediction to keep and the generator
    // stays with its growing buffers.
    EXPECT_FALSE(gen.UsesPredictedTriangles());

    gen.SetupWithPredictedTriangles(10);
    gen.SetupWithPredictedTriangles(70000);
    EXPECT_TRUE(gen.UsesPredictedTriangles());
    EXPECT_EQ(gen.NbPredictedTriangles(), 10) << "a refused count leaves the previous prediction";

    // The limit counts triangles, not vertices: 65000 is the highest count accepted here, and it
    // reserves 3 x 65000 = 195000 entries in both arrays.
    gen.SetupWithPredictedTriangles(65000);
    EXPECT_EQ(gen.NbPredictedTriangles(), 65000);
    EXPECT_EQ(gen.VerticesFixed().size(), 195000u);
    EXPECT_EQ(gen.TrianglesFixed().size(), 195000u);
}

TEST_F(SingleMeshGeneratorTest, OneTriangleMoreThanPredictedIsRefused) {
    gen.SetupWithPredictedTriangles(2);
    AddTriangles(2);
    // The counter moves by corners: two triangles put it at 6, and that is also the number in the
    // refusal message below.
    EXPECT_EQ(gen.IdxTriangleCurrent(), 6);
    // Remembers where the array lives, so that a reallocation by the refused triangle would show
    // as a changed address.
    const Vector3* before = gen.VerticesFixed().data();
    engine::ScopedLogCapture log;
    AddTriangles(1);
    EXPECT_EQ(log->Count(engine::LogLevel::Error,
                         "[SingleMeshGen] WRONG PREDICTION Predicted 2 and idxTri: 6 me: "),
              1);
    EXPECT_EQ(gen.IdxTriangleCurrent(), 6);
    EXPECT_EQ(gen.VerticesFixed().data(), before) << "the fixed arrays never move";
    EXPECT_EQ(gen.TrianglesFixed(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(SingleMeshGeneratorTest, TheGrowingBuffersStopPastTheirLimit) {
    // The limit is tested before a triangle goes in, not after: 21666 triangles make 64998
    // vertices, so the 21667th is still accepted and takes the count to 65001. Only the next one
    // is refused.
    AddTriangles(21667); // 65001 vertices: past the limit only now
    EXPECT_EQ(gen.NbGrowingVertices(), 65001);
    engine::ScopedLogCapture log;
    AddTriangles(1);
    EXPECT_EQ(log->Count("[SingleMeshGen] addTriangle but newVertices.Count exceeding max number allowed!"),
              1);
    EXPECT_EQ(gen.NbGrowingVertices(), 65001);
    gen.FinalizeMesh(parent, false);
    ASSERT_NE(gen.Mesh(), nullptr) << "65001 vertices are below the finalised limit";
    EXPECT_EQ(gen.Mesh()->VertexCount(), 65001);
}

TEST_F(SingleMeshGeneratorTest, FinalisingNothingBuildsNothing) {
    gen.FinalizeMesh(parent, false);
    EXPECT_EQ(gen.ObjMesh(), nullptr);
    // The same has to hold in the predicted mode, where the arrays exist but have no entries.
    gen.SetupWithPredictedTriangles(0);
    gen.FinalizeMesh(parent, false);
    EXPECT_EQ(gen.ObjMesh(), nullptr);
}

TEST_F(SingleMeshGeneratorTest, FinalisingBuildsOneObjectWithTheMeshUnderItsParent) {
    gen.IsUsingVertexColor = true;
    gen.Layer = 5;
    // This overload takes a colour per corner, so a mix-up of corners would show in the colours
    // read back below.
    gen.addTriangle({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {1.f, 0.f, 0.f, 1.f},
                    {0.f, 1.f, 0.f, 1.f}, {0.f, 0.f, 1.f, 0.5f}, {1.f, 0.f, 0.f}, {0.f, 0.f}, {0.f, 1.f},
                    {1.f, 0.f});
    // The second argument ends up as the renderer's static flag, checked below.
    gen.FinalizeMesh(parent, true);
    engine::GameObject* o = gen.ObjMesh();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Name(), "Generated");
    EXPECT_EQ(o->GetTransform().Parent(), parent);
    EXPECT_EQ(o->Layer(), 5);
    engine::MeshRenderer* renderer = gen.MeshRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->SortingOrder(), 3);
    EXPECT_TRUE(renderer->IsStatic());
    EXPECT_EQ(renderer->SharedMaterial()->Name(), "Ribbon");
    const engine::Mesh& mesh = *gen.Mesh();
    ASSERT_EQ(mesh.VertexCount(), 3);
    EXPECT_EQ(mesh.Colors()[1], (Color{0.f, 1.f, 0.f, 1.f}));
    // Half is not a multiple of 1/255, so it comes back as a neighbouring step. The 0 and 1 of the
    // corner before survive exactly and can be compared with ==.
    EXPECT_NEAR(mesh.Colors()[2].a, 0.5f, 1.f / 255.f) << "colours pass through 8 bits";
    EXPECT_EQ(mesh.Tangents()[0], engine::Vector4(1.f, 0.f, 0.f, 0.f));
    EXPECT_EQ(mesh.UVs()[1], Vector2(0.f, 1.f));
    // Finalising empties the buffers, so the next batch starts from zero instead of adding to this
    // one.
    EXPECT_EQ(gen.NbGrowingVertices(), 0);
    EXPECT_EQ(gen.IdxTriangleCurrent(), 0);
    EXPECT_FLOAT_EQ(mesh.GetBounds().Max().x, 1.f);
}

TEST_F(SingleMeshGeneratorTest, RefinalisingWithAnotherSizeIsRefusedUntilCleared) {
    AddTriangles(2);
    gen.FinalizeMesh(parent, false);
    ASSERT_NE(gen.Mesh(), nullptr);
    const auto first = gen.Mesh();

    AddTriangles(2); // the same size refreshes in place
    gen.FinalizeMesh(parent, false);
    EXPECT_EQ(gen.Mesh(), first);

    // Three triangles are 9 vertices against the 6 of the built mesh, and a different count is not
    // refreshed in place.
    AddTriangles(3);
    engine::ScopedLogCapture log;
    gen.FinalizeMesh(parent, false);
    EXPECT_EQ(log->Count(engine::LogLevel::Error,
                         "[SingleMeshGenerator] mesh PROBLEM #Vertices: 9 mesh.vertices.Length: 6"),
              1);
    EXPECT_EQ(gen.Mesh()->VertexCount(), 6) << "the old mesh stays";

    gen.Clear();
    StepFrames(1); // the old object goes at the end of the frame
    // The result must be 9 vertices, not 18: the three triangles refused above may not be carried
    // over into the new mesh.
    AddTriangles(3);
    gen.FinalizeMesh(parent, false);
    ASSERT_NE(gen.Mesh(), nullptr);
    EXPECT_EQ(gen.Mesh()->VertexCount(), 9);
    // Counts live objects only, which shows that the refresh and the rebuild left a single object
    // of that name in the scene.
    int named = 0;
    for (const auto& object : scene->Objects()) {
        named += (!object->IsDestroyed() && object->Name() == "Generated") ? 1 : 0;
    }
    EXPECT_EQ(named, 1);
}

TEST_F(SingleMeshGeneratorTest, AnOverriddenQuadShiftsOnlyItsFirstAndLastTextureCoordinates) {
    // The override is added to the uv of the first and last corner: (0, 0) becomes (0.5, 0.25) and
    // (1, 0) becomes (1.5, 0.25). The first corner belongs to both triangles and so appears twice
    // in the list below.
    gen.addQuadWithOverride(At(0, 0, 0, {0, 0}), At(0, 0, 1, {0, 1}), At(1, 0, 1, {1, 1}),
                            At(1, 0, 0, {1, 0}), {0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}, {0.5f, 0.25f});
    gen.FinalizeMesh(parent, false);
    const auto& uv = gen.Mesh()->UVs();
    // Triangles (v1, v2, v3) and (v1, v3, v4).
    const std::vector<Vector2> expected = {{0.5f, 0.25f}, {0.f, 1.f}, {1.f, 1.f},
                                           {0.5f, 0.25f}, {1.f, 1.f}, {1.5f, 0.25f}};
    EXPECT_EQ(uv, expected);
    for (const Vector3& n : gen.Mesh()->Normals()) {
        EXPECT_EQ(n, Vector3(0.f, 1.f, 0.f));
    }
}

TEST_F(SingleMeshGeneratorTest, EveryFaceOfABoxFacesOutwardAlongItsNormal) {
    gen.SetupWithPredictedTriangles(12);
    // The four corners are the top face at y = 0. The depth of 0.5 goes downward, so the box spans
    // y from -0.5 to 0 and its centre is (0, -0.25, 0).
    gen.addQuadWithDepth(At(-1, 0, -1, {0, 0}), At(-1, 0, 1, {0, 1}), At(1, 0, 1, {1, 1}),
                         At(1, 0, -1, {1, 0}), 0.5f, {2.f, 7.f});
    EXPECT_EQ(gen.IdxTriangleCurrent(), 36) << "six faces of two triangles";
    gen.FinalizeMesh(parent, false);
    const engine::Mesh& mesh = *gen.Mesh();
    const auto& p = mesh.Vertices();
    const auto& n = mesh.Normals();
    std::vector<Vector3> faces;
    for (size_t t = 0; t < 36; t += 3) {
        // Front faces wind clockwise seen from outside: cross(b - a, c - a) points out.
        const Vector3 geometric = glm::normalize(glm::cross(p[t + 1] - p[t], p[t + 2] - p[t]));
        EXPECT_NEAR(glm::dot(geometric, n[t]), 1.f, 1e-5f) << "triangle " << t / 3;
        // The vector from the box's centre to the triangle's centre. The winding check alone would
        // pass a face that sits on the wrong side; this one fails it. For the top face the vector
        // has y = 0 + 0.25, which is positive along (0, 1, 0).
        const Vector3 centre = (p[t] + p[t + 1] + p[t + 2]) / 3.f - Vector3(0.f, -0.25f, 0.f);
        EXPECT_GT(glm::dot(centre, n[t]), 0.f) << "triangle " << t / 3 << " lies on the side it faces";
        // A face is six vertices, so t = 0, 6, 12 and so on are the first triangles of the faces
        // and give one normal each.
        if (t % 6 == 0) {
            faces.push_back(n[t]);
        }
    }
    const std::vector<Vector3> order = {{0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}};
    EXPECT_EQ(faces, order);
    // The back face's first and last corners move by depth / uvDist.x to the left.
    const Vector2 backFirst = mesh.UVs()[6];
    EXPECT_NEAR(backFirst.x, 0.f - 0.25f, 1e-6f);
}

TEST_F(SingleMeshGeneratorTest, ARibbonRepeatsItsTextureEvenlyPerSegment) {
    std::vector<LineElement> line = {
        {{0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 0.5f, Color::White()},
        {{0.f, 0.f, 1.f}, {0.f, 0.f, 2.f}, 0.5f, Color::White()},
        {{0.f, 0.f, 2.f}, {0.f, 0.f, 4.f}, 0.5f, Color::White()},
    };
    gen.SetupWithPredictedTriangles(6);
    // DrawLine also writes into the elements of line: the direction and corner points checked
    // below are its results, not inputs.
    gen.DrawLine(line, 1.f);
    gen.FinalizeMesh(parent, false);
    const engine::Mesh& mesh = *gen.Mesh();
    // Four repeats over three segments: v goes 0, 4/3, 8/3, 4 at the segments' ends.
    const float ends[] = {0.f, 4.f / 3.f, 8.f / 3.f, 4.f};
    // Each segment owns six vertices; number 0 lies at its start and number 2 at its end. The last
    // segment is twice as long as the others but still gets 4/3 of a repeat.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(mesh.UVs()[static_cast<size_t>(i) * 6 + 0].y, ends[i], 1e-5f);
        EXPECT_NEAR(mesh.UVs()[static_cast<size_t>(i) * 6 + 2].y, ends[i + 1], 1e-5f);
    }
    // Neighbours must share their corner points exactly, or gaps would open between the segments.
    for (size_t i = 1; i < line.size(); ++i) {
        EXPECT_EQ(line[i].p1Left, line[i - 1].p2Left) << "joined";
        EXPECT_EQ(line[i].p1Right, line[i - 1].p2Right);
    }
    EXPECT_EQ(line[0].dir, Vector3(0.f, 0.f, 1.f));
    EXPECT_NEAR(glm::distance(line[2].p2Left, line[2].p2Right), 0.5f, 1e-6f);
    const auto& p = mesh.Vertices();
    for (size_t t = 0; t < p.size(); t += 3) {
        EXPECT_GT(glm::cross(p[t + 1] - p[t], p[t + 2] - p[t]).y, 0.f) << "the ribbon faces up";
    }
}

TEST_F(SingleMeshGeneratorTest, AShortRibbonRepeatsOnceAndASegmentOfNoLengthStaysFinite) {
    // The line is 0.3 long against a repeat distance of 1, and its second segment starts and ends
    // at the same point.
    std::vector<LineElement> line = {
        {{0.f, 0.f, 0.f}, {0.3f, 0.f, 0.f}, 0.2f, Color::White()},
        {{0.3f, 0.f, 0.f}, {0.3f, 0.f, 0.f}, 0.2f, Color::White()},
    };
    gen.DrawLine(line, 1.f);
    gen.FinalizeMesh(parent, false);
    const engine::Mesh& mesh = *gen.Mesh();
    EXPECT_NEAR(mesh.UVs().back().y, 1.f, 1e-6f) << "at least one repeat";
    // A segment of no length has no direction of its own and takes over the one before it;
    // normalising its zero vector would give NaN corners.
    EXPECT_EQ(line[1].dir, line[0].dir);
    for (const Vector3& v : mesh.Vertices()) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    }
}

TEST_F(SingleMeshGeneratorTest, ClearingAndTextsOfTheGenerator) {
    AddTriangles(1);
    gen.FinalizeMesh(parent, false);
    gen.ToggleVisibility(false);
    EXPECT_FALSE(gen.ObjMesh()->ActiveSelf());
    gen.SwitchToMaterial(engine::Material::Create("Other", Color::White()));
    EXPECT_EQ(gen.MeshRenderer()->SharedMaterial()->Name(), "Other");
    gen.Clear();
    // The accessors are null at once, although the object itself leaves the scene only at the end
    // of the frame.
    EXPECT_EQ(gen.ObjMesh(), nullptr);
    EXPECT_EQ(gen.Mesh(), nullptr);

    SingleMeshGenerator bare("Bare", nullptr, 0);
    EXPECT_EQ(bare.ToString(), "[SingleMeshGenerator] Bare mat: noMat ordering: 0");
    EXPECT_EQ(At(1, 2, 3.5f, {0.5f, 1}).ToString(),
              "[vert] at: (1, 2, 3.5) n: (0, 0, 0) t: (0, 0, 0) c: RGBA(1, 1, 1, 1) uv: (0.5, 1)");
}

} // namespace
