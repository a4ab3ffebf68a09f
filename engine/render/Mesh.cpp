/*
 * Fills triangle meshes through checked setters, computes their normals and bounds, and runs
 * deferred build code on demand. Every geometry setter except SetGeometry and Clear first calls
 * Built(), which runs a pending build; those two drop the build because they replace everything.
 * Each successful change raises _version, and LetGeometryGo frees arrays only while _version still
 * equals _madeVersion. Positions go in first, then the per-vertex arrays and triangles, then
 * sub-meshes, since each is checked against what came before.
 */
#include "engine/render/Mesh.h"

#include "engine/render/RenderBackend_internal.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace engine {

namespace {
// The counter starts at 1 and is atomic, so ids stay distinct even when drawn from several
// threads.
uint64_t NextResourceId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}
} // namespace

// Draws on the counter that meshes use, so an id given here never equals a mesh's.
uint64_t detail::NewResourceId() {
    return NextResourceId();
}

void Bounds::SetMinMax(const Vector3& min, const Vector3& max) {
    center = (min + max) * 0.5f;
    extents = (max - min) * 0.5f;
}

void Bounds::Encapsulate(const Vector3& point) {
    SetMinMax(glm::min(Min(), point), glm::max(Max(), point));
}

void Bounds::Encapsulate(const Bounds& other) {
    SetMinMax(glm::min(Min(), other.Min()), glm::max(Max(), other.Max()));
}

// Points exactly on a face count as inside.
bool Bounds::Contains(const Vector3& p) const {
    const Vector3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

Bounds Bounds::Transformed(const Matrix4& m) const {
    // The new extents are the absolute linear part applied to the old ones.
    const Vector3 c = Vector3(m * Vector4(center, 1.f));
    Vector3 e(0.f);
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) {
            // glm indexes by column, then row. Example: a quarter turn about z takes extents (2,
            // 1, 0) to (1, 2, 0), as x gets |-1| * 1 and y gets |1| * 2.
            e[row] += std::fabs(m[col][row]) * extents[col];
        }
    }
    Bounds b;
    b.center = c;
    b.extents = e;
    return b;
}

Mesh::Mesh(std::string name) : _name(std::move(name)), _id(NextResourceId()) {}

// Built() runs in the first geometry initialiser, so the arrays copied after it are already made.
// The copy takes a new id and no build code, so LetGeometryGo leaves its arrays alone.
Mesh::Mesh(const Mesh& other)
    : _name(other._name), _positions(other.Built()._positions), _normals(other._normals),
      _colors(other._colors), _uvs(other._uvs), _tangents(other._tangents), _indices(other._indices),
      _subMeshes(other._subMeshes), _bounds(other._bounds), _id(NextResourceId()) {}

std::shared_ptr<Mesh> Mesh::Deferred(std::string name, Build build) {
    auto mesh = std::make_shared<Mesh>(std::move(name));
    // Copied before the move below empties `build`; this copy serves the later rebuilds.
    mesh->_remake = build;
    mesh->_build = std::move(build);
    return mesh;
}

void Mesh::RunBuild() {
    // Taken out first: the setters it calls read the mesh as made.
    Build build = std::move(_build);
    // A moved-from std::function may still hold a target, and a setter's Built() would then enter
    // RunBuild again.
    _build = nullptr;
    const bool again = _gone;
    // Cleared before the build so that counts and bounds read inside it come from the live arrays,
    // not the saved values.
    _gone = false;
    build(*this);
    if (again) {
        _version = _madeVersion; // the same geometry as before it went: no new upload
    } else {
        // Example: a first build calling SetVertices and SetTriangles takes the version from 1 to
        // 3. A rebuild counts on to 5 and is set back to 3.
        _madeVersion = _version;
    }
}

void Mesh::LetGeometryGo() const {
    if (!_remake || _build || _version != _madeVersion) {
        return; // not made by Deferred, not made yet, or changed since
    }
    auto& self = const_cast<Mesh&>(*this);
    // The counts must be saved before the swaps empty the arrays.
    _goneVertices = static_cast<int>(_positions.size());
    _goneIndices = static_cast<int>(_indices.size());
    // Swapping with an empty temporary releases the memory; clear() would keep the capacity.
    std::vector<Vector3>().swap(self._positions);
    std::vector<Vector3>().swap(self._normals);
    std::vector<Color>().swap(self._colors);
    std::vector<Vector2>().swap(self._uvs);
    std::vector<Vector4>().swap(self._tangents);
    std::vector<uint32_t>().swap(self._indices);
    self._build = _remake;
    _gone = true;
}

Mesh::~Mesh() {
    detail::NotifyResourceDestroyed(_id);
}

void Mesh::SetVertices(std::vector<Vector3> positions) {
    Built();
    const size_t n = positions.size();
    _positions = std::move(positions);
    if (_normals.size() != n) {
        _normals.assign(n, Vector3(0.f));
    }
    if (_colors.size() != n) {
        _colors.assign(n, Color::White());
    }
    if (_uvs.size() != n) {
        _uvs.assign(n, Vector2(0.f));
    }
    // Tangents are optional, so a mismatch empties them rather than filling in defaults.
    if (!_tangents.empty() && _tangents.size() != n) {
        _tangents.clear();
    }
    RecalculateBounds();
    Changed();
}

