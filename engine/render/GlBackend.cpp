// The OpenGL backend. Shaders are written once without a version line; the desktop build prefixes
// "#version 330 core", an OpenGL ES 3.0 build "#version 300 es" with a default float precision,
// so they keep to what both accept (in/out, layout locations, texture(), no double, no
// gl_FragColor). GL entry points come from the GL library's prototypes (glcorearb.h).
#include "engine/base/Log.h"
#include "engine/render/GlBackend_internal.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderBackend_internal.h"
#include "engine/render/Texture.h"

// Must come before glcorearb.h, which declares the functions themselves only when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cstddef>
#include <unordered_map>

namespace engine::detail {

namespace {

// GLSL wants the version directive first, so Compile puts the header ahead of the body as a
// separate source string.
const char* const kDesktopHeader = "#version 330 core\n";
// ES fragment shaders have no default float precision, so one is declared here.
const char* const kEsHeader = "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n";

// The attribute locations must match those BindGpuMesh sets up. The normal is left unnormalised
// here; the fragment shader does that after interpolation.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
uniform mat4 uMvp;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
void main() {
    vNormal = uNormalMatrix * aNormal;
    vColor = aColor;
    vUv = aUv;
    gl_Position = uMvp * vec4(aPosition, 1.0);
}
)";

// uLit blends between plain colour (0) and ambient plus diffuse light (1). uLightDirection is the
// way the light travels, hence the minus sign. With ambient 0.3, light 0.7 and a unit light
// direction 60 degrees off the normal, the factor is 0.3 + 0.7 * 0.5 = 0.65. A zero normal counts
// as pointing up, since normalising it would divide by zero.
const char* const kMeshFragment = R"(
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uLit;
out vec4 fragColor;
void main() {
    vec4 base = uColor * vColor * texture(uTexture, vUv);
    vec3 n = dot(vNormal, vNormal) > 0.0 ? normalize(vNormal) : vec3(0.0, 1.0, 0.0);
    float diffuse = max(dot(n, -uLightDirection), 0.0);
    vec3 light = mix(vec3(1.0), uAmbient + uLightColor * diffuse, uLit);
    fragColor = vec4(base.rgb * light, base.a);
}
)";

// Serves both world effects and the UI: Submit changes only uMvp between them. The locations
// differ from the mesh shader's (uv is 1, colour is 2) and must match the stream layout set in
// Init.
const char* const kStreamVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMvp;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uMvp * vec4(aPosition, 1.0);
}
)";

const char* const kStreamFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = vColor * texture(uTexture, vUv);
}
)";

