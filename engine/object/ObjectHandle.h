#pragma once
// A handle to a game object that outlives it safely: an index into the object table plus the
// generation of that slot. Get() gives nullptr once the object is destroyed, never a dangling pointer.

#include <cstdint>

namespace engine {

class GameObject;

struct ObjectHandle {
    uint32_t index = 0;
    uint32_t generation = 0; // 0 never names a live object

    GameObject* Get() const;
    bool IsAlive() const { return Get() != nullptr; }
    bool operator==(const ObjectHandle&) const = default;
};

} // namespace engine
