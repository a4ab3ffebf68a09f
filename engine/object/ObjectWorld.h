#pragma once
// The registry behind all game objects: the handle table, the list of components that take
// per-frame calls, and the queues of deferred destruction. The runtime drives it in its frame
// order; nothing else should need it.

#include "engine/object/ObjectHandle.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Component;
class GameObject;

class ObjectWorld {
public:
    static ObjectWorld& Instance();

    // Frame phases, in the order the runtime calls them.
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    // Destroys what was marked this frame (and delayed destroys that are due).
    void FlushDestroyed();

    // Called when a component's object is deactivated or the component destroyed (not when only
    // the component is disabled); the routine scheduler hooks in here to stop its routines.
    using ComponentStoppedHook = void (*)(Component&);
    void SetComponentStoppedHook(ComponentStoppedHook hook) { _stoppedHook = hook; }

    size_t ActiveComponentCount() const { return _active.size() - _holes; }
    size_t LiveObjectCount() const { return _liveObjects; }

    // --- used by the object classes ---
    ObjectHandle Register(GameObject& object);
    void Unregister(const ObjectHandle& handle);
    GameObject* Resolve(const ObjectHandle& handle) const;
    int NextInstanceId() { return _nextInstanceId += 2; }
    void StartCalls(Component& c); // the component became active and enabled
    // It no longer is; `ownerStopped` when that is because its object went inactive or away.
    void StopCalls(Component& c, bool ownerStopped = true);
    void QueueDestroy(GameObject& object, float delay);
    void QueueDestroy(Component& component);
    // Runs OnDisable/OnDestroy of the subtree and frees it, now.
    void DestroyNow(GameObject& object);
    // Forgets everything (tests): every scene must already be gone.
    void Reset();

private:
    struct Slot {
        GameObject* object = nullptr;
        uint32_t generation = 1;
    };
    struct Delayed {
        ObjectHandle handle;
        double atScaledTime;
    };
    struct ComponentDestroy {
        ObjectHandle owner;
        Component* component;
    };

    void RunPendingStarts();
    template <class Call> void RunPhase(unsigned char bit, Call call);
    void CompactActive();
    void CallOnDestroyTree(GameObject& object);

    std::vector<Slot> _slots{Slot{}}; // slot 0 is never used, so a zero handle is always dead
    std::vector<uint32_t> _freeSlots;
    std::vector<Component*> _active; // registered components; nullptr holes until compaction
    // By the same index: the per-frame calls a started component still takes (0 for a hole or a
    // component not started yet).
    std::vector<unsigned char> _activeCalls;
    // Each phase's callers: the indices whose byte had the phase's bit when the list was made, in
    // index order. A component may lose its bit later (it is then passed over), never gain one
    // without _callsChanged growing: a list made at an older _callsChanged is made again.
    struct PhaseList {
        std::vector<uint32_t> indices;
        uint64_t madeAt = ~uint64_t{0};
    };
    PhaseList _phaseLists[3];
    uint64_t _callsChanged = 0;
    size_t _holes = 0;
    // Components waiting for their Start, nullptr where one stopped meanwhile. Entry k is the one
    // of serial _pendingStartBase + k (Component::_pendingSerial), so that a stop finds its own.
    std::vector<Component*> _pendingStart;
    uint64_t _pendingStartBase = 0;
    std::vector<ObjectHandle> _destroyQueue;
    std::vector<Delayed> _delayed;
    std::vector<ComponentDestroy> _componentDestroyQueue;
    ComponentStoppedHook _stoppedHook = nullptr;
    size_t _liveObjects = 0;
    int _nextInstanceId = 0;
    int _iterating = 0; // >0 while a phase walks _active: no compaction then
};

} // namespace engine
