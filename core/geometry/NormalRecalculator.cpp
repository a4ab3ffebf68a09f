/*
 * Rebuilds one normal per vertex from the triangles around it, smoothing across vertices that
 * share a quantised position. RecalculateNormals first makes a unit normal for each triangle while
 * numbering the distinct positions through a hash map of VertexKeys, then sorts the triangle
 * corners by position group, and last sums the fitting face normals for each vertex of a group.
 * Groups span sub-meshes, so a border between two of them does not break the smoothing. Corners,
 * groups and faces refer to each other by index, so the order in which the triangles are walked
 * ties these tables together.
 */
#include "core/geometry/NormalRecalculator.h"

#include <cmath>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace {

// Held in 64 bits so that the products in Hash carry into the upper half, which is folded back in
// at the end.
constexpr uint64_t FNV32Init = 2166136261u;
constexpr uint64_t FNV32Prime = 16777619u;

// Lets the map use VertexKey's own hash. Keys that collide are still told apart by operator==, so
// a collision costs time but never merges two positions.
struct KeyHash {
    size_t operator()(const NormalRecalculator::VertexKey& k) const { return k.Hash(); }
};

// Widening to double before the multiplication keeps digits a float product would lose. Cells have
// fixed borders: 0.000004 becomes 0 and 0.000006 becomes 1, so two points that close can still get
// different keys.
int64_t Quantised(float coordinate) {
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<int64_t>(
        std::nearbyint(static_cast<double>(coordinate) * NormalRecalculator::_normalsTolerance));
}

} // namespace

NormalRecalculator::VertexKey::VertexKey(const engine::Vector3& position)
    : _x(Quantised(position.x)), _y(Quantised(position.y)), _z(Quantised(position.z)) {}

uint32_t NormalRecalculator::VertexKey::Hash() const {
    // Each coordinate is mixed in as a whole 64-bit value, and the order x, y, z matters: swapped
    // coordinates generally hash differently.
    uint64_t h = FNV32Init;
    for (int64_t value : {_x, _y, _z}) {
        h ^= static_cast<uint64_t>(value);
        h *= FNV32Prime;
    }
    return static_cast<uint32_t>(h) ^ static_cast<uint32_t>(h >> 32);
}

