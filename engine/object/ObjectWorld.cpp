#include "engine/object/ObjectWorld.h"

#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"

#include <algorithm>

namespace engine {

ObjectWorld& ObjectWorld::Instance() {
    static ObjectWorld world;
    return world;
}

GameObject* ObjectHandle::Get() const {
    return ObjectWorld::Instance().Resolve(*this);
}

ObjectHandle ObjectWorld::Register(GameObject& object) {
    uint32_t index;
    if (!_freeSlots.empty()) {
        index = _freeSlots.back();
        _freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(_slots.size());
        _slots.emplace_back();
    }
    _slots[index].object = &object;
    ++_liveObjects;
    return {index, _slots[index].generation};
}

void ObjectWorld::Unregister(const ObjectHandle& handle) {
    if (Resolve(handle) == nullptr) {
        return;
    }
    Slot& slot = _slots[handle.index];
    slot.object = nullptr;
    ++slot.generation;
    _freeSlots.push_back(handle.index);
    --_liveObjects;
}

GameObject* ObjectWorld::Resolve(const ObjectHandle& handle) const {
    if (handle.index == 0 || handle.index >= _slots.size()) {
        return nullptr;
    }
    const Slot& slot = _slots[handle.index];
    return slot.generation == handle.generation ? slot.object : nullptr;
}

void ObjectWorld::StartCalls(Component& c) {
    if (c._registered) {
        return;
    }
    c._registered = true;
    c._activeIndex = static_cast<int>(_active.size());
    _active.push_back(&c);
    _activeCalls.push_back(c._started ? c._frameCalls : 0);
    if (_activeCalls.back() != 0) {
        ++_callsChanged; // a caller the phase lists do not have (one not started waits for Start)
    }
    if (!c._started) {
        c._pendingSerial = _pendingStartBase + _pendingStart.size();
        _pendingStart.push_back(&c);
    }
}

void ObjectWorld::StopCalls(Component& c, bool ownerStopped) {
    if (!c._registered) {
        if (ownerStopped && _stoppedHook != nullptr) {
            _stoppedHook(c);
        }
        return;
    }
    c._registered = false;
    _active[static_cast<size_t>(c._activeIndex)] = nullptr;
    _activeCalls[static_cast<size_t>(c._activeIndex)] = 0;
    c._activeIndex = -1;
    ++_holes;
    if (!c._started && c._pendingSerial >= _pendingStartBase) {
        const uint64_t at = c._pendingSerial - _pendingStartBase;
        if (at < _pendingStart.size() && _pendingStart[at] == &c) {
            _pendingStart[at] = nullptr;
        }
    }
    if (ownerStopped && _stoppedHook != nullptr) {
        _stoppedHook(c);
    }
}

void ObjectWorld::RunPendingStarts() {
    // Start may add components whose Start must wait for the next phase: walk a fixed count.
    const size_t count = _pendingStart.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = _pendingStart[i];
        if (c != nullptr && c->_registered && !c->_started) {
            c->_started = true;
            _activeCalls[static_cast<size_t>(c->_activeIndex)] = c->_frameCalls;
            ++_callsChanged;
            c->Start();
        }
    }
    _pendingStart.erase(_pendingStart.begin(), _pendingStart.begin() + static_cast<std::ptrdiff_t>(count));
    _pendingStartBase += count;
}

// Components registered during the phase wait for the next one (a fixed count). After a call the
// slot is read again: the component may have stopped (a hole now) or, by calling a default, have
// given up this call. Most registered components take none of a phase's calls: the phase walks
// its list of callers, or, when run from inside another phase's call, every component's byte.
template <class Call> void ObjectWorld::RunPhase(unsigned char bit, Call call) {
    ++_iterating;
    const size_t count = _active.size();
    const int phase = bit == Component::kFixedUpdateCall ? 0 : bit == Component::kUpdateCall ? 1 : 2;
    PhaseList& list = _phaseLists[phase];
    const auto visit = [&](size_t i) {
        if ((_activeCalls[i] & bit) != 0) {
            call(*_active[i]);
            if (const Component* c = _active[i]) {
                _activeCalls[i] = c->_frameCalls;
            }
        }
    };
    if (_iterating == 1) {
        if (list.madeAt != _callsChanged) {
            list.indices.clear();
            for (size_t i = 0; i < count; ++i) {
                if ((_activeCalls[i] & bit) != 0) {
                    list.indices.push_back(static_cast<uint32_t>(i));
                }
            }
            list.madeAt = _callsChanged;
        }
        // By position: the list is made again only at the start of an outermost phase.
        const size_t callers = list.indices.size();
        for (size_t k = 0; k < callers; ++k) {
            visit(list.indices[k]);
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            visit(i);
        }
    }
    --_iterating;
}

