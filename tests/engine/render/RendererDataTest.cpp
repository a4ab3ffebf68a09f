// The renderer as data, on the null backend: materials, primitive meshes, static batching and
// culling, as the draw-call count of a frame shows them.
#include "RenderFixture.h"

#include "engine/base/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

using namespace engine;

namespace {

// --- materials ---

TEST(MaterialTest, NamedPropertiesAndCopies) {
    auto mat = Material::Create("Paint", Color{1.f, 0.f, 0.f, 1.f});
    EXPECT_EQ(mat->GetColor(), (Color{1.f, 0.f, 0.f, 1.f}));
    EXPECT_TRUE(mat->HasColor("_Color"));
    // GetColor gives Color::Clear() for a name that was not set, so a missing colour and a clear
    // one look alike; HasColor tells them apart.
    EXPECT_FALSE(mat->HasColor("_TintColor"));
    EXPECT_EQ(mat->GetColor("_TintColor"), Color::Clear());
    mat->SetColor("_TintColor", Color::Grey());
    EXPECT_EQ(mat->GetColor("_TintColor"), Color::Grey());

    auto tex = std::make_shared<Texture>("blob", 4, 4);
    mat->SetTexture("_ShadowTex", tex);
    EXPECT_EQ(mat->GetTexture("_ShadowTex"), tex);
    EXPECT_EQ(mat->GetTexture("_MainTex"), nullptr);
    // The second argument is what an unset float reads as, and reading it stores nothing. 0.25 is
    // exact in binary, so plain equality holds.
    EXPECT_EQ(mat->GetFloat("_Glow", 0.25f), 0.25f);
    mat->SetFloat("_Glow", 2.f);
    EXPECT_EQ(mat->GetFloat("_Glow"), 2.f);
    EXPECT_TRUE(mat->HasProperty("_Glow"));

    auto copy = mat->Clone();
    EXPECT_EQ(copy->Name(), "Paint (Instance)");
    copy->SetColor(Color::White());
    EXPECT_EQ(mat->GetColor(), (Color{1.f, 0.f, 0.f, 1.f})) << "a copy changes alone";
    EXPECT_EQ(copy->GetTexture("_ShadowTex"), tex) << "textures are shared, not copied";
}

class RendererTest : public test::RenderFixture {};

TEST_F(RendererTest, OwnMaterialIsMadeOnceAndLeavesTheSharedOneAlone) {
    auto shared = Material::Create("Shared", Color::White());
    GameObject& a = CreatePrimitive(*scene, PrimitiveType::Cube, "A", shared);
    GameObject& b = CreatePrimitive(*scene, PrimitiveType::Cube, "B", shared);
    auto& ra = *a.GetComponent<MeshRenderer>();
    // The first GetMaterial() call gives this renderer a copy of its own, and from then on its
    // SharedMaterial() returns that copy too. B did not ask for one, so it still points at
    // `shared`.
    Material& own = ra.GetMaterial();
    own.SetColor(Color::Black());
    EXPECT_EQ(&ra.GetMaterial(), &own) << "the copy is made once";
    EXPECT_EQ(shared->GetColor(), Color::White());
    EXPECT_EQ(b.GetComponent<MeshRenderer>()->SharedMaterial(), shared);
    EXPECT_NE(ra.SharedMaterial(), shared);
    // This drops the renderer's own copy, so the reference `own` must not be used below this line.
    ra.SetSharedMaterial(shared);
    // (Not compared by address: the old copy is gone, and the new one may take its place.)
    EXPECT_EQ(ra.GetMaterial().GetColor(), Color::White()) << "a new shared material means a new copy";
    EXPECT_NE(ra.SharedMaterial(), shared);
    EXPECT_EQ(shared->GetColor(), Color::White());
}

// --- primitives ---

struct PrimitiveCase {
    const char* name;
    std::shared_ptr<Mesh> mesh;
    // Full extent along x, y and z, not half of it: a sphere of radius 0.5 has {1, 1, 1}.
    Vector3 size;
    int triangles; // -1: not checked
};

TEST(PrimitivesTest, BoundsFacesAndWinding) {
    // How the counts add up: the sphere has 12 segments over 8 rings, so 6 middle rings of 12
    // quads make 144 triangles and the two poles 12 each, 168 in all. The cylinder has 24 on its
    // side and 12 on each cap. The cone has 8 on its side and 8 in its base. The plane has 3 x 3
    // cells of two. The wedge has two triangular ends and three quads.
    const std::vector<PrimitiveCase> cases = {
        {"box", primitives::Box({2.f, 1.f, 3.f}), {2.f, 1.f, 3.f}, 12},
        {"sphere", primitives::Sphere(0.5f, 12, 8), {1.f, 1.f, 1.f}, 12 * 6 * 2 + 24},
        {"cylinder", primitives::Cylinder(0.5f, 2.f, 12), {1.f, 2.f, 1.f}, 12 * 4},
        {"capsule", primitives::Capsule(0.5f, 2.f, 12, 3), {1.f, 2.f, 1.f}, -1},
        {"cone", primitives::Cone(1.f, 2.f, 8), {2.f, 2.f, 2.f}, 16},
        {"plane", primitives::Plane(10.f, 4.f, 3), {10.f, 0.f, 4.f}, 18},
        {"wedge", primitives::Wedge({1.f, 2.f, 4.f}), {1.f, 2.f, 4.f}, 8},
        {"quad", primitives::Quad(), {1.f, 1.f, 0.f}, 2},
    };
    for (const PrimitiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // This has to come before the bounds are read, since that reading makes the mesh.
        EXPECT_FALSE(c.mesh->IsBuilt()) << "a shape is made when it is first read";
        const Mesh& m = *c.mesh;
        const Bounds& b = m.GetBounds();
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(b.Size()[axis], c.size[axis], 1e-4f) << "axis " << axis;
        }
        if (c.triangles >= 0) {
            EXPECT_EQ(m.TriangleCount(), c.triangles);
        }
        // Fatal, because the loop below uses vertex indices to read the normals; with fewer
        // normals than vertices it would read past their end.
        ASSERT_EQ(m.Vertices().size(), m.Normals().size());
        // Flat faces; front faces wind clockwise from outside, so the face normal from the winding
        // points out: no vertex of a convex shape lies in front of any face.
        for (int t = 0; t < m.TriangleCount(); ++t) {
            const auto i = static_cast<size_t>(3 * t);
            const Vector3 a = m.Vertices()[m.Triangles()[i]];
            const Vector3 bb = m.Vertices()[m.Triangles()[i + 1]];
            const Vector3 cc = m.Vertices()[m.Triangles()[i + 2]];
            // A triangle without area gives a zero cross product, which normalizes to NaN. NaN
            // fails the comparison below, so degenerate triangles are caught as well.
            const Vector3 n = glm::normalize(glm::cross(bb - a, cc - a));
            EXPECT_GT(glm::dot(n, m.Normals()[m.Triangles()[i]]), 0.999f) << "triangle " << t;
            // The triangle's own corners score about 0, so an outward face of a convex shape stays
            // there. A face of the 2 wide box turned inwards along x would find the opposite side
            // 2 ahead. All vertices of the plane and the quad lie in one plane, so they score 0
            // whichever way they wind; that is why their direction is checked apart, after the
            // loop.
            float ahead = 0.f;
            for (const Vector3& v : m.Vertices()) {
                ahead = std::max(ahead, glm::dot(n, v - a));
            }
            EXPECT_LT(ahead, 1e-4f) << "triangle " << t << " faces inwards";
        }
    }
    // Planes and quads face where they say.
    EXPECT_GT(primitives::Plane()->Normals()[0].y, 0.99f);
    EXPECT_LT(primitives::Quad()->Normals()[0].z, -0.99f);
}

