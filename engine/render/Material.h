#pragma once
// How a surface is drawn: lit or unlit, opaque or blended, with named colour, texture and float
// properties. The renderers read "_Color" (tint, default white), "_MainTex" (texture; none means
// plain white) and, for decals, "_ShadowTex"; any other name is kept for the game's own use
// ("_TintColor", ...). Materials are shared between renderers (std::shared_ptr); a renderer's own
// instance (Renderer::GetMaterial) is a copy that only it uses.

#include "engine/base/Color.h"
#include "engine/render/Texture.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class RenderMode { Opaque, Transparent, Additive };

class Material {
public:
    static constexpr const char* kColor = "_Color";
    static constexpr const char* kMainTex = "_MainTex";

    explicit Material(std::string name = "Material", const Color& color = Color::White(), bool lit = true,
                      RenderMode mode = RenderMode::Opaque);
    static std::shared_ptr<Material> Create(std::string name, const Color& color, bool lit = true,
                                            RenderMode mode = RenderMode::Opaque) {
        return std::make_shared<Material>(std::move(name), color, lit, mode);
    }
    // A copy with the same properties, named "<name> (Instance)".
    std::shared_ptr<Material> Clone() const;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    bool Lit() const { return _lit; }
    void SetLit(bool lit) { _lit = lit; }
    RenderMode Mode() const { return _mode; }
    void SetMode(RenderMode mode) { _mode = mode; }

    void SetColor(std::string_view name, const Color& color);
    // A colour never set reads clear (0, 0, 0, 0); HasColor tells the two apart.
    Color GetColor(std::string_view name) const;
    bool HasColor(std::string_view name) const;
    // The tint, "_Color".
    void SetColor(const Color& color) { SetColor(kColor, color); }
    Color GetColor() const { return GetColor(kColor); }

    void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
    // nullptr when not set.
    const std::shared_ptr<Texture>& GetTexture(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    // `fallback` when not set.
    float GetFloat(std::string_view name, float fallback = 0.f) const;
    bool HasProperty(std::string_view name) const;

private:
    std::string _name;
    bool _lit;
    RenderMode _mode;
    // Few properties per material: a short list beats a map.
    std::vector<std::pair<std::string, Color>> _colors;
    std::vector<std::pair<std::string, std::shared_ptr<Texture>>> _textures;
    std::vector<std::pair<std::string, float>> _floats;
};

} // namespace engine
