// The voxel map as a whole: building, stencils, sharp features, chunk borders and pointer editing.
#include "EngineFixture.h"

#include "core/geometry/VoxelMap.h"

#include "engine/base/Random.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/runtime/WindowDriver.h"

#include <cmath>

namespace {

using engine::Vector2;
using engine::Vector3;

struct Areas {
    float surface[3] = {0.f, 0.f, 0.f}; // by state
    float wall = 0.f;
    int clockwise = 0; // surface triangles facing the viewer (-z)
    int triangles = 0;
};

class Map : public test::EngineFixture {
protected:
    VoxelMap& Build(Vector2 size, int voxelResolution, Vector2 chunks, int startingState = 0) {
        auto& object = scene->CreateGameObject("Map " + std::to_string(++built));
        VoxelMap& m = object.AddComponent<VoxelMap>();
        m.size = size;
        m.voxelResolution = voxelResolution;
        m.chunkResolution = chunks;
        m.StartingState = startingState;
        for (const char* name : {"A", "B"}) {
            m.materials.push_back(VoxelMaterials{engine::Material::Create(name, engine::Color::White()),
                                                 engine::Material::Create(name, engine::Color::Black())});
        }
        m.Reset();
        return m;
    }
    static void Stamp(VoxelMap& m, int stencil, int fill, float radius, Vector2 at) {
        m.stencilIndex = stencil;
        m.fillTypeIndex = fill;
        m.radiusIndex = radius;
        m.EditVoxels(at);
    }
    // The voxel at map index (x, y), across chunks.
    static const Voxel& At(const VoxelMap& m, int x, int y) {
        const int r = m.voxelResolution;
        return m.ChunkAt(x / r, y / r)->VoxelAt(x % r, y % r);
    }
    static Areas Measure(const VoxelMap& m) {
        Areas areas;
        for (VoxelGrid* chunk : m.chunks) {
            for (size_t k = 1; k < chunk->renderers.size(); ++k) {
                const auto& v = chunk->renderers[k].surface->Vertices();
                const auto& t = chunk->renderers[k].surface->Triangles();
                for (size_t i = 0; i < t.size(); i += 3) {
                    const float z = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]).z;
                    areas.surface[k] += std::fabs(z) * 0.5f;
                    areas.clockwise += z < 0.f ? 1 : 0;
                    ++areas.triangles;
                }
                const auto& wv = chunk->renderers[k].wall->Vertices();
                const auto& wt = chunk->renderers[k].wall->Triangles();
                for (size_t i = 0; i < wt.size(); i += 3) {
                    areas.wall +=
                        glm::length(glm::cross(wv[wt[i + 1]] - wv[wt[i]], wv[wt[i + 2]] - wv[wt[i]])) * 0.5f;
                }
            }
        }
        return areas;
    }
    int built = 0;
};

TEST_F(Map, BuildingFillsEveryVoxelWithStateOneAndDrawsOneQuadPerCell) {
    VoxelMap& m = Build(Vector2(20.f), 8, Vector2(2.f), 2);
    ASSERT_EQ(m.chunks.size(), 4u);
    EXPECT_EQ(m.chunks[3]->GetGameObject().Name(), "Chunk (1, 1)");
    EXPECT_EQ(m.chunks[0]->xNeighbor, m.chunks[1]);
    EXPECT_EQ(m.chunks[0]->yNeighbor, m.chunks[2]);
    EXPECT_EQ(m.chunks[0]->xyNeighbor, m.chunks[3]);
    for (VoxelGrid* chunk : m.chunks) {
        for (const Voxel& v : chunk->voxels) {
            ASSERT_EQ(v.state, 1); // not the starting state
        }
        EXPECT_TRUE(chunk->renderers[1].wall->Triangles().empty());
        EXPECT_TRUE(chunk->renderers[2].surface->Triangles().empty());
    }
    // The lower-left chunk draws its 7 x 7 cells and the 15 gap cells toward its neighbours.
    EXPECT_EQ(m.chunks[0]->renderers[1].surface->Triangles().size(), 64u * 6u);
    EXPECT_EQ(m.chunks[3]->renderers[1].surface->Triangles().size(), 49u * 6u);
    EXPECT_EQ(m.chunks[0]->GetTransform().LocalPosition(), Vector3(-10.f, -10.f, 0.f));
    const Areas full = Measure(m);
    EXPECT_NEAR(full.surface[1], 18.75f * 18.75f, 1e-2f); // from the first voxel centre to the last
    EXPECT_EQ(full.clockwise, full.triangles);

    for (VoxelGrid* chunk : m.chunks) {
        chunk->Reset(0);
    }
    m.Refresh();
    EXPECT_EQ(Measure(m).triangles, 0);
}