TEST(MeshTest, RefusesBadIndicesAndSharedNormalsAverage) {
    Mesh m;
    m.SetVertices({{0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}});
    // With three vertices the valid indices are 0 to 2, so 3 is refused. The next call fails
    // because two indices are no whole triangle, and the one after it because there must be one
    // colour for each vertex.
    EXPECT_THROW(m.SetTriangles({0, 1, 3}), std::out_of_range);
    EXPECT_THROW(m.SetTriangles({0, 1}), std::out_of_range);
    EXPECT_THROW(m.SetColors({Color::White()}), std::invalid_argument);
    const uint64_t before = m.Version();
    m.SetTriangles({0, 1, 2});
    EXPECT_GT(m.Version(), before);
    m.RecalculateNormals();
    // With the clockwise winding, (0, 1, 0) x (1, 0, 0) = (0, 0, -1), so the triangle faces
    // towards -z.
    EXPECT_NEAR(m.Normals()[0].z, -1.f, 1e-6f);
    // The one SetColors call above threw, so this reads the colour a vertex has when none was set.
    EXPECT_EQ(m.Colors()[2], Color::White());
}

// A small mesh with every array set, and a sub-mesh split; `calls` counts the runs.
Mesh::Build CountedTriangles(int& calls) {
    // The counter is held by reference and a deferred mesh may run this code much later, so the
    // counter must outlive each mesh made with it.
    return [&calls](Mesh& m) {
        ++calls;
        // Vertices go first because the colours and the triangles are checked against their count.
        // The fourth one, at z = 2, lies outside the plane of the others: it gives the bounds a
        // depth, and the two triangles, which share vertices 1 and 2, different face normals to
        // average there.
        m.SetVertices({{0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}, {1.f, 1.f, 2.f}});
        m.SetColors(std::vector<Color>(4, Color{1.f, 0.f, 0.f, 1.f}));
        m.SetUVs({{0.f, 0.f}, {0.f, 1.f}, {1.f, 0.f}, {1.f, 1.f}});
        m.SetTriangles({0, 1, 2, 1, 3, 2});
        m.SetSubMeshes({{0, 3}, {3, 3}});
        m.RecalculateNormals();
    };
}

