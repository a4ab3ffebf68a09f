// The surface and wall builders cell by cell: what a cell adds, and what neighbouring cells share.
#include "EngineFixture.h"

#include "core/geometry/VoxelGrid.h"

#include <set>

namespace {

using engine::Vector2;

class OneChunk : public test::EngineFixture {
protected:
    // A chunk of `resolution` voxels of size 1 per side, all empty, one material.
    void Build(int resolution) {
        grid = &scene->CreateGameObject("Chunk").AddComponent<VoxelGrid>();
        grid->materials = {VoxelMaterials{engine::Material::Create("Surface", engine::Color::White()),
                                          engine::Material::Create("Wall", engine::Color::White())}};
        grid->Initialize(resolution, Vector2(static_cast<float>(resolution)), 135.f, 8.f, 0);
    }
    const VoxelGridSurface& Surface() const { return *grid->renderers[1].surface; }
    const VoxelGridWall& Wall() const { return *grid->renderers[1].wall; }
    // Corner a of the single cell filled, with crossings halfway along S and W and the given normals.
    void FillCornerA(Vector2 xNormal, Vector2 yNormal) {
        Build(2);
        Voxel& a = grid->VoxelAt(0, 0);
        a.state = 1;
        a.xEdge = 1.f;
        a.xNormal = xNormal;
        a.yEdge = 1.f;
        a.yNormal = yNormal;
        grid->Triangulate();
    }

    VoxelGrid* grid = nullptr;
};

TEST_F(OneChunk, AFullCellAddsTwoTrianglesOverItsCornersOnly) {
    Build(2);
    grid->Reset(1);
    grid->Triangulate();
    EXPECT_EQ(Surface().Vertices().size(), 4u);
    EXPECT_EQ(Surface().Triangles().size(), 6u);
    EXPECT_TRUE(Wall().Vertices().empty());
    EXPECT_TRUE(Wall().Triangles().empty());
}

TEST_F(OneChunk, ALoneCornerWithoutAFeatureIsOneTriangleAndOneWallSection) {
    const Vector2 diagonal(0.70710677f, 0.70710677f); // a straight boundary: no feature
    FillCornerA(diagonal, diagonal);
    ASSERT_EQ(Surface().Vertices().size(), 3u);
    ASSERT_EQ(Surface().Triangles().size(), 3u);
    // A, W, S: the corner, then the crossing on AC, then the one on AB.
    const auto& v = Surface().Vertices();
    const auto& t = Surface().Triangles();
    EXPECT_EQ(Vector2(v[t[0]]), Vector2(0.5f, 0.5f));
    EXPECT_EQ(Vector2(v[t[1]]), Vector2(0.5f, 1.f));
    EXPECT_EQ(Vector2(v[t[2]]), Vector2(1.f, 0.5f));
    EXPECT_EQ(Wall().Vertices().size(), 4u);
    EXPECT_EQ(Wall().Triangles().size(), 6u);
}

TEST_F(OneChunk, AFeatureAddsOneSurfaceVertexAndAPairForEachWallHalf) {
    FillCornerA(Vector2(1.f, 0.f), Vector2(0.f, 1.f)); // a right angle: a feature at (1, 1)
    ASSERT_EQ(Surface().Vertices().size(), 4u);
    EXPECT_EQ(Vector2(Surface().Vertices()[3]), Vector2(1.f, 1.f));
    EXPECT_EQ(Surface().Triangles().size(), 6u);
    EXPECT_EQ(Wall().Vertices().size(), 8u); // the S and W pairs, and one pair at F per half
    EXPECT_EQ(Wall().Triangles().size(), 12u);
    for (size_t k = 4; k < 8; ++k) {
        EXPECT_EQ(Vector2(Wall().Vertices()[k]), Vector2(1.f, 1.f));
    }
}

TEST_F(OneChunk, TheWallFacesTheEmptySideAndTheSurfaceFacesTheViewer) {
    FillCornerA(Vector2(1.f, 0.f), Vector2(0.f, 1.f));
    for (const engine::Vector3& n : Wall().Normals()) {
        EXPECT_GE(n.x + n.y, 0.99f) << n.x << " " << n.y; // away from the filled corner
    }
    const auto& v = Surface().Vertices();
    const auto& t = Surface().Triangles();
    for (size_t k = 0; k < t.size(); k += 3) {
        EXPECT_LT(glm::cross(v[t[k + 1]] - v[t[k]], v[t[k + 2]] - v[t[k]]).z, 0.f) << "triangle " << k / 3;
    }
}

TEST_F(OneChunk, NeighbouringCellsShareTheirCrossingVertices) {
    Build(3);
    for (int x = 0; x < 3; ++x) {
        Voxel& v = grid->VoxelAt(x, 0);
        v.state = 1;
        v.yEdge = 1.f;
        v.yNormal = Vector2(0.f, 1.f);
    }
    grid->Triangulate();
    // The lower row's three corners and the three crossings above them, each once.
    EXPECT_EQ(Surface().Vertices().size(), 6u);
    EXPECT_EQ(Surface().Triangles().size(), 12u);
    EXPECT_EQ(std::set<uint32_t>(Surface().Triangles().begin(), Surface().Triangles().end()).size(), 6u);
    EXPECT_EQ(Wall().Vertices().size(), 6u);
    EXPECT_EQ(Wall().Triangles().size(), 12u);
}

TEST_F(OneChunk, TheMeshesReceiveTheBuiltGeometry) {
    FillCornerA(Vector2(1.f, 0.f), Vector2(0.f, 1.f));
    EXPECT_EQ(Surface().GetMesh()->Name(), "VoxelGridSurface Mesh");
    EXPECT_EQ(Surface().GetMesh()->VertexCount(), 4);
    EXPECT_EQ(Surface().GetMesh()->UVs()[3], Vector2(1.f, 0.f)); // (x, z)
    EXPECT_EQ(Surface().GetMesh()->Normals()[3], engine::Vector3(0.f, 0.f, -1.f));
    EXPECT_EQ(Wall().GetMesh()->Name(), "VoxelGridWall Mesh");
    EXPECT_EQ(Wall().GetMesh()->TriangleCount(), 4);
}

TEST(VoxelDummies, CopyTheNormalTheirPlaceInTheGapUses) {
    Voxel v(0, 0, Vector2(1.f), 2);
    v.xEdge = 0.7f;
    v.yEdge = 0.6f;
    v.xNormal = Vector2(1.f, 0.f);
    v.yNormal = Vector2(0.f, -1.f);
    Voxel x, y, xy;
    x.BecomeXDummyOf(v, 8.f);
    EXPECT_EQ(x.position, Vector2(8.5f, 0.5f));
    EXPECT_FLOAT_EQ(x.xEdge, 8.7f);
    EXPECT_FLOAT_EQ(x.yEdge, 0.6f);
    EXPECT_EQ(x.yNormal, v.yNormal);
    EXPECT_EQ(x.xNormal, Vector2(0.f));
    y.BecomeYDummyOf(v, 8.f);
    EXPECT_EQ(y.position, Vector2(0.5f, 8.5f));
    EXPECT_FLOAT_EQ(y.yEdge, 8.6f);
    EXPECT_EQ(y.xNormal, v.xNormal);
    EXPECT_EQ(y.yNormal, Vector2(0.f));
    xy.BecomeXYDummyOf(v, Vector2(8.f, 4.f));
    EXPECT_EQ(xy.position, Vector2(8.5f, 4.5f));
    EXPECT_EQ(xy.state, 2);
}

} // namespace
