#pragma once
// Vertex normals with a smoothing angle: vertices at the same position (to 1/100000 of a unit)
// share their normals across faces whose normals differ by less than the angle, so hard edges
// stay hard and curved surfaces are smooth even where the mesh splits its vertices (seams of
// texture coordinates or colours). A vertex always sums every face it belongs to.

#include "engine/render/Mesh.h"

#include <cstddef>
#include <cstdint>

class NormalRecalculator {
public:
    // Positions are quantised to 1/_normalsTolerance of a unit.
    static constexpr double _normalsTolerance = 100000.0;

    // A position quantised: each coordinate times the tolerance, rounded halves to even.
    struct VertexKey {
        int64_t _x;
        int64_t _y;
        int64_t _z;

        explicit VertexKey(const engine::Vector3& position);
        bool operator==(const VertexKey&) const = default;
        // FNV-1 over the three values in 64-bit arithmetic, folded to 32 bits.
        uint32_t Hash() const;
    };

    struct VertexEntry {
        int MeshIndex;     // sub-mesh
        int TriangleIndex; // within the sub-mesh
        int VertexIndex;   // into the vertex array
    };

    // Writes the mesh's normals; `angle` in degrees. Faces meeting at less than the angle are
    // smoothed together.
    static void RecalculateNormals(engine::Mesh& mesh, float angle);
};
