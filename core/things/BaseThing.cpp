#include "core/things/BaseThing.h"

#include "core/things/CullingManager.h"
#include "core/things/Pool.h"
#include "core/things/ThingsInternal.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"

#include <cmath>

namespace ti = things_internal;

void detail::LogCreateAndInitMissing(const engine::GameObject& object) {
    engine::Log::Error("[BaseThing] CreateAndInit: the template's object " + object.Name() +
                       " has no component of the type asked for");
}

BaseThing::~BaseThing() {
    // A thing freed without its engine calls (a world torn down) must not stay a slot's owner.
    if (_hasHeldCullingSlot) {
        CullingManager::ForgetThingEverywhere(this);
    }
}

void BaseThing::OnDestroy() {
    if (_hasHeldCullingSlot) {
        CullingManager::ForgetThingEverywhere(this);
        _hasHeldCullingSlot = false;
    }
}

CullingManager* BaseThing::HoldingCullingManager() const {
    if (_pool != nullptr) {
        return _pool->GetCullingManager();
    }
    return ti::GameWideCullingManager();
}

void BaseThing::RefreshBoundingSphere() {
    boundingSphere.position = _pos;
    boundingSphere.radius = Size * GetTransform().LossyScale().x;
}

void BaseThing::Init() {
    _sizeSqrt = std::sqrt(Size);
    _posInit = _pos;
    _posLocalInit = GetTransform().LocalPosition();
    if (!hasCullingBoundingSphere) {
        return;
    }
    RefreshBoundingSphere();
    // Pooled things take a slot each time they are taken from their pool instead.
    if (_pool == nullptr) {
        CullingManager* manager = ti::GameWideCullingManager();
        if (manager == nullptr) {
            engine::Log::Error("[BaseThing] Init: no game-wide culling manager for " + Name() +
                               ", it stays unculled");
            idxBoundingSphere = -1;
            return;
        }
        idxBoundingSphere = manager->AddThingToCullingGroup(this);
    }
}

void BaseThing::Reset() {
    _pos = GetTransform().Position();
    if (hasCullingBoundingSphere) {
        RefreshBoundingSphere();
        // A culled thing starts hidden; the culling group shows it once its sphere is in view.
        Hide(true);
    }
}

void BaseThing::SetPosition(const engine::Vector3& value) {
    GetTransform().SetPosition(value);
    _pos = value;
    if (hasCullingBoundingSphere) {
        RefreshBoundingSphere();
        if (CullingManager* manager = HoldingCullingManager()) {
            manager->UpdateThingInGroup(this);
        }
    }
}

// The right-hand sides are sums of square roots of sizes compared with squared distances, without
// squaring: authored sizes and margins were tuned against exactly this test.
bool BaseThing::IsInRange(const BaseThing& other, float marginFactor_) const {
    const engine::Vector3 d = _pos - other._pos;
    const float limit = (1.f + marginFactor_) * _sizeSqrt * GetTransform().LocalScale().x +
                        other._sizeSqrt * other.GetTransform().LocalScale().x;
    return glm::dot(d, d) <= limit;
}

bool BaseThing::IsInRange(const engine::Vector3& point, float marginFactor_) const {
    const engine::Vector3 d = _pos - point;
    return glm::dot(d, d) <= (1.f + marginFactor_) * _sizeSqrt * GetTransform().LocalScale().x;
}

void BaseThing::SetActive(bool isActive_, bool isFromPool) {
    if (isActive_ == _isActive) {
        return;
    }
    GetGameObject().SetActive(isActive_);
    _isActive = isActive_;
    // The pool passes isFromPool for its own changes, so its bookkeeping is not done twice.
    if (!isFromPool && _pool != nullptr) {
        _pool->OnChangeActive(this, isActive_);
    }
}

bool BaseThing::Show() {
    GetGameObject().SetActive(true);
    return true;
}

bool BaseThing::Hide(bool /*isNeedRememberAlreadyHidden_*/) {
    GetGameObject().SetActive(false);
    return true;
}

bool BaseThing::IsVisible() const {
    return GetGameObject().ActiveInHierarchy();
}

std::string BaseThing::ToString() const {
    return Name() + " Pos: " + ti::Vector(_pos) + " Size: " + ti::Float(Size) +
           " IsVisible: " + ti::Bool(IsVisible()) + " IsActive: " + ti::Bool(_isActive) +
           " Pooled: " + (_pool != nullptr ? _pool->ToString() : std::string("no")) +
           " Tsfm: " + GetGameObject().HierarchyPath();
}

std::string BaseThing::InfoEditor() const {
    std::string info = std::string("Is Active: ") + ti::Bool(_isActive) + "\n" +
                       "Is Visible: " + ti::Bool(IsVisible()) + "\n" + "Pool: " +
                       (_pool != nullptr ? _pool->Name + " at " + _pool->GetGameObject().HierarchyPath()
                                         : std::string("None")) +
                       "\n";
    if (hasCullingBoundingSphere && ti::IsGameRunning(ti::Game()) && boundingSphere.position != _pos) {
        info += "ERROR Bounding Sphere position does not match\n";
    }
    return info;
}
