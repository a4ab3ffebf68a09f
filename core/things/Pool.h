#pragma once
// A fixed-size pool of things made from templates at start-up: it hands elements out and takes them
// back, and never creates or destroys anything during play. A pool registers with the data
// catalogue when it is created; the catalogue initialises (largest first), updates and resets all
// pools. A pool whose elements use culling has a CullingManager of its own, one slot per element.
//
// Elements that release themselves (SetActive(false, false)) while the pool walks its active set are
// moved out of it by the flushes around the walk, so the walk is never disturbed. Taking an element
// while the same pool walks its active set is not supported.
//
// Taking, releasing, updating and resetting allocate nothing: every list is sized at Init.

#include "core/things/IRandomizable.h"

#include "engine/base/Math.h"
#include "engine/object/Component.h"
#include "engine/object/ObjectHandle.h"
#include "engine/object/Scene.h"

#include <string>
#include <vector>

class BaseThing;
class CoreData;
class CoreGameManager;
class CullingManager;

class Pool : public engine::Component, public IRandomizable {
public:
    // --- Editor-set ---
    std::string Name;
    // Number of elements created at initialisation.
    int NbElementsMax = 0;
    // Each element is built from one of these, chosen uniformly at random.
    std::vector<engine::Template> allTemplates;
    // Returned as RandomChance.
    float chanceSpawn = 0.f;
    // DoUpdate calls DoUpdate on every active element.
    bool isUpdateAllActive = false;
    // The catalogue's new-game reset takes every element back.
    bool isAutoResetAll = true;
    // DoUpdate pushes the sphere count to the pool's culling group.
    bool isUpdateCullingEachFrame = false;

    // A new object `name_` under `parent` (the active scene's root when nullptr) with a pool of
    // `nbElemMax_` elements of `template_`, initialised at once. When the elements implement
    // IRandomizable, chanceSpawn takes their RandomChance.
    static Pool* Create(const std::string& name_, int nbElemMax_, const engine::Template& template_,
                        bool isUpdate_, engine::Transform* parent);

    // Registers the pool with the data catalogue (the central game manager must exist by then).
    void Awake() override;
    // Leaves the catalogue and disposes the pool.
    void OnDestroy() override;

    // Init(NbElementsMax, Name, zero, one, identity).
    void Init();
    // Creates the elements under the pool's object with that local pose, each deactivated and
    // initialised. A second call does nothing. An empty template list with a positive size throws
    // std::invalid_argument("Cannot select a random item from an empty list").
    void Init(int maxElements_, const std::string& name_, const engine::Vector3& posLocalInit_,
              const engine::Vector3& scaleLocalInit_, const engine::Quaternion& rotLocalInit_);

    // Takes the element released longest ago, activates it and gives it a culling slot; nullptr
    // (logged outside release builds) when all are in use. The pool never grows.
    BaseThing* NextInactiveElement();
    bool HasInactiveElement() const { return _inactiveCount > 0; }
    // Called by an element whose active state changed outside the pool.
    void OnChangeActive(BaseThing* obj, bool isActive_);
    // Each frame, from the catalogue: flush, update the active elements when asked, flush again,
    // push the culling count when asked.
    void DoUpdate();
    // Takes every element back and frees all culling slots.
    void ResetAllToInactive();
    void Dispose();

    // Some element uses culling (known once the elements exist).
    bool HasCullingManager() const;
    float RandomChance() const override { return chanceSpawn; }

    std::string ToString() const;
    std::string InfoEditor() const;

    // --- Read access (tools and tests) ---
    bool IsInit() const { return _isInit; }
    // Registered with the data catalogue when created.
    bool IsRegistered() const { return _isRegistered; }
    int NbElemsInPool() const { return _nbElemsInPool; }
    // Elements in the active set, including those released since the last flush.
    int NbActive() const { return static_cast<int>(_allObjectsActive.size()); }
    int NbInactive() const { return _inactiveCount; }
    bool IsInActiveSet(const BaseThing* thing) const;
    // The free elements, first out first.
    std::vector<BaseThing*> InactiveElements() const;
    // All elements, in order of creation.
    const std::vector<BaseThing*>& Elements() const { return _elements; }
    ::CullingManager* GetCullingManager() const { return _cullingManager; }

private:
    // Index of `obj` among the elements, or -1 when it is not one of them.
    int IndexOf(const BaseThing* obj) const;
    void AddToActive(int index);
    void RemoveFromActive(int index);
    void PushInactiveBack(int index);
    void RemoveInactive(int index);
    int PopInactiveFront();
    void Flush();
    bool IsRelease() const;

    ::CullingManager* _cullingManager = nullptr; // the pool's own; only when an element uses culling
    int _nbElemsInPool = 0;
    std::string _name;
    engine::GameObject* objNew = nullptr; // the element being created
    BaseThing* objScript = nullptr;       // its thing
    CoreGameManager* _game = nullptr;
    bool _isInit = false;
    bool _isRegistered = false;
    // The catalogue the pool registered with, and its object (to tell whether it still exists).
    CoreData* _catalogue = nullptr;
    engine::ObjectHandle _catalogueObject;

    std::vector<BaseThing*> _elements;

    // The active set: a dense list with each element's place in it (-1 when absent).
    std::vector<BaseThing*> _allObjectsActive;
    std::vector<int> _activePlace;
    // Released since the last flush and still in the active set.
    std::vector<BaseThing*> _allObjRemoveFromActive;
    std::vector<char> _isPendingRemoval;
    // The free elements, in order of release: a list threaded through element indices, so that an
    // element can leave from its middle (activated from outside the pool) in constant time.
    std::vector<int> _inactivePrev;
    std::vector<int> _inactiveNext;
    std::vector<char> _isInactive;
    int _inactiveHead = -1;
    int _inactiveTail = -1;
    int _inactiveCount = 0;
};
