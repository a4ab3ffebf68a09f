#include "core/geometry/NormalRecalculator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::Vector3;

// A unit cube with its 24 split vertices (four per face, each face two triangles whose
// cross(b - a, c - a) points out). `split` puts the last three faces into a second sub-mesh.
engine::Mesh Cube(bool split = false) {
    const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<Vector3> positions;
    std::vector<uint32_t> indices;
    for (const Vector3& n : normals) {
        // Two axes in the face's plane, u x w = n.
        const Vector3 u = std::fabs(n.x) > 0 ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
        const Vector3 w = glm::cross(n, u);
        const uint32_t base = static_cast<uint32_t>(positions.size());
        for (const auto& [a, b] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}}) {
            positions.push_back((n + u * a + w * b) * 0.5f);
        }
        const Vector3 c =
            glm::cross(positions[base + 1] - positions[base], positions[base + 2] - positions[base]);
        if (glm::dot(c, n) > 0) {
            indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        } else {
            indices.insert(indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        }
    }
    engine::Mesh mesh;
    mesh.SetVertices(positions);
    mesh.SetTriangles(indices);
    if (split) {
        mesh.SetSubMeshes({engine::SubMesh{0, 18}, engine::SubMesh{18, 18}});
    }
    return mesh;
}

// The outward normal of the face a cube vertex belongs to (four vertices per face, in Cube's order).
Vector3 FaceOf(int vertex) {
    const Vector3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    return n[vertex / 4];
}

TEST(NormalRecalculator, ACubeKeepsItsFlatFacesBelowTheirAngle) {
    for (bool split : {false, true}) {
        engine::Mesh cube = Cube(split);
        NormalRecalculator::RecalculateNormals(cube, 60.f);
        for (int i = 0; i < 24; ++i) {
            const Vector3 n = cube.Normals()[static_cast<size_t>(i)];
            EXPECT_NEAR(glm::distance(n, FaceOf(i)), 0.f, 1e-5f) << "vertex " << i << " split " << split;
        }
    }
}

TEST(NormalRecalculator, ACubeIsSmoothedAcrossItsSplitVerticesAboveTheirAngle) {
    for (bool split : {false, true}) {
        engine::Mesh cube = Cube(split);
        NormalRecalculator::RecalculateNormals(cube, 100.f);
        const auto& p = cube.Vertices();
        const auto& tri = cube.Triangles();
        for (size_t i = 0; i < 24; ++i) {
            // Every triangle corner at this position brings its face's normal.
            Vector3 sum(0.f);
            for (size_t c = 0; c < tri.size(); ++c) {
                if (p[tri[c]] == p[i]) {
                    sum += FaceOf(static_cast<int>(tri[c]));
                }
            }
            const Vector3 n = cube.Normals()[i];
            EXPECT_NEAR(glm::distance(n, glm::normalize(sum)), 0.f, 1e-5f)
                << "vertex " << i << " split " << split;
            EXPECT_GT(glm::dot(n, glm::sign(p[i])), 1.f) << "vertex " << i; // leans toward all three faces
        }
    }
}

// Two triangles folded along the shared edge x = 0 at 90 degrees, the edge's vertices split.
engine::Mesh Fold(float secondEdgeOffset) {
    engine::Mesh mesh;
    mesh.SetVertices({{0, 0, 0},
                      {0, 0, 1},
                      {-1, 0, 0}, // floor (normal +y)
                      {secondEdgeOffset, 0, 0},
                      {0, 1, 0},
                      {0, 0, 1}}); // wall (normal +x)
    mesh.SetTriangles({0, 2, 1, 3, 4, 5});
    return mesh;
}

TEST(NormalRecalculator, PositionsMatchToTheToleranceOnly) {
    struct Case {
        float offset;
        bool shared;
    };
    for (const Case c : {Case{0.f, true}, Case{0.000004f, true}, Case{0.00002f, false}}) {
        engine::Mesh mesh = Fold(c.offset);
        NormalRecalculator::RecalculateNormals(mesh, 100.f);
        const Vector3 n = mesh.Normals()[0];
        if (c.shared) {
            EXPECT_NEAR(glm::distance(n, glm::normalize(Vector3(1, 1, 0))), 0.f, 1e-5f) << c.offset;
        } else {
            EXPECT_NEAR(glm::distance(n, Vector3(0, 1, 0)), 0.f, 1e-5f) << c.offset;
        }
        // The vertex on the edge both keep (z = 1) always matches.
        EXPECT_NEAR(glm::distance(mesh.Normals()[1], glm::normalize(Vector3(1, 1, 0))), 0.f, 1e-4f);
    }
}

TEST(NormalRecalculator, AVertexSumsEveryFaceItBelongsToWhateverTheAngle) {
    // One shared apex vertex over two faces 120 degrees apart.
    engine::Mesh mesh;
    mesh.SetVertices({{0, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0.5f, 0.8660254f, 0}});
    mesh.SetTriangles({0, 2, 1, 3, 1, 0});
    NormalRecalculator::RecalculateNormals(mesh, 10.f);
    const Vector3 floor(0, 1, 0),
        wall = glm::normalize(glm::cross(Vector3(0, 0, 1) - Vector3(0.5f, 0.8660254f, 0),
                                         Vector3(0, 0, 0) - Vector3(0.5f, 0.8660254f, 0)));
    EXPECT_NEAR(glm::distance(mesh.Normals()[0], glm::normalize(floor + wall)), 0.f, 1e-5f);
    EXPECT_NEAR(glm::distance(mesh.Normals()[2], floor), 0.f, 1e-5f);
    EXPECT_NEAR(glm::distance(mesh.Normals()[3], wall), 0.f, 1e-5f);
}

TEST(NormalRecalculator, KeysRoundHalvesToEvenAndHashByFnv) {
    using Key = NormalRecalculator::VertexKey;
    EXPECT_EQ(Key(Vector3(0.f)), Key(Vector3(0.000004f, 0.f, 0.f)));
    EXPECT_NE(Key(Vector3(0.f)), Key(Vector3(0.00002f, 0.f, 0.f)));
    const Key k(Vector3(1.f, -2.f, 0.5f));
    EXPECT_EQ(k._x, 100000);
    EXPECT_EQ(k._y, -200000);
    EXPECT_EQ(k._z, 50000);
    uint64_t h = 2166136261u;
    for (int64_t value : {k._x, k._y, k._z}) {
        h = (h ^ static_cast<uint64_t>(value)) * 16777619u;
    }
    EXPECT_EQ(k.Hash(), static_cast<uint32_t>(h) ^ static_cast<uint32_t>(h >> 32));
}

} // namespace
