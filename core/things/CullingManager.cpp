/*
 * Keeps a flat array of bounding spheres for an engine culling group to test, and turns the
 * group's visibility events into Show and Hide calls on the things that own the spheres. Init has
 * to run first; until then adding a thing, publishing the count and switching the group log an
 * error and do nothing. AddThingToCullingGroup fills a slot, UpdateCullingGroup publishes how many
 * are in use, and the index of an event then leads through a parallel array to the owner. A
 * registry of the existing managers lets a thing that goes away be cleared from each of them.
 */
#include "core/things/CullingManager.h"

#include "core/things/BaseThing.h"
#include "core/things/ThingsInternal.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"

#include <algorithm>

namespace ti = things_internal;

namespace {

// Every culling manager that exists: a thing that goes away clears itself from them.
std::vector<CullingManager*>& LiveManagers() {
    // Built on the first call, so the list is ready for the first manager whatever the order of
    // static initialisation.
    static std::vector<CullingManager*> managers;
    return managers;
}

} // namespace

CullingManager::CullingManager() {
    LiveManagers().push_back(this);
}

CullingManager::~CullingManager() {
    // Without this, ForgetThingEverywhere would walk through a dangling pointer.
    std::erase(LiveManagers(), this);
}

void CullingManager::Init(CoreGameManager* game_, int nbMaxSpheres_) {
    _game = game_;
    if (_cullingGroup != nullptr) {
        // The old group was given a raw pointer into _allCullingSpheres, and the assign below may
        // reallocate that array, so the group is disposed first.
        _cullingGroup->Dispose();
    }
    _cullingGroup = std::make_unique<engine::CullingGroup>();
    engine::Camera* camera = ti::CurrentCamera(game_);
    if (camera == nullptr) {
        engine::Log::Error("[CullingManager] Init found no current camera of the game's camera manager; " +
                           ToString() + " culls nothing");
    }
    // A null camera is passed on too: Init still completes, and slots can be handed out.
    _cullingGroup->SetTargetCamera(camera);
    _cullingGroup->SetEnabled(true);

    _nbMaxSpheres = nbMaxSpheres_ > 0 ? nbMaxSpheres_ : nbMaxCullSphereDefault;
    _nbSpheres = 0;
    _allCullingSpheres.assign(static_cast<size_t>(_nbMaxSpheres), engine::BoundingSphere());
    // The group gets a raw pointer, so the vector must not be resized after this line. That is why
    // a full manager refuses a thing instead of growing.
    _cullingGroup->SetBoundingSpheres(_allCullingSpheres.data(), _nbMaxSpheres);
    _cullingGroup->SetBoundingSphereCount(0);
    _allSpheresToThings.assign(static_cast<size_t>(_nbMaxSpheres), nullptr);

    _cullingGroup->SetOnStateChanged(
        [this](const engine::CullingGroupEvent& e) { OnCullingStateChanged(e); });
    _isInit = true;
}

void CullingManager::Reset() {
    // Only the count goes back to 0. Spheres and owners stay in the arrays until new things
    // overwrite them.
    _nbSpheres = 0;
    UpdateCullingGroup();
}

int CullingManager::AddThingToCullingGroup(BaseThing* thing) {
    if (!_isInit) {
        engine::Log::Error("[CullingManager] AddThingToCullingGroup but _isInit is false!");
        return -1;
    }
    // The count before the increment is the free slot: with 3 in use, the thing gets index 3. The
    // index is only returned, so the caller has to store it in idxBoundingSphere, which the event
    // handler compares with the slot.
    if (_nbSpheres < _nbMaxSpheres) {
        const int index = _nbSpheres;
        _allCullingSpheres[static_cast<size_t>(index)] = thing->boundingSphere;
        _allSpheresToThings[static_cast<size_t>(index)] = thing;
        thing->_hasHeldCullingSlot = true;
        ++_nbSpheres;
        return index;
    }
    engine::Log::Error("[CullingManager] AddThingToCullingGroup but too many spheres already!! ME: " +
                       ToString());
    return -1;
}

void CullingManager::UpdateThingInGroup(BaseThing* thing) {
    const int index = thing->idxBoundingSphere;
    // Catches the -1 of a thing without a slot, and every index while the capacity is still 0
    // before Init.
    if (index < 0 || index >= _nbMaxSpheres) {
        return;
    }
    _allCullingSpheres[static_cast<size_t>(index)] = thing->boundingSphere;
}

void CullingManager::UpdateCullingGroup() {
    if (!_isInit) {
        engine::Log::Error("[CullingManager] UpdateCullingGroup but _isInit is false!");
        return;
    }
    _cullingGroup->SetBoundingSphereCount(_nbSpheres);
}

void CullingManager::SetCullingUsage(bool isActive) {
    if (!_isInit) {
        engine::Log::Error("[CullingManager] SetCullingUsage but _isInit is false!");
        return;
    }
    _cullingGroup->SetEnabled(isActive);
}

void CullingManager::OnCullingStateChanged(const engine::CullingGroupEvent& evt) {
    if (!_isInit) {
        engine::Log::Error("[CullingManager] OnCullingStateChanged but _isInit is false!");
        return;
    }
    // Tested against the count in use, not the capacity, so an event for a slot that Reset has
    // freed is dropped.
    if (evt.index < 0 || evt.index >= _nbSpheres) {
        engine::Log::Error("[CullingManager] OnCullingStateChanged but idx OOR evt.index: " +
                           std::to_string(evt.index) + " _nbSpheres: " + std::to_string(_nbSpheres));
        return;
    }
    BaseThing* thing = _allSpheresToThings[static_cast<size_t>(evt.index)];
    if (thing == nullptr) {
        engine::Log::Error("[CullingManager] OnCullingStateChanged but thing is NULL! " +
                           std::to_string(evt.index) + " _nbSpheres: " + std::to_string(_nbSpheres));
        return;
    }
    // A thing taken again from its pool has a newer slot: its old one, left behind with its last
    // sphere, no longer speaks for it. Nor does any slot of a pooled thing back in its pool, which
    // would otherwise reappear while free.
    if (thing->idxBoundingSphere != evt.index || (thing->Pool() != nullptr && !thing->IsActive())) {
        return;
    }
    if (evt.hasBecomeVisible()) {
        thing->Show();
    }
    if (evt.hasBecomeInvisible()) {
        thing->Hide(true);
    }
}

std::string CullingManager::ToString() const {
    return "[CullingManager] " + GetGameObject().Name() + " Elemts: " + std::to_string(_nbSpheres) + " / " +
           std::to_string(_nbMaxSpheres);
}

std::string CullingManager::InfoEditor() const {
    std::string info = "NbSphere: " + std::to_string(_nbSpheres) + "\n" + "All Sphere Things: ";
    for (int i = 0; i < _nbSpheres; ++i) {
        const BaseThing* thing = _allSpheresToThings[static_cast<size_t>(i)];
        info += (i > 0 ? ", " : "") + std::to_string(i) + ":" + (thing != nullptr ? thing->Name() : "null");
    }
    return info;
}

void CullingManager::OnDestroy() {
    if (_cullingGroup != nullptr) {
        _cullingGroup->Dispose();
    }
}

void CullingManager::ForgetThingEverywhere(const BaseThing* thing) {
    for (CullingManager* manager : LiveManagers()) {
        // The whole capacity is scanned without stopping at a match, because one thing can own
        // several slots, stale ones included. Entries are nulled rather than erased so that entry
        // i still belongs to sphere i.
        for (BaseThing*& owner : manager->_allSpheresToThings) {
            if (owner == thing) {
                owner = nullptr;
            }
        }
    }
}