TEST_F(Map, ASquareHoleHasStraightWallsAndSharpCorners) {
    VoxelMap& m = Build(Vector2(20.f), 8, Vector2(2.f)); // voxels of 1.25
    const Vector2 centre(4.375f, 4.375f);                // the centre of voxel (3, 3)
    Stamp(m, 0, 0, 1.f, centre);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(At(m, x, y).state, x == 3 && y == 3 ? 0 : 1) << x << ", " << y;
        }
    }
    const Areas a = Measure(m);
    EXPECT_NEAR(a.surface[1], 18.75f * 18.75f - 4.f, 1e-2f); // exactly the 2 x 2 square is cut out
    EXPECT_NEAR(a.wall, 8.f * 0.5f, 1e-3f);                  // its perimeter, 0.5 deep
    EXPECT_EQ(a.clockwise, a.triangles);
    // The square's corners are feature points of the corner cells.
    const auto& vertices = m.chunks[0]->renderers[1].surface->Vertices();
    for (const Vector2 corner : {Vector2(3.375f, 3.375f), Vector2(5.375f, 3.375f), Vector2(3.375f, 5.375f),
                                 Vector2(5.375f, 5.375f)}) {
        bool found = false;
        for (const Vector3& v : vertices) {
            found = found || glm::distance(Vector2(v), corner) < 1e-4f;
        }
        EXPECT_TRUE(found) << corner.x << ", " << corner.y;
    }
}

TEST_F(Map, TheWallsOfAHoleFaceIntoIt) {
    VoxelMap& m = Build(Vector2(20.f), 8, Vector2(2.f));
    Stamp(m, 1, 0, 2.2f, Vector2(5.f, 5.f));
    const VoxelGridWall& wall = *m.chunks[0]->renderers[1].wall;
    ASSERT_FALSE(wall.Triangles().empty());
    for (size_t i = 0; i < wall.Vertices().size(); ++i) {
        const Vector2 toCentre = Vector2(5.f, 5.f) - Vector2(wall.Vertices()[i]);
        EXPECT_GT(glm::dot(Vector2(wall.Normals()[i]), toCentre), 0.f) << "vertex " << i;
    }
}

TEST_F(Map, FillingWithASecondMaterialDrawsItWithItsOwnRendererAndNoWallBetween) {
    VoxelMap& m = Build(Vector2(20.f), 8, Vector2(2.f));
    Stamp(m, 0, 2, 1.f, Vector2(4.375f, 4.375f));
    const Areas a = Measure(m);
    EXPECT_NEAR(a.surface[2], 4.f, 1e-3f);
    EXPECT_NEAR(a.surface[1] + a.surface[2], 18.75f * 18.75f, 1e-2f);
    EXPECT_NEAR(a.wall, 0.f, 1e-6f);
}

struct Edit {
    int stencil;
    int fill;
    float radius;
    Vector2 at;
};

// Edits on and around the chunk borders (at 10 on both axes) of a 20 x 20 map.
const Edit kBorderEdits[] = {
    {1, 0, 2.3f, {10.f, 10.f}},   {0, 0, 1.4f, {9.9f, 4.2f}},   {1, 2, 1.7f, {4.f, 10.2f}},
    {0, 2, 0.9f, {10.6f, 10.6f}}, {1, 0, 3.1f, {15.f, 9.3f}},   {0, 1, 1.2f, {10.f, 10.f}},
    {1, 0, 0.8f, {11.3f, 2.f}},   {0, 0, 2.f, {19.5f, 19.5f}},  {1, 2, 2.5f, {0.2f, 0.3f}},
    {1, 0, 1.6f, {8.76f, 12.3f}}, {0, 0, 1.1f, {12.49f, 7.7f}}, {1, 2, 1.3f, {11.26f, 11.26f}}};