namespace {
void CheckLength(size_t got, size_t want, const char* what) {
    if (got != want) {
        throw std::invalid_argument(std::string("Mesh: ") + what + " must have one entry per vertex");
    }
}
} // namespace

void Mesh::SetNormals(std::vector<Vector3> normals) {
    Built();
    // Needs Built() first: a deferred mesh has no positions to compare with until then.
    CheckLength(normals.size(), _positions.size(), "normals");
    _normals = std::move(normals);
    Changed();
}

void Mesh::SetColors(std::vector<Color> colors) {
    Built();
    CheckLength(colors.size(), _positions.size(), "colours");
    _colors = std::move(colors);
    Changed();
}

void Mesh::SetUVs(std::vector<Vector2> uvs) {
    Built();
    CheckLength(uvs.size(), _positions.size(), "texture coordinates");
    _uvs = std::move(uvs);
    Changed();
}

// Resets any split made earlier, so SetSubMeshes must come after it.
void Mesh::SetTriangles(std::vector<uint32_t> indices) {
    Built();
    if (indices.size() % 3 != 0) {
        throw std::out_of_range("Mesh: the index count must be a multiple of 3");
    }
    for (uint32_t i : indices) {
        if (i >= _positions.size()) {
            throw std::out_of_range("Mesh: a triangle index is beyond the vertex count");
        }
    }
    _indices = std::move(indices);
    _subMeshes.assign(1, SubMesh{0, static_cast<int>(_indices.size())});
    Changed();
}

// Ranges may overlap or leave triangles out; only the ends of the list are checked.
void Mesh::SetSubMeshes(std::vector<SubMesh> subMeshes) {
    Built();
    for (const SubMesh& s : subMeshes) {
        if (s.indexStart < 0 || s.indexCount < 0 ||
            s.indexStart + s.indexCount > static_cast<int>(_indices.size())) {
            throw std::out_of_range("Mesh: a sub-mesh lies outside the index list");
        }
    }
    _subMeshes = std::move(subMeshes);
    Changed();
}

// All checks come before the first write, so a throw leaves the mesh as it was. The spans must not
// view this mesh's own arrays, which are overwritten while being read.
void Mesh::SetGeometry(std::span<const Vector3> positions, std::span<const Vector3> normals,
                       std::span<const Vector2> uvs, std::span<const uint32_t> indices) {
    const size_t n = positions.size();
    if (!normals.empty()) {
        CheckLength(normals.size(), n, "normals");
    }
    if (!uvs.empty()) {
        CheckLength(uvs.size(), n, "texture coordinates");
    }
    if (indices.size() % 3 != 0) {
        throw std::out_of_range("Mesh: the index count must be a multiple of 3");
    }
    for (uint32_t i : indices) {
        if (i >= n) {
            throw std::out_of_range("Mesh: a triangle index is beyond the vertex count");
        }
    }
    // Must happen before RecalculateBounds below, whose Built() would otherwise run the old build
    // over the new arrays.
    _build = nullptr; // every array is replaced: what it would have made is not needed
    _remake = nullptr;
    _gone = false;
    _positions.assign(positions.begin(), positions.end());
    if (normals.empty()) {
        _normals.assign(n, Vector3(0.f));
    } else {
        _normals.assign(normals.begin(), normals.end());
    }
    if (uvs.empty()) {
        _uvs.assign(n, Vector2(0.f));
    } else {
        _uvs.assign(uvs.begin(), uvs.end());
    }
    _colors.assign(n, Color::White());
    _tangents.clear(); // none given
    _indices.assign(indices.begin(), indices.end());
    _subMeshes.assign(1, SubMesh{0, static_cast<int>(_indices.size())});
    RecalculateBounds();
    Changed();
}

void Mesh::SetTangents(std::vector<Vector4> tangents) {
    Built();
    CheckLength(tangents.size(), _positions.size(), "tangents");
    _tangents = std::move(tangents);
    Changed();
}

void Mesh::Clear() {
    _build = nullptr; // what it would have made goes anyway
    _remake = nullptr;
    _gone = false;
    _positions.clear();
    _tangents.clear();
    _normals.clear();
    _colors.clear();
    _uvs.clear();
    _indices.clear();
    _subMeshes.clear();
    _bounds = Bounds{};
    Changed();
}

void Mesh::RecalculateNormals() {
    Built();
    std::vector<Vector3> n(_positions.size(), Vector3(0.f));
    // Written as t + 2 < size because size() - 2 would wrap round on an empty list.
    for (size_t t = 0; t + 2 < _indices.size(); t += 3) {
        const uint32_t a = _indices[t], b = _indices[t + 1], c = _indices[t + 2];
        // Not normalised: larger faces weigh more.
        const Vector3 face = glm::cross(_positions[b] - _positions[a], _positions[c] - _positions[a]);
        n[a] += face;
        n[b] += face;
        n[c] += face;
    }
    for (Vector3& v : n) {
        v = math::Normalized(v);
    }
    _normals = std::move(n);
    Changed();
}

// Leaves _version alone, so calling it by itself does not mark the geometry as changed.
void Mesh::RecalculateBounds() {
    Built();
    if (_positions.empty()) {
        _bounds = Bounds{};
        return;
    }
    // Starts from a real vertex; starting from a default Bounds would always take in the origin.
    Vector3 lo = _positions[0], hi = _positions[0];
    for (const Vector3& p : _positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    _bounds.SetMinMax(lo, hi);
}

} // namespace engine