// Compares everything but name, id and version. Reading the arrays makes a deferred mesh, so
// callers check IsBuilt() and their counters before calling this. The ASSERT leaves this helper
// alone, not the calling test, and then the sub-meshes and bounds go uncompared.
void ExpectSameGeometry(const Mesh& a, const Mesh& b) {
    EXPECT_EQ(a.Vertices(), b.Vertices());
    EXPECT_EQ(a.Normals(), b.Normals());
    EXPECT_EQ(a.Colors(), b.Colors());
    EXPECT_EQ(a.UVs(), b.UVs());
    EXPECT_EQ(a.Tangents(), b.Tangents());
    EXPECT_EQ(a.Triangles(), b.Triangles());
    ASSERT_EQ(a.SubMeshes().size(), b.SubMeshes().size());
    for (size_t i = 0; i < a.SubMeshes().size(); ++i) {
        EXPECT_EQ(a.SubMeshes()[i].indexStart, b.SubMeshes()[i].indexStart);
        EXPECT_EQ(a.SubMeshes()[i].indexCount, b.SubMeshes()[i].indexCount);
    }
    EXPECT_EQ(a.GetBounds(), b.GetBounds());
}

TEST(MeshTest, ADeferredMeshIsMadeOnceAtItsFirstReadingAsAnEagerOneIs) {
    int eagerCalls = 0;
    Mesh eager("Eager");
    // Runs the build code directly on a plain mesh. Its version comes from the same run of
    // setters, which is why a deferred mesh, once made, can be expected to have the same number.
    CountedTriangles(eagerCalls)(eager);
    // Whichever reading comes first makes the whole mesh, once, and the version it reads is the
    // made mesh's (a GPU copy keyed by it is not made from an empty mesh).
    const std::vector<std::pair<const char*, std::function<void(const Mesh&)>>> firstReadings = {
        {"vertices", [](const Mesh& m) { EXPECT_EQ(m.Vertices().size(), 4u); }},
        {"vertex count", [](const Mesh& m) { EXPECT_EQ(m.VertexCount(), 4); }},
        {"triangle count", [](const Mesh& m) { EXPECT_EQ(m.TriangleCount(), 2); }},
        {"sub-meshes", [](const Mesh& m) { EXPECT_EQ(m.SubMeshes().size(), 2u); }},
        {"bounds", [](const Mesh& m) { EXPECT_NEAR(m.GetBounds().Size().z, 2.f, 1e-6f); }},
        {"version", [&](const Mesh& m) { EXPECT_EQ(m.Version(), eager.Version()); }},
        {"normals", [](const Mesh& m) { EXPECT_EQ(m.Normals().size(), 4u); }},
    };
    for (const auto& [what, read] : firstReadings) {
        SCOPED_TRACE(what);
        // Each reading needs a fresh counter and a fresh mesh, since a mesh has just one first
        // reading.
        int calls = 0;
        const std::shared_ptr<Mesh> lazy = Mesh::Deferred("Lazy", CountedTriangles(calls));
        EXPECT_FALSE(lazy->IsBuilt());
        // Name and id belong to the mesh object and not to its geometry, so asking for them makes
        // nothing, as the counter shows two lines on.
        EXPECT_EQ(lazy->Name(), "Lazy");
        EXPECT_NE(lazy->Id(), eager.Id());
        EXPECT_EQ(calls, 0) << "nothing made before it is read";
        read(*lazy);
        EXPECT_TRUE(lazy->IsBuilt());
        ExpectSameGeometry(*lazy, eager);
        EXPECT_EQ(lazy->Version(), eager.Version());
        EXPECT_EQ(calls, 1);
    }
}