TEST_F(Map, EditsAcrossChunkBordersLeaveNoSeam) {
    // The same edits on a map of 2 x 2 chunks and on a map of one chunk with the same voxels:
    // the gap cells between chunks must draw what the single chunk draws there.
    VoxelMap& chunked = Build(Vector2(20.f), 8, Vector2(2.f));
    VoxelMap& whole = Build(Vector2(20.f), 16, Vector2(1.f));
    for (const Edit& e : kBorderEdits) {
        Stamp(chunked, e.stencil, e.fill, e.radius, e.at);
        Stamp(whole, e.stencil, e.fill, e.radius, e.at);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const Voxel& c = At(chunked, x, y);
                const Voxel& w = whole.chunks[0]->VoxelAt(x, y);
                ASSERT_EQ(c.state, w.state) << x << ", " << y;
                const Vector2 offset(static_cast<float>(x / 8) * 10.f, static_cast<float>(y / 8) * 10.f);
                if (w.xEdge != Voxel::kNoCrossing && x < 15) {
                    ASSERT_NEAR(c.xEdge + offset.x, w.xEdge, 1e-4f) << x << ", " << y;
                    ASSERT_NEAR(glm::distance(c.xNormal, w.xNormal), 0.f, 1e-4f) << x << ", " << y;
                }
                if (w.yEdge != Voxel::kNoCrossing && y < 15) {
                    ASSERT_NEAR(c.yEdge + offset.y, w.yEdge, 1e-4f) << x << ", " << y;
                }
            }
        }
        const Areas a = Measure(chunked), b = Measure(whole);
        for (int k = 1; k < 3; ++k) {
            EXPECT_NEAR(a.surface[k], b.surface[k], 1e-2f) << "state " << k << " after edit at " << e.at.x;
        }
        EXPECT_NEAR(a.wall, b.wall, 1e-2f) << "after edit at " << e.at.x << ", " << e.at.y;
        EXPECT_EQ(a.clockwise, a.triangles);
    }
}

TEST_F(Map, MaterialsMeetingInACellTileItWithoutGapOrOverlap) {
    // Four materials and no empty ground: wherever two, three or four of them meet in a cell, the
    // regions drawn must cover the map exactly once.
    VoxelMap& m = Build(Vector2(20.f), 8, Vector2(2.f));
    for (int k = 0; k < 2; ++k) {
        m.materials.push_back(m.materials[0]);
    }
    m.Reset();
    engine::Random random(99);
    for (int edit = 0; edit < 60; ++edit) {
        Stamp(m, random.NextInt(0, 2), random.NextInt(1, 5), random.NextFloat(0.6f, 2.5f),
              Vector2(random.NextFloat(0.f, 20.f), random.NextFloat(0.f, 20.f)));
        float total = 0.f;
        for (VoxelGrid* chunk : m.chunks) {
            for (size_t k = 1; k < chunk->renderers.size(); ++k) {
                const auto& v = chunk->renderers[k].surface->Vertices();
                const auto& t = chunk->renderers[k].surface->Triangles();
                for (size_t i = 0; i < t.size(); i += 3) {
                    total += -glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]).z * 0.5f;
                }
            }
        }
        ASSERT_NEAR(total, 18.75f * 18.75f, 0.05f) << "after edit " << edit;
    }
}

TEST_F(Map, CrossingsLieOnTheirEdgesWhereverStencilsLand) {
    // Random stamps all over a 3 x 3 chunk map, many of them grazing chunks by less than a voxel.
    VoxelMap& m = Build(Vector2(24.f), 8, Vector2(3.f));
    engine::Random random(2027);
    for (int edit = 0; edit < 200; ++edit) {
        Stamp(m, random.NextInt(0, 2), random.NextInt(0, 3), random.NextFloat(0.3f, 3.f),
              Vector2(random.NextFloat(-1.f, 25.f), random.NextFloat(-1.f, 25.f)));
    }
    const int n = 24;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const Voxel& v = At(m, x, y);
            const Vector2 offset(static_cast<float>(x / 8) * 8.f, static_cast<float>(y / 8) * 8.f);
            if (x + 1 < n) {
                const Voxel& right = At(m, x + 1, y);
                if (v.state == right.state) {
                    EXPECT_EQ(v.xEdge, Voxel::kNoCrossing) << x << ", " << y;
                } else {
                    EXPECT_GE(v.xEdge + offset.x, v.position.x + offset.x - 1e-4f) << x << ", " << y;
                    EXPECT_LE(v.xEdge + offset.x, v.position.x + offset.x + 1.f + 1e-4f) << x << ", " << y;
                }
            }
            if (y + 1 < n) {
                const Voxel& up = At(m, x, y + 1);
                if (v.state == up.state) {
                    EXPECT_EQ(v.yEdge, Voxel::kNoCrossing) << x << ", " << y;
                } else {
                    EXPECT_GE(v.yEdge, v.position.y - 1e-4f) << x << ", " << y;
                    EXPECT_LE(v.yEdge, v.position.y + 1.f + 1e-4f) << x << ", " << y;
                }
            }
        }
    }
    const Areas a = Measure(m);
    EXPECT_EQ(a.clockwise, a.triangles);
}