// Indices and sub-mesh ranges are used unchecked: each range must lie within the index list and
// each index below the vertex count.
void NormalRecalculator::RecalculateNormals(engine::Mesh& mesh, float angle) {
    // Face normals have unit length, so their dot product is the cosine of the angle between them
    // and can be compared directly: 60 degrees gives 0.5, and a larger angle gives a lower
    // threshold that admits more faces.
    const double threshold = std::cos(static_cast<double>(angle) * std::numbers::pi / 180.0);
    const std::vector<engine::Vector3>& v = mesh.Vertices();
    const std::vector<uint32_t>& indices = mesh.Triangles();
    std::vector<engine::SubMesh> subMeshes = mesh.SubMeshes();
    // A mesh without sub-meshes is treated as one that covers the whole index list; the entry goes
    // into the local copy only.
    if (subMeshes.empty() && !indices.empty()) {
        subMeshes.push_back(engine::SubMesh{0, static_cast<int>(indices.size())});
    }

    // The face normals of every sub-mesh, one after the other; faceStart[s] is sub-mesh s's first.
    std::vector<int> faceStart(subMeshes.size() + 1, 0);
    // Index counts of 6 and 9 give starts 0, 2, 5. The division drops an incomplete triangle at
    // the end of a sub-mesh, as the loop below does.
    for (size_t s = 0; s < subMeshes.size(); ++s) {
        faceStart[s + 1] = faceStart[s] + subMeshes[s].indexCount / 3;
    }
    std::vector<engine::Vector3> faceNormals(static_cast<size_t>(faceStart.back()));

    // Positions by key: each distinct key is a group, numbered in the order first seen.
    std::unordered_map<VertexKey, int, KeyHash> groupOfKey;
    groupOfKey.reserve(v.size());
    // -1 means no triangle has reached the vertex yet, so its key is built once, however many
    // triangles use it.
    std::vector<int> groupOfVertex(v.size(), -1);
    std::vector<VertexEntry> corners;
    corners.reserve(static_cast<size_t>(faceStart.back()) * 3);
    std::vector<int> cornerGroup;
    cornerGroup.reserve(corners.capacity());
    for (size_t s = 0; s < subMeshes.size(); ++s) {
        const int start = subMeshes[s].indexStart;
        for (int t = 0; t < subMeshes[s].indexCount / 3; ++t) {
            const uint32_t* tri = &indices[static_cast<size_t>(start + 3 * t)];
            const engine::Vector3 e1 = v[tri[1]] - v[tri[0]], e2 = v[tri[2]] - v[tri[0]];
            // Normalising removes the triangle's area from the cross product, so large and small
            // faces weigh the same in the sums.
            faceNormals[static_cast<size_t>(faceStart[s] + t)] = engine::math::Normalized(glm::cross(e1, e2));
            for (int corner = 0; corner < 3; ++corner) {
                const uint32_t vertex = tri[corner];
                int& group = groupOfVertex[vertex];
                if (group < 0) {
                    // For a new key the map's size before insertion is the next free group number;
                    // for a known key emplace inserts nothing and returns the number already
                    // stored.
                    group = groupOfKey.emplace(VertexKey(v[vertex]), static_cast<int>(groupOfKey.size()))
                                .first->second;
                }
                corners.push_back(VertexEntry{static_cast<int>(s), t, static_cast<int>(vertex)});
                cornerGroup.push_back(group);
            }
        }
    }

    // The entries of each group, in the order they were met (a stable counting sort).
    const size_t groupCount = groupOfKey.size();
    // Counts are stored one place up so that the running sum turns them into starts: corner groups
    // 0, 1, 0 give 0, 2, 1, then 0, 2, 3, and byGroup becomes 0, 2, 1.
    std::vector<int> groupStart(groupCount + 1, 0);
    for (int g : cornerGroup) {
        ++groupStart[static_cast<size_t>(g) + 1];
    }
    for (size_t g = 0; g < groupCount; ++g) {
        groupStart[g + 1] += groupStart[g];
    }
    std::vector<int> fill(groupStart.begin(), groupStart.end() - 1);
    std::vector<int> byGroup(corners.size());
    for (size_t c = 0; c < corners.size(); ++c) {
        byGroup[static_cast<size_t>(fill[static_cast<size_t>(cornerGroup[c])]++)] = static_cast<int>(c);
    }

    const auto faceOf = [&](const VertexEntry& e) -> const engine::Vector3& {
        return faceNormals[static_cast<size_t>(faceStart[static_cast<size_t>(e.MeshIndex)] +
                                               e.TriangleIndex)];
    };
    // A vertex takes the sum made for its last entry in its group (each entry overwrites the one
    // before), so only that entry's sum is made.
    std::vector<int> lastEntry(v.size(), -1);
    // Vertices that no triangle uses keep this zero normal.
    std::vector<engine::Vector3> normals(v.size(), engine::Vector3(0.f));
    for (size_t g = 0; g < groupCount; ++g) {
        const int begin = groupStart[g], end = groupStart[g + 1];
        for (int i = begin; i < end; ++i) {
            // A vertex belongs to exactly one group, so lastEntry needs no reset between groups.
            lastEntry[static_cast<size_t>(
                corners[static_cast<size_t>(byGroup[static_cast<size_t>(i)])].VertexIndex)] = i;
        }
        for (int i = begin; i < end; ++i) {
            const VertexEntry& left = corners[static_cast<size_t>(byGroup[static_cast<size_t>(i)])];
            if (lastEntry[static_cast<size_t>(left.VertexIndex)] != i) {
                continue;
            }
            const engine::Vector3& leftFace = faceOf(left);
            engine::Vector3 sum(0.f);
            for (int j = begin; j < end; ++j) {
                const VertexEntry& right = corners[static_cast<size_t>(byGroup[static_cast<size_t>(j)])];
                const engine::Vector3& rightFace = faceOf(right);
                // Faces are compared with the face of the vertex's last entry, not with the
                // growing sum, so the order of the triangles can affect which neighbours join. The
                // index test comes first so that the vertex's own faces count at any angle.
                if (right.VertexIndex == left.VertexIndex ||
                    static_cast<double>(glm::dot(leftFace, rightFace)) >= threshold) {
                    sum += rightFace;
                }
            }
            normals[static_cast<size_t>(left.VertexIndex)] = engine::math::Normalized(sum);
        }
    }
    mesh.SetNormals(std::move(normals));
}