TEST(MeshTest, ChangesAndCopiesOfADeferredMeshActOnItsMadeGeometry) {
    int eagerCalls = 0;
    Mesh eager;
    CountedTriangles(eagerCalls)(eager);

    // One running total for all four deferred meshes below: 1 after the recolouring, 2 after the
    // copy, and still 2 at the end, because replacing and clearing run no build code.
    int calls = 0;
    const auto recoloured = Mesh::Deferred("Lazy", CountedTriangles(calls));
    // The order matters inside this call: the mesh is made first and recoloured after. The other
    // way round, the build code would paint it red again.
    recoloured->SetColors(std::vector<Color>(4, Color::White()));
    EXPECT_EQ(calls, 1) << "a change applies to the made mesh";
    EXPECT_EQ(recoloured->Triangles(), eager.Triangles());
    EXPECT_EQ(recoloured->Colors()[3], Color::White());

    const auto original = Mesh::Deferred("Lazy", CountedTriangles(calls));
    const Mesh copy(*original);
    EXPECT_TRUE(original->IsBuilt()) << "a copy takes the made geometry";
    ExpectSameGeometry(copy, eager);
    ExpectSameGeometry(*original, eager);
    EXPECT_NE(copy.Id(), original->Id());
    EXPECT_EQ(calls, 2);

    // Replacing or clearing the whole geometry never needs what the code would have made.
    const auto replaced = Mesh::Deferred("Lazy", CountedTriangles(calls));
    const std::vector<Vector3> positions{{0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}};
    const std::vector<uint32_t> indices{0, 1, 2};
    EXPECT_THROW(replaced->SetGeometry(positions, {}, {}, std::vector<uint32_t>{0, 1}), std::out_of_range);
    EXPECT_FALSE(replaced->IsBuilt()) << "a refused change keeps the mesh as it was";
    replaced->SetGeometry(positions, {}, {}, indices);
    // Three vertices are the new geometry; the build code would have given four.
    EXPECT_EQ(replaced->VertexCount(), 3);
    const auto cleared = Mesh::Deferred("Lazy", CountedTriangles(calls));
    cleared->Clear();
    EXPECT_EQ(cleared->VertexCount(), 0);
    EXPECT_EQ(calls, 2);
}

// A backend that has copied a deferred mesh lets its arrays go; what a frame reads of it (counts,
// sub-meshes, bounds, version) needs no making, and a reading of the arrays makes them again, the
// same, at the same version (a GPU copy keyed by it stays good).
TEST(MeshTest, ADeferredMeshLetGoIsMadeAgainTheSameWhenRead) {
    int eagerCalls = 0;
    Mesh eager("Eager");
    CountedTriangles(eagerCalls)(eager);
    int calls = 0;
    const auto lazy = Mesh::Deferred("Lazy", CountedTriangles(calls));
    lazy->LetGeometryGo();
    EXPECT_FALSE(lazy->IsBuilt());
    EXPECT_EQ(calls, 0) << "nothing made, nothing to let go";
    // Asking for the version makes the mesh, so `calls` is 1 when the loop starts. Round 1 then
    // goes from 1 to 2 and round 2 from 2 to 3, always at the comparison of the arrays. The second
    // round shows that a mesh made again can be let go again.
    const uint64_t version = lazy->Version();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(calls, round);
        lazy->LetGeometryGo();
        EXPECT_FALSE(lazy->IsBuilt());
        EXPECT_EQ(lazy->VertexCount(), 4);
        EXPECT_EQ(lazy->TriangleCount(), 2);
        EXPECT_EQ(lazy->SubMeshes().size(), 2u);
        EXPECT_EQ(lazy->GetBounds(), eager.GetBounds());
        EXPECT_EQ(lazy->Version(), version);
        EXPECT_EQ(calls, round) << "a frame's readings make nothing";
        ExpectSameGeometry(*lazy, eager);
        EXPECT_TRUE(lazy->IsBuilt());
        EXPECT_EQ(lazy->Version(), version);
        EXPECT_EQ(calls, round + 1);
    }

    // A change after it went applies to the made geometry, and a changed mesh keeps its arrays.
    lazy->LetGeometryGo();
    lazy->SetColors(std::vector<Color>(4, Color::Black()));
    EXPECT_NE(lazy->Version(), version);
    EXPECT_EQ(lazy->Triangles(), eager.Triangles());
    // Now the call must leave the arrays alone: running the build code again would bring back red
    // in place of black.
    lazy->LetGeometryGo();
    EXPECT_TRUE(lazy->IsBuilt());
    EXPECT_EQ(lazy->Colors()[2], Color::Black());
}