// Returns 0 on failure, with the driver's log in `error` and the shader already deleted.
GLuint Compile(GLenum kind, const char* header, const char* body, std::string& error) {
    const GLuint shader = glCreateShader(kind);
    const char* parts[2] = {header, body};
    // A null length array means that both strings end at their terminating zero.
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The caller owns the program returned. On failure the result is 0, `error` tells which stage
// failed, and whatever was created on the way has been deleted.
GLuint Link(const char* header, const char* vertex, const char* fragment, std::string& error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, header, vertex, error);
    if (vs == 0) {
        return 0;
    }
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, header, fragment, error);
    if (fs == 0) {
        // The vertex shader did compile, and nothing else would delete it on this path.
        glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Detached, the shaders are deleted now rather than with the program: the driver frees their
    // compiled forms, which the linked program no longer needs.
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == 0) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        error = std::string("link: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// A byte offset into the bound buffer, as GL wants it.
const void* Offset(size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

// The layout of the vertex buffer: 36 bytes without padding, with the fields at offsets 0, 12, 24
// and 28. The attribute pointers take these from offsetof, so fields may move, but their types
// must agree with the formats given there.
struct MeshVertex {
    float position[3];
    float normal[3];
    uint32_t rgba;
    float uv[2];
};

class GlBackend;
// The backend that resource destruction is reported to. The hook's lambda captures nothing and
// finds its target through this pointer.
GlBackend* g_live = nullptr;

// Draws a FrameData with two programs: one for meshes, one for the vertex stream shared by effects
// and UI. GPU copies of meshes and textures are made at first use, kept in maps by resource id,
// renewed when the resource's version changes, and dropped through the destroyed hook. All of it,
// the destructor and Release included, needs the GL context to be current.
class GlBackend final : public RenderBackend {
    struct GpuMesh;

public:
    // On failure nothing is cleaned up here; the destructor does it, and deleting GL names that
    // are still 0 has no effect.
    bool Init(bool es, std::string& error) {
        const char* header = es ? kEsHeader : kDesktopHeader;
        _meshProgram = Link(header, kMeshVertex, kMeshFragment, error);
        // Skipped when the mesh program failed, so that `error` keeps the first message.
        _streamProgram = _meshProgram != 0 ? Link(header, kStreamVertex, kStreamFragment, error) : 0;
        if (_meshProgram == 0 || _streamProgram == 0) {
            return false;
        }
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        Log::Info(std::string("[Render] ") + (version != nullptr ? version : "unknown OpenGL version"));
        // Locations stay fixed once a program is linked, so they are looked up once. A uniform the
        // driver dropped gives -1, which glUniform calls ignore.
        const auto loc = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
        _mMvp = loc(_meshProgram, "uMvp");
        _mNormal = loc(_meshProgram, "uNormalMatrix");
        _mColor = loc(_meshProgram, "uColor");
        _mTexture = loc(_meshProgram, "uTexture");
        _mLightDir = loc(_meshProgram, "uLightDirection");
        _mLightColor = loc(_meshProgram, "uLightColor");
        _mAmbient = loc(_meshProgram, "uAmbient");
        _mLit = loc(_meshProgram, "uLit");
        _sMvp = loc(_streamProgram, "uMvp");
        _sTexture = loc(_streamProgram, "uTexture");

        // One white pixel stands for "no texture": multiplying by it leaves the colour as it is,
        // so the shaders need no untextured variant.
        const uint32_t white = 0xFFFFFFFFu;
        glGenTextures(1, &_white);
        glBindTexture(GL_TEXTURE_2D, _white);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
        // The default minifying filter expects mipmaps, and without them the texture would be
        // incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

        glGenVertexArrays(1, &_streamVao);
        glGenBuffers(1, &_streamVbo);
        glGenBuffers(1, &_streamIbo);
        glBindVertexArray(_streamVao);
        glBindBuffer(GL_ARRAY_BUFFER, _streamVbo);
        // The vertex array records this index buffer binding, and the attribute calls below record
        // the vertex buffer. Submit can therefore refill both buffers without describing the
        // layout again.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _streamIbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(StreamVertex),
                              Offset(offsetof(StreamVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(StreamVertex),
                              Offset(offsetof(StreamVertex, uv)));
        glEnableVertexAttribArray(2);
        // Normalised: a byte of 255 reaches the shader as 1.0.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(StreamVertex),
                              Offset(offsetof(StreamVertex, rgba)));
        glBindVertexArray(0);

        // Done last, so a backend whose shaders fail to build does not take the hook from one that
        // is working.
        g_live = this;
        SetResourceDestroyedHook([](uint64_t id) {
            if (g_live != nullptr) {
                g_live->Release(id);
            }
        });
        return true;
    }

    ~GlBackend() override {
        // A backend made to replace this one has already taken the hook over.
        if (g_live == this) {
            SetResourceDestroyedHook(nullptr);
            g_live = nullptr;
        }
        for (auto& [id, m] : _meshes) {
            DeleteMesh(m);
        }
        for (auto& [id, t] : _textures) {
            glDeleteTextures(1, &t.name);
        }
        glDeleteTextures(1, &_white);
        glDeleteBuffers(1, &_streamVbo);
        glDeleteBuffers(1, &_streamIbo);
        glDeleteVertexArrays(1, &_streamVao);
        glDeleteProgram(_meshProgram);
        glDeleteProgram(_streamProgram);
    }

    bool IsNull() const override { return false; }

    // Draws the frame in a fixed order: opaque meshes, transparent meshes, world effects, UI. Each
    // list is drawn in the order given; nothing is sorted here. Returns the number of draw calls
    // issued.
    int Submit(const FrameData& f) override {
        // Remembered for ReadPixels.
        _width = f.width;
        _height = f.height;
        int calls = 0;
        glViewport(0, 0, f.width, f.height);
        // glClear respects the depth mask, so with writes off the old depth would stay.
        glDepthMask(GL_TRUE);
        glClearColor(f.clearColor.r, f.clearColor.g, f.clearColor.b, f.clearColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glActiveTexture(GL_TEXTURE0);

        // Meshes: front faces wind clockwise (left-handed world, OpenGL's clip space).
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        glDisable(GL_BLEND);
        glUseProgram(_meshProgram);
        glUniform1i(_mTexture, 0);
        glUniform3f(_mLightDir, f.lightDirection.x, f.lightDirection.y, f.lightDirection.z);
        glUniform3f(_mLightColor, f.lightColor.r, f.lightColor.g, f.lightColor.b);
        glUniform3f(_mAmbient, f.ambient.r, f.ambient.g, f.ambient.b);
        for (const MeshDraw& d : f.opaque) {
            calls += DrawMesh(f, d);
        }
        // Transparent meshes are still hidden by opaque ones but write no depth, so they do not
        // hide what is drawn after them. Depth writes stay off for the stream as well.
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        for (const MeshDraw& d : f.transparent) {
            SetBlend(d.blend);
            calls += DrawMesh(f, d);
        }

        // The stream: effects in the world, then the UI on top.
        glDisable(GL_CULL_FACE);
        // Both stream passes use this program and one upload of vertices and indices; the draws
        // pick out their index ranges.
        glUseProgram(_streamProgram);
        glUniform1i(_sTexture, 0);
        glBindVertexArray(_streamVao);
        glBindBuffer(GL_ARRAY_BUFFER, _streamVbo);
        // New storage every frame, so the driver need not wait for draws that still read the
        // previous contents.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(f.vertices.size() * sizeof(StreamVertex)),
                     f.vertices.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _streamIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(f.indices.size() * sizeof(uint32_t)),
                     f.indices.data(), GL_STREAM_DRAW);
        // glm stores matrices by column, as GL expects, so no transposing is asked for.
        glUniformMatrix4fv(_sMvp, 1, GL_FALSE, &f.viewProjection[0][0]);
        for (const StreamDraw& d : f.world) {
            calls += DrawStream(d);
        }
        glDisable(GL_DEPTH_TEST);
        // From here on positions are in UI coordinates. DrawStream still applies the depth flag of
        // each draw.
        glUniformMatrix4fv(_sMvp, 1, GL_FALSE, &f.uiProjection[0][0]);
        for (const StreamDraw& d : f.ui) {
            calls += DrawStream(d);
        }
        // Unbound so that a later index buffer binding cannot alter the stream's vertex array.
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
        glDisable(GL_POLYGON_OFFSET_FILL);
        return calls;
    }

    // Reads the back buffer at the size of the last Submit, so call it after Submit and before the
    // buffers are swapped: a swap leaves the back buffer's contents undefined.
    bool ReadPixels(int& width, int& height, std::vector<uint8_t>& rgba) override {
        width = _width;
        height = _height;
        rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        std::vector<uint8_t> rows(rgba.size());
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        if (glGetError() != GL_NO_ERROR) {
            return false;
        }
        // GL reads from the bottom row up; pictures start at the top.
        const size_t stride = static_cast<size_t>(width) * 4;
        // With a height of 4, output row 0 is read row 3 and output row 3 is read row 0.
        for (int y = 0; y < height; ++y) {
            std::copy_n(rows.data() + static_cast<size_t>(height - 1 - y) * stride, stride,
                        rgba.data() + static_cast<size_t>(y) * stride);
        }
        return true;
    }

    // Uploads at once, whatever version was there, under an id chosen by the caller. DrawMesh then
    // finds the copy through keptMesh without needing the Mesh, and Release with the same id frees
    // it. Unlike BindMesh, this does not ask the mesh to let its arrays go.
    bool KeepMesh(uint64_t id, const Mesh& mesh) override {
        Upload(BindGpuMesh(id), mesh);
        glBindVertexArray(0);
        return true;
    }

    // The hook passes only an id, not its kind, so both maps are searched. An id that was never
    // uploaded is in neither, and nothing happens.
    void Release(uint64_t id) {
        if (auto it = _meshes.find(id); it != _meshes.end()) {
            DeleteMesh(it->second);
            _meshes.erase(it);
        }
        if (auto it = _textures.find(id); it != _textures.end()) {
            glDeleteTextures(1, &it->second.name);
            _textures.erase(it);
        }
    }

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        // The mesh version last uploaded by BindMesh; a different one on the mesh triggers a new
        // upload.
        uint64_t version = 0;
    };
    struct GpuTexture {
        GLuint name = 0;
        uint64_t version = 0;
    };

    // Deletes the GL objects only; the map entry, with its stale names, is left for the caller to
    // erase.
    static void DeleteMesh(GpuMesh& m) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.vao);
    }

    static void SetBlend(Blend blend) {
        if (blend == Blend::Additive) {
            // The source is scaled by its alpha and added to what is there, so it can only
            // brighten.
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        } else {
            // Alpha gets factors of its own so that blending does not eat into the target's
            // opacity: 0.5 over 1 gives 0.5 + 1 * 0.5 = 1, whereas the colour factors would give
            // 0.25 + 0.5 = 0.75.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
    }

    // Returns the GL texture for `t`, uploading it first if it is new or its version has changed.
    // Binds as a side effect, on the active unit, but not in the white case, so callers bind the
    // result themselves.
    GLuint TextureName(const Texture* t) {
        if (t == nullptr) {
            return _white;
        }
        GpuTexture& g = _textures[t->Id()];
        if (g.name == 0) {
            glGenTextures(1, &g.name);
        }
        glBindTexture(GL_TEXTURE_2D, g.name);
        if (g.version != t->Version()) {
            g.version = t->Version();
            // Rows are tightly packed. The default alignment of 4 would misread two-channel rows
            // of odd width, which are not a multiple of 4 bytes long.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            UploadPixels(*t);
            // The GL has its copy: pixels that can be made again need not stay on our side.
            t->LetPixelsGo();
            // Filter and wrap belong to the texture object, so setting them with each upload is
            // enough. A change to either shows only once the version changes too.
            const GLint filter = t->Filtered() ? GL_LINEAR : GL_NEAREST;
            const GLint wrap = t->Repeat() ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        }
        return g.name;
    }

    // A picture whose red, green and blue are equal everywhere (the UI atlas: white or clear, with
    // coverage in alpha) is kept as two channels, grey and alpha, read back as (grey, grey, grey,
    // alpha): half the GL's copy. Its rows go over in bands through a small scratch.
    void UploadPixels(const Texture& t) {
        const std::vector<uint8_t>& rgba = t.Pixels();
        bool grey = true;
        // Stops at the first coloured pixel, so only grey pictures are scanned to the end.
        for (size_t i = 0; grey && i < rgba.size(); i += 4) {
            grey = rgba[i] == rgba[i + 1] && rgba[i] == rgba[i + 2];
        }
        if (!grey) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.Width(), t.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         rgba.data());
            // Set back explicitly, because an earlier version of the same texture may have been
            // grey and left its swizzle behind.
            SetSwizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA);
            return;
        }
        // Only reserves the storage; the bands below fill it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, t.Width(), t.Height(), 0, GL_RG, GL_UNSIGNED_BYTE, nullptr);
        const auto width = static_cast<size_t>(t.Width());
        // At a width of 1024 a row takes 2048 bytes, so a band is 32 rows and a picture 512 high
        // goes over in 16 bands. At least one row is sent at a time, however wide the picture.
        const int bandRows = std::max(1, static_cast<int>(kUploadBandBytes / (width * 2)));
        for (int y = 0; y < t.Height(); y += bandRows) {
            const int rows = std::min(bandRows, t.Height() - y);
            // Resized for each band because the last one may be shorter, and the loop below takes
            // its length from here.
            _uploadGrey.resize(width * static_cast<size_t>(rows) * 2);
            const uint8_t* in = rgba.data() + static_cast<size_t>(y) * width * 4;
            for (size_t i = 0; i < _uploadGrey.size() / 2; ++i) {
                _uploadGrey[2 * i] = in[4 * i];
                _uploadGrey[2 * i + 1] = in[4 * i + 3];
            }
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, t.Width(), rows, GL_RG, GL_UNSIGNED_BYTE,
                            _uploadGrey.data());
        }
        // Red holds the grey and answers for all three colours; green holds the alpha.
        SetSwizzle(GL_RED, GL_RED, GL_RED, GL_GREEN);
    }

    // One parameter at a time: OpenGL ES 3.0 has no GL_TEXTURE_SWIZZLE_RGBA.
    static void SetSwizzle(GLint r, GLint g, GLint b, GLint a) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, r);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, g);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, b);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, a);
    }

    // The GPU mesh under `id`, made (with its vertex layout) the first time; its vertex array bound.
    GpuMesh& BindGpuMesh(uint64_t id) {
        // A new entry starts with vao 0, which marks it as not yet made. The reference stays good
        // while other entries are added, since unordered_map does not move its elements.
        GpuMesh& g = _meshes[id];
        if (g.vao == 0) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            // Recorded in the vertex array: binding that array later brings this index buffer with
            // it, and Upload relies on this.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  Offset(offsetof(MeshVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  Offset(offsetof(MeshVertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex),
                                  Offset(offsetof(MeshVertex, rgba)));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  Offset(offsetof(MeshVertex, uv)));
        } else {
            glBindVertexArray(g.vao);
        }
        return g;
    }

    // Leaves the mesh's vertex array bound for the draw, with the GPU copy up to date.
    void BindMesh(const Mesh& mesh) {
        GpuMesh& g = BindGpuMesh(mesh.Id());
        if (g.version != mesh.Version()) {
            g.version = mesh.Version();
            Upload(g, mesh);
            // The GL has its copy: a mesh that can make its arrays again need not keep them.
            mesh.LetGeometryGo();
        }
    }

    // The vertices go over in runs of a small scratch: the GL keeps a copy of its own, so a scratch
    // of the whole mesh (a static batch: megabytes) would only add to the peak.
    void Upload(GpuMesh& g, const Mesh& mesh) {
        // The vertex count governs the copy, so normals, UVs and colours must each have at least
        // that many entries.
        const size_t count = static_cast<size_t>(mesh.VertexCount());
        const std::vector<Vector3>& positions = mesh.Vertices();
        const std::vector<Vector3>& normals = mesh.Normals();
        const std::vector<Vector2>& uvs = mesh.UVs();
        const std::vector<Color>& colors = mesh.Colors();
        // Unlike the index buffer, this binding is not part of the vertex array, so it has to be
        // made again here.
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(MeshVertex)), nullptr,
                     GL_STATIC_DRAW);
        _upload.resize(std::min(count, kUploadRunVertices));
        // 10000 vertices go over in runs of 4096, 4096 and 1808.
        for (size_t first = 0; first < count; first += kUploadRunVertices) {
            const size_t run = std::min(kUploadRunVertices, count - first);
            for (size_t k = 0; k < run; ++k) {
                const Vector3& p = positions[first + k];
                const Vector3& n = normals[first + k];
                const Vector2& uv = uvs[first + k];
                _upload[k] = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, PackColor(colors[first + k]), {uv.x, uv.y}};
            }
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(MeshVertex)),
                            static_cast<GLsizeiptr>(run * sizeof(MeshVertex)), _upload.data());
        }
        // Goes to whichever index buffer the bound vertex array holds, so the mesh's own array
        // must be bound when Upload is called.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh.Triangles().size() * sizeof(uint32_t)),
                     mesh.Triangles().data(), GL_STATIC_DRAW);
    }

    // Returns the number of draw calls made, 0 or 1, for Submit's total. Expects the mesh program
    // to be in use.
    int DrawMesh(const FrameData& f, const MeshDraw& d) {
        if (d.indexCount <= 0) {
            return 0;
        }
        // A kept mesh is drawn from its GPU copy alone and d.mesh is not touched. If the id is
        // unknown, for instance after Release, nothing is drawn.
        if (d.keptMesh != 0) {
            const auto kept = _meshes.find(d.keptMesh);
            if (kept == _meshes.end()) {
                return 0;
            }
            glBindVertexArray(kept->second.vao);
        } else {
            BindMesh(*d.mesh);
        }
        const Matrix4 mvp = f.viewProjection * d.model;
        // The inverse transpose keeps normals perpendicular under uneven scaling: a model
        // stretched by 2 along x has the x of its normals halved, not doubled.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(d.model)));
        glUniformMatrix4fv(_mMvp, 1, GL_FALSE, &mvp[0][0]);
        glUniformMatrix3fv(_mNormal, 1, GL_FALSE, &normalMatrix[0][0]);
        glUniform4f(_mColor, d.color.r, d.color.g, d.color.b, d.color.a);
        glUniform1f(_mLit, d.lit ? 1.f : 0.f);
        glBindTexture(GL_TEXTURE_2D, TextureName(d.texture));
        // The start is a byte offset into the index buffer: index 300 begins at byte 1200.
        glDrawElements(GL_TRIANGLES, d.indexCount, GL_UNSIGNED_INT,
                       Offset(static_cast<size_t>(d.indexStart) * sizeof(uint32_t)));
        return 1;
    }

    // Sets blending, depth test and polygon offset both ways on every call, so no draw inherits
    // them from the one before.
    int DrawStream(const StreamDraw& d) {
        if (d.indexCount == 0) {
            return 0;
        }
        SetBlend(d.blend);
        if (d.depthTest) {
            glEnable(GL_DEPTH_TEST);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        if (d.polygonOffset) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Negative values pull the surface towards the viewer in depth, so a picture lying on
            // another surface passes the depth test instead of flickering against it.
            glPolygonOffset(-1.f, -4.f);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        glBindTexture(GL_TEXTURE_2D, TextureName(d.texture));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.indexCount), GL_UNSIGNED_INT,
                       Offset(static_cast<size_t>(d.firstIndex) * sizeof(uint32_t)));
        return 1;
    }

    GLuint _meshProgram = 0, _streamProgram = 0;
    GLint _mMvp = -1, _mNormal = -1, _mColor = -1, _mTexture = -1, _mLightDir = -1, _mLightColor = -1,
          _mAmbient = -1, _mLit = -1;
    GLint _sMvp = -1, _sTexture = -1;
    GLuint _white = 0;
    GLuint _streamVao = 0, _streamVbo = 0, _streamIbo = 0;
    // GPU copies by resource id. Meshes uploaded through KeepMesh share this map with those
    // uploaded at first draw.
    std::unordered_map<uint64_t, GpuMesh> _meshes;
    std::unordered_map<uint64_t, GpuTexture> _textures;
    // Bounds the vertex scratch: 4096 vertices of 36 bytes are 147456 bytes.
    static constexpr size_t kUploadRunVertices = 4096;
    static constexpr size_t kUploadBandBytes = 65536;
    std::vector<MeshVertex> _upload;
    std::vector<uint8_t> _uploadGrey; // grey and alpha rows of a two-channel picture
    // Size of the last submitted frame; 1 x 1 until there is one.
    int _width = 1, _height = 1;
};

} // namespace

// The caller owns the result, and gets nullptr, with the reason logged, if a shader does not
// build. The GL context must already be current.
RenderBackend* CreateGlBackend(bool es) {
    auto* backend = new GlBackend();
    std::string error;
    if (!backend->Init(es, error)) {
        Log::Error("[Render] OpenGL shaders do not build: " + error);
        delete backend;
        return nullptr;
    }
    return backend;
}

// Compiles and links both programs for the chosen dialect and throws them away, without making a
// backend. Stops at the first failure and leaves its message in `error`.
bool BuildShaders(bool es, std::string& error) {
    const char* header = es ? kEsHeader : kDesktopHeader;
    for (const auto& [vs, fs] :
         {std::pair{kMeshVertex, kMeshFragment}, std::pair{kStreamVertex, kStreamFragment}}) {
        const GLuint program = Link(header, vs, fs, error);
        if (program == 0) {
            return false;
        }
        glDeleteProgram(program);
    }
    return true;
}

} // namespace engine::detail