TEST_F(Map, AStencilGrazingAChunkLeavesItsOtherCrossingsAlone) {
    // Two chunks side by side, voxels of 1.25. A hole at voxel (0, 4) of the left chunk gives the
    // edge to (1, 4) a crossing. A square starting just right of the border (XStart 10.3) covers no
    // voxel of the left chunk, but the left chunk's crossing with the right one's first column
    // must follow it.
    VoxelMap& m = Build(Vector2(20.f, 10.f), 8, Vector2(2.f, 1.f));
    Stamp(m, 1, 0, 0.3f, Vector2(0.625f, 5.625f));
    const float crossing = m.chunks[0]->VoxelAt(0, 4).xEdge;
    ASSERT_NE(crossing, Voxel::kNoCrossing);
    Stamp(m, 0, 0, 0.5f, Vector2(10.8f, 4.375f));
    EXPECT_EQ(m.chunks[0]->VoxelAt(0, 4).xEdge, crossing);
    EXPECT_EQ(m.chunks[1]->VoxelAt(0, 3).state, 0);
    EXPECT_NEAR(m.chunks[0]->VoxelAt(7, 3).xEdge, 10.3f, 1e-5f);
    EXPECT_EQ(m.chunks[0]->VoxelAt(7, 3).xNormal, Vector2(1.f, 0.f)); // toward the emptied side
    const Areas a = Measure(m);
    EXPECT_LT(a.surface[1], 200.f); // no vertex flung to the lowest float
}

TEST_F(Map, ADragStampsEverySmoothDistanceAlongTheWay) {
    VoxelMap& m = Build(Vector2(8.f), 32, Vector2(1.f)); // voxels of 0.25
    m.smoothDistance = 0.5f;
    m.stencilIndex = 1;
    m.fillTypeIndex = 2;
    m.radiusIndex = 0.1f; // one voxel per stamp
    m.isDigging = true;
    m.previousDigPos = Vector2(1.125f, 2.125f);
    m.EditVoxelWorldPos(Vector2(3.125f, 2.125f) - m.halfSize); // 2 units to the right
    int stamped = 0;
    for (const Voxel& v : m.chunks[0]->voxels) {
        stamped += v.state == 2 ? 1 : 0;
    }
    EXPECT_EQ(stamped, 4); // three on the way and the last one
    EXPECT_EQ(m.chunks[0]->VoxelAt(6, 8).state, 2);
    EXPECT_EQ(m.chunks[0]->VoxelAt(12, 8).state, 2);
    EXPECT_EQ(m.previousDigPos, Vector2(3.125f, 2.125f));
}

TEST_F(Map, SnappingMovesTheStampToTheVoxelCentre) {
    VoxelMap& m = Build(Vector2(20.f), 8, Vector2(2.f));
    m.snapToGrid = true;
    m.fillTypeIndex = 0;
    m.radiusIndex = 0.3f;
    m.EditVoxelWorldPos(Vector2(4.1f, 4.9f) - m.halfSize);
    EXPECT_EQ(m.previousDigPos, Vector2(4.375f, 4.375f));
    EXPECT_EQ(m.chunks[0]->VoxelAt(3, 3).state, 0);
}

TEST_F(Map, PaintRulesAreReadByDestinationThenOrigin) {
    VoxelMap& m = Build(Vector2(10.f), 4, Vector2(1.f));
    m.Constraints = {PaintConstraints{1, {2, 3}}, PaintConstraints{4, {0}}};
    m.InitConstraints();
    EXPECT_TRUE(m.CanPaint(2, 1));
    EXPECT_TRUE(m.CanPaint(3, 1));
    EXPECT_TRUE(m.CanPaint(0, 4));
    EXPECT_FALSE(m.CanPaint(1, 2));
    EXPECT_FALSE(m.CanPaint(1, 1));
}

TEST_F(Map, ThePointerPaintsWhereItPointsWhileTheButtonIsHeld) {
    engine::Platform::Install(); // input and rendering in the frame
    engine::Input::Reset();
    engine::Camera::SetScreenSize(800, 800);
    auto& cameraObject = scene->CreateGameObject("Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.GetTransform().SetPosition(Vector3(0.f, 0.f, -30.f));
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    VoxelMap& m = Build(Vector2(20.f), 8, Vector2(2.f));
    m.fillTypeIndex = 0;
    m.radiusIndex = 0.5f;
    const Vector3 target(4.375f - 10.f, -4.375f + 10.f, 0.f); // voxel (3, 12) of the map
    const Vector3 screen = camera.WorldToScreenPoint(target);
    engine::Input::InjectPointerMove(screen.x, screen.y);
    StepFrames(1);
    EXPECT_EQ(At(m, 3, 12).state, 1); // hovering edits nothing
    engine::Input::InjectPointerDown(screen.x, screen.y);
    StepFrames(1);
    EXPECT_EQ(At(m, 3, 12).state, 0);
    EXPECT_EQ(At(m, 4, 12).state, 1);
    engine::Input::InjectPointerUp(screen.x, screen.y);
    StepFrames(1);
    engine::Camera::SetScreenSize(1080, 1920);
}

} // namespace