// Meshes whose arrays cannot be made again keep them.
TEST(MeshTest, MeshesThatCannotBeMadeAgainKeepTheirGeometry) {
    int calls = 0;
    const std::vector<Vector3> positions{{0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}};
    const std::vector<uint32_t> indices{0, 1, 2};
    const std::vector<std::pair<const char*, std::function<std::shared_ptr<Mesh>()>>> cases = {
        {"made by hand",
         [&] {
             auto m = std::make_shared<Mesh>("Eager");
             CountedTriangles(calls)(*m);
             return m;
         }},
        {"deferred, then changed",
         [&] {
             auto m = Mesh::Deferred("Lazy", CountedTriangles(calls));
             // The build code ends with the same step, so the normals come out as they were; the
             // call still counts as a change, and the mesh keeps its arrays from here on.
             m->RecalculateNormals();
             return m;
         }},
        {"deferred, then replaced whole",
         [&] {
             auto m = Mesh::Deferred("Lazy", CountedTriangles(calls));
             // The result is not needed: the reading makes the mesh, so that SetGeometry replaces
             // geometry already made, not a build still waiting.
             m->Vertices();
             m->SetGeometry(positions, {}, {}, indices);
             return m;
         }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        const auto mesh = make();
        // A copy and not a reference, as a reference would follow the mesh's own array and compare
        // it with itself.
        const std::vector<Vector3> before = mesh->Vertices();
        const uint64_t version = mesh->Version();
        mesh->LetGeometryGo();
        EXPECT_TRUE(mesh->IsBuilt());
        EXPECT_EQ(mesh->Vertices(), before);
        EXPECT_EQ(mesh->Version(), version);
    }
}

TEST(MeshTest, TangentsAreOptionalMatchTheVerticesAndGoWithANewCount) {
    Mesh m;
    m.SetVertices({{0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}});
    EXPECT_TRUE(m.Tangents().empty()) << "none unless set";
    EXPECT_THROW(m.SetTangents({Vector4(1.f, 0.f, 0.f, 1.f)}), std::invalid_argument);
    m.SetTangents(std::vector<Vector4>(3, Vector4(1.f, 0.f, 0.f, -1.f)));
    EXPECT_EQ(Mesh(m).Tangents().size(), 3u) << "a copy keeps them";
    // The tangents are kept as they are, not worked out anew for the moved vertices.
    m.SetVertices({{0.f, 0.f, 0.f}, {0.f, 2.f, 0.f}, {2.f, 0.f, 0.f}});
    EXPECT_EQ(m.Tangents().size(), 3u) << "new positions of the same count keep them";
    m.SetVertices({{0.f, 0.f, 0.f}, {0.f, 2.f, 0.f}});
    EXPECT_TRUE(m.Tangents().empty()) << "another count drops them";
    // The change of count has just emptied the tangents, so they are set again; otherwise the
    // check after Clear() would prove nothing.
    m.SetTangents(std::vector<Vector4>(2, Vector4(0.f)));
    m.Clear();
    EXPECT_TRUE(m.Tangents().empty());
}

// --- batching ---

// A row of static boxes in front of the camera.
void StaticBoxes(Scene& scene, int count, const std::vector<std::shared_ptr<Material>>& materials) {
    // Rows of ten, x from -5 to 4, each further row one unit deeper: box 23 stands at x = -2, z =
    // 2. Materials take turns by index, so the list must not be empty (the remainder would divide
    // by zero). All the boxes share one name, which matters to tests that look them up with Find.
    for (int i = 0; i < count; ++i) {
        GameObject& box = CreatePrimitive(scene, PrimitiveType::Cube, "Box",
                                          materials[static_cast<size_t>(i) % materials.size()]);
        box.GetTransform().SetPosition({static_cast<float>(i % 10) - 5.f, 0.f, static_cast<float>(i / 10)});
        box.GetComponent<MeshRenderer>()->SetStatic(true);
    }
}

TEST_F(RendererTest, StaticRenderersSharingAMaterialDrawAsOneBatch) {
    auto red = Material::Create("Red", {1.f, 0.f, 0.f, 1.f});
    auto blue = Material::Create("Blue", {0.f, 0.f, 1.f, 1.f});
    StaticBoxes(*scene, 300, {red, blue});
    GameObject& moving = CreatePrimitive(*scene, PrimitiveType::Sphere, "Ball", red);
    CreatePrimitive(*scene, PrimitiveType::Capsule, "Racer", blue);
    StepFrames();
    // 150 red and 150 blue boxes make one batch for each material. The ball and the capsule are
    // not static and draw by themselves, which gives 2 + 2 = 4 draw calls.
    EXPECT_EQ(Stats().staticBatches, 2);
    EXPECT_EQ(Stats().staticRenderersBatched, 300);
    EXPECT_EQ(Stats().meshRenderersDrawn, 2);
    EXPECT_EQ(Stats().drawCalls, 4);

    // Another layer, and a renderer's own material, each make a batch of their own.
    GameObject& odd = *scene->Find("Box");
    odd.SetLayer(5);
    odd.GetTransform().SetPosition({1.f, 0.f, 1.f}); // in view
    GameObject& tinted = CreatePrimitive(*scene, PrimitiveType::Cube, "Tinted", red);
    tinted.GetComponent<MeshRenderer>()->SetStatic(true);
    tinted.GetComponent<MeshRenderer>()->GetMaterial().SetColor(Color::Grey());
    moving.GetTransform().SetPosition({0.f, 1.f, 3.f});
    StepFrames();
    // The four are red, blue, the box on layer 5 and the tinted cube, whose GetMaterial() call
    // gave it a material of its own. The box on layer 5 was already among the 300, so only the
    // tinted cube raises the count of batched renderers. With the ball and the capsule that is 6
    // draw calls.
    EXPECT_EQ(Stats().staticBatches, 4);
    EXPECT_EQ(Stats().staticRenderersBatched, 301);
    EXPECT_EQ(Stats().drawCalls, 6);

    // The camera's mask leaves layer 5 out.
    camera->SetCullingMask(~(1u << 5));
    StepFrames();
    EXPECT_EQ(Stats().staticBatches, 3);
}

TEST_F(RendererTest, BatchesAreMergedAgainOnlyWhenSomethingStaticChanges) {
    auto red = Material::Create("Red", {1.f, 0.f, 0.f, 1.f});
    auto blue = Material::Create("Blue", {0.f, 0.f, 1.f, 1.f});
    StaticBoxes(*scene, 40, {red, blue});
    StepFrames();
    // The count is for the latest frame and does not add up over frames: the first frame merges
    // both batches, and later ones read 0 while nothing static changes.
    EXPECT_EQ(Stats().staticBatchesMerged, 2);
    StepFrames(3);
    EXPECT_EQ(Stats().staticBatchesMerged, 0) << "nothing moved";

    // Pooled, moving things coming and going leave the batches alone.
    GameObject& ball = CreatePrimitive(*scene, PrimitiveType::Sphere, "Ball", red);
    StepFrames();
    EXPECT_EQ(Stats().staticBatchesMerged, 0);
    // The ball has the same red material as one of the batches, but it is not static, so hiding,
    // showing or moving it does not touch that batch.
    ball.SetActive(false);
    StepFrames();
    ball.SetActive(true);
    ball.GetTransform().SetPosition({0.f, 2.f, 0.f});
    StepFrames();
    EXPECT_EQ(Stats().staticBatchesMerged, 0);

    // Each box belongs to one of the two batches, so whichever one Find returns, a single merge is
    // due. The frame after it must read 0 again.
    scene->Find("Box")->GetTransform().SetPosition({0.f, 0.5f, 2.f});
    StepFrames();
    EXPECT_EQ(Stats().staticBatchesMerged, 1) << "only the moved box's batch";
    StepFrames();
    EXPECT_EQ(Stats().staticBatchesMerged, 0);
}

TEST_F(RendererTest, BatchFollowsItsMembers) {
    auto grey = Material::Create("Grey", Color::Grey());
    StaticBoxes(*scene, 20, {grey});
    StepFrames();
    EXPECT_EQ(Stats().staticRenderersBatched, 20);

    GameObject* first = scene->Find("Box");
    first->SetActive(false);
    StepFrames();
    EXPECT_EQ(Stats().staticRenderersBatched, 19);
    first->SetActive(true);
    first->GetComponent<MeshRenderer>()->SetStatic(false);
    // No longer static, the box is culled by itself, so it is put where the camera looks; it then
    // counts as one renderer drawn beside the 19 in the batch.
    first->GetTransform().SetPosition({0.f, 0.f, 0.f});
    StepFrames();
    EXPECT_EQ(Stats().staticRenderersBatched, 19);
    EXPECT_EQ(Stats().meshRenderersDrawn, 1);

    // A static member moved out of view takes the batch's bounds with it, but it stays one batch.
    GameObject* second = nullptr;
    // Find cannot give a second box, as they all have the same name. `first` is skipped because it
    // has left the batch, and moving it would test nothing here.
    for (const auto& o : scene->Objects()) {
        if (o->Name() == "Box" && o.get() != first) {
            second = o.get();
            break;
        }
    }
    ASSERT_NE(second, nullptr);
    second->GetTransform().SetPosition({0.f, 0.f, 500.f});
    StepFrames();
    EXPECT_EQ(Stats().staticBatches, 1);
    // The far box is still counted: a batch is drawn or left out whole, not member by member.
    EXPECT_EQ(Stats().staticRenderersBatched, 19);
}

TEST_F(RendererTest, DynamicRenderersOutsideTheViewAreNotDrawn) {
    auto mat = Material::Create("M", Color::White());
    GameObject& front = CreatePrimitive(*scene, PrimitiveType::Cube, "Front", mat);
    GameObject& behind = CreatePrimitive(*scene, PrimitiveType::Cube, "Behind", mat);
    // The camera stands at z = -10 and looks towards +z, so this cube is 20 units behind it, while
    // the other stays at the origin, in view.
    behind.GetTransform().SetPosition({0.f, 5.f, -30.f});
    StepFrames();
    EXPECT_EQ(Stats().meshRenderersDrawn, 1);
    EXPECT_TRUE(front.GetComponent<MeshRenderer>()->IsVisible());
    EXPECT_FALSE(behind.GetComponent<MeshRenderer>()->IsVisible());

    // A mesh of two sub-meshes with two materials draws twice.
    auto mesh = std::make_shared<Mesh>(*primitives::Box());
    // A box has 12 triangles, so 36 indices, and each sub-mesh takes half. The split is made on a
    // copy, which leaves the mesh that Box() returned as it was.
    mesh->SetSubMeshes({{0, 18}, {18, 18}});
    front.GetComponent<MeshRenderer>()->SetMesh(mesh);
    front.GetComponent<MeshRenderer>()->SetSharedMaterials({mat, Material::Create("N", Color::Black())});
    StepFrames();
    // One draw for each sub-mesh with its material; the cube behind the camera adds none.
    EXPECT_EQ(Stats().drawCalls, 2);
}

TEST_F(RendererTest, WithoutACameraNothingButTheUiIsDrawn) {
    CreatePrimitive(*scene, PrimitiveType::Cube);
    // The cube is at the origin, where the camera was looking, so a count of 0 comes from the
    // missing camera and not from culling.
    camera->GetGameObject().SetActive(false);
    StepFrames();
    EXPECT_EQ(Stats().drawCalls, 0);
}

TEST_F(RendererTest, HeadlessScreenshotIsRefused) {
    // The capture must exist before the call, or the error would be logged without being counted.
    ScopedLogCapture log;
    EXPECT_FALSE(RenderSystem::Instance().Screenshot(testing::TempDir() + "/never.png"));
    EXPECT_EQ(log->Count(LogLevel::Error, "headless runs draw no pixels"), 1);
}

} // namespace
