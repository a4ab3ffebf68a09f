/*
 * Keeps a material's named properties in three short lists, one per value type, searched from
 * front to back. Setting a name overwrites its entry or appends one; reading a missing name
 * returns a default and adds nothing.
 */
#include "engine/render/Material.h"

#include <algorithm>

namespace engine {

namespace {

template <class List> auto FindNamed(List& list, std::string_view name) {
    return std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == name; });
}

template <class List, class Value> void SetNamed(List& list, std::string_view name, Value&& value) {
    if (auto it = FindNamed(list, name); it != list.end()) {
        // Overwriting in place keeps names unique within a list, so the first match is the only
        // one.
        it->second = std::forward<Value>(value);
    } else {
        list.emplace_back(std::string(name), std::forward<Value>(value));
    }
}

} // namespace

Material::Material(std::string name, const Color& color, bool lit, RenderMode mode)
    : _name(std::move(name)), _lit(lit), _mode(mode) {
    // The tint exists from the start; without it GetColor() would read clear on a new material.
    _colors.emplace_back(kColor, color);
}

std::shared_ptr<Material> Material::Clone() const {
    // The property lists are copied but the textures in them are shared pointers, so both
    // materials refer to the same Texture objects until one is given another.
    auto copy = std::make_shared<Material>(*this);
    copy->_name = _name + " (Instance)";
    return copy;
}

void Material::SetColor(std::string_view name, const Color& color) {
    SetNamed(_colors, name, color);
}

Color Material::GetColor(std::string_view name) const {
    const auto it = FindNamed(_colors, name);
    return it != _colors.end() ? it->second : Color::Clear();
}

bool Material::HasColor(std::string_view name) const {
    return FindNamed(_colors, name) != _colors.end();
}

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    // A null texture is stored as an entry too, so HasProperty still answers true for that name.
    SetNamed(_textures, name, std::move(texture));
}

const std::shared_ptr<Texture>& Material::GetTexture(std::string_view name) const {
    // Static because a reference is returned, which must outlive the call.
    static const std::shared_ptr<Texture> none;
    const auto it = FindNamed(_textures, name);
    return it != _textures.end() ? it->second : none;
}

void Material::SetFloat(std::string_view name, float value) {
    SetNamed(_floats, name, value);
}

float Material::GetFloat(std::string_view name, float fallback) const {
    const auto it = FindNamed(_floats, name);
    return it != _floats.end() ? it->second : fallback;
}

bool Material::HasProperty(std::string_view name) const {
    return FindNamed(_colors, name) != _colors.end() || FindNamed(_textures, name) != _textures.end() ||
           FindNamed(_floats, name) != _floats.end();
}

} // namespace engine