void ObjectWorld::RunFixedUpdate() {
    RunPendingStarts();
    RunPhase(Component::kFixedUpdateCall, [](Component& c) { c.FixedUpdate(); });
}

void ObjectWorld::RunUpdate() {
    RunPendingStarts();
    RunPhase(Component::kUpdateCall, [](Component& c) { c.Update(); });
}

void ObjectWorld::RunLateUpdate() {
    RunPhase(Component::kLateUpdateCall, [](Component& c) { c.LateUpdate(); });
}

void ObjectWorld::CompactActive() {
    if (_holes == 0 || _iterating > 0) {
        return;
    }
    size_t out = 0;
    for (size_t i = 0; i < _active.size(); ++i) {
        if (Component* c = _active[i]) {
            c->_activeIndex = static_cast<int>(out);
            _activeCalls[out] = _activeCalls[i];
            _active[out++] = c;
        }
    }
    _active.resize(out);
    _activeCalls.resize(out);
    _holes = 0;
    ++_callsChanged; // the callers have new places
}

void ObjectWorld::QueueDestroy(GameObject& object, float delay) {
    if (delay > 0.f) {
        _delayed.push_back({object.Handle(), Time::ScaledTime() + delay});
        return;
    }
    if (object._destroyRequested) {
        return;
    }
    object._destroyRequested = true;
    _destroyQueue.push_back(object.Handle());
}

void ObjectWorld::QueueDestroy(Component& component) {
    if (component._destroyed) {
        return;
    }
    _componentDestroyQueue.push_back({component.GetGameObject().Handle(), &component});
}

void ObjectWorld::CallOnDestroyTree(GameObject& object) {
    for (Transform* child : object.GetTransform().Children()) {
        CallOnDestroyTree(child->GetGameObject());
    }
    for (const auto& c : object._components) {
        if (!c->_destroyed) {
            StopCalls(*c);
            c->_destroyed = true;
            if (c->_awoken) {
                c->OnDestroy();
            }
        }
    }
}

void ObjectWorld::DestroyNow(GameObject& object) {
    object._destroyRequested = true;
    // OnDisable for the whole subtree first, then OnDestroy, as an object sees its children go.
    if (object.ActiveInHierarchy()) {
        object.PropagateActivation(false);
    }
    CallOnDestroyTree(object);
    object._transform.DetachFromParent();
    std::unique_ptr<GameObject> owned = object._scene->Release(object);
    // Children are owned by the scene too: release them with their parent.
    std::vector<Transform*> stack(owned->GetTransform().Children().begin(),
                                  owned->GetTransform().Children().end());
    std::vector<std::unique_ptr<GameObject>> children;
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        for (Transform* grandChild : t->Children()) {
            stack.push_back(grandChild);
        }
        children.push_back(t->GetGameObject()._scene->Release(t->GetGameObject()));
    }
    // Children die first so that no one points to a freed parent while it unwinds.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        it->reset();
    }
    owned.reset();
}

void ObjectWorld::FlushDestroyed() {
    const double now = Time::ScaledTime();
    for (size_t i = 0; i < _delayed.size();) {
        if (_delayed[i].atScaledTime <= now) {
            if (GameObject* o = Resolve(_delayed[i].handle)) {
                QueueDestroy(*o, 0.f);
            }
            _delayed[i] = _delayed.back();
            _delayed.pop_back();
        } else {
            ++i;
        }
    }
    for (const ComponentDestroy& d : _componentDestroyQueue) {
        GameObject* owner = Resolve(d.owner);
        if (owner == nullptr) {
            continue; // went with its object
        }
        auto& list = owner->_components;
        auto it =
            std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == d.component; });
        if (it == list.end()) {
            continue;
        }
        Component& c = **it;
        const bool wasRegistered = c._registered;
        StopCalls(c);
        if (wasRegistered) {
            c.OnDisable();
        }
        if (!c._destroyed) {
            c._destroyed = true;
            if (c._awoken) {
                c.OnDestroy();
            }
        }
        list.erase(it);
    }
    _componentDestroyQueue.clear();
    // Destroying may queue more (OnDestroy destroying others): loop until calm.
    while (!_destroyQueue.empty()) {
        std::vector<ObjectHandle> batch;
        batch.swap(_destroyQueue);
        for (const ObjectHandle& h : batch) {
            if (GameObject* o = Resolve(h)) {
                DestroyNow(*o);
            }
        }
    }
    CompactActive();
}

void ObjectWorld::Reset() {
    // Slots keep their generations, so handles from before stay dead.
    _active.clear();
    _activeCalls.clear();
    _holes = 0;
    ++_callsChanged;
    _pendingStartBase += _pendingStart.size();
    _pendingStart.clear();
    _destroyQueue.clear();
    _delayed.clear();
    _componentDestroyQueue.clear();
}

} // namespace engine
