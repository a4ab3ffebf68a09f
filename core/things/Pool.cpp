/*
 * Keeps a fixed set of things and moves them between a free list and an active set without
 * allocating. Both structures are keyed by the index an element receives in Init, so that index
 * must stay unchanged for as long as the pool holds the element. Awake registers the pool, Init
 * builds the elements, and from then on NextInactiveElement and OnChangeActive shift them between
 * the structures. A release puts the element in the free list at once but only marks it for
 * leaving the active set; Flush, run by DoUpdate and ResetAllToInactive, completes the move.
 * Between those two moments an element is in both.
 */
#include "core/things/Pool.h"

#include "core/data/CoreData.h"
#include "core/things/BaseThing.h"
#include "core/things/CullingManager.h"
#include "core/things/ThingsInternal.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/object/SceneManager.h"

#include <algorithm>
#include <stdexcept>

namespace ti = things_internal;

namespace {

// Taking an element back out cancels a release still waiting for the flush: otherwise the flush
// would drop an element in use from the active set, and the pool would neither update nor reset it.
void CancelPendingRemoval(std::vector<BaseThing*>& pending, std::vector<char>& isPending, BaseThing* e,
                          int index) {
    // The flag spares the linear search of the pending list in the usual case. Flag and list entry
    // must be cleared together, because OnChangeActive and Flush rely on the two agreeing.
    if (isPending[static_cast<size_t>(index)] == 0) {
        return;
    }
    isPending[static_cast<size_t>(index)] = 0;
    std::erase(pending, e);
}

} // namespace

Pool* Pool::Create(const std::string& name_, int nbElemMax_, const engine::Template& template_,
                   bool isUpdate_, engine::Transform* parent) {
    // A given parent decides the scene, even when another one is active; without either, there is
    // nowhere to create the object.
    engine::Scene* scene =
        parent != nullptr ? &parent->GetGameObject().GetScene() : engine::SceneManager::GetActiveScene();
    if (scene == nullptr) {
        throw std::logic_error("Pool::Create needs a parent or an active scene");
    }
    engine::GameObject& object = scene->CreateGameObject(name_, parent);
    Pool& pool = object.AddComponent<Pool>(); // registers with the catalogue
    // The settings must be in place before Init, which reads the size, the name and the templates
    // from these fields.
    pool.Name = name_;
    pool.NbElementsMax = nbElemMax_;
    pool.allTemplates = {template_};
    pool.isUpdateAllActive = isUpdate_;
    pool.Init();
    // The template is code: its randomizable weight is read from what it built.
    if (!pool._elements.empty()) {
        // One element is enough to ask, since this pool has a single template. With a size of zero
        // there is none, and chanceSpawn keeps its default of 0.
        if (const auto* randomizable = dynamic_cast<const IRandomizable*>(pool._elements.front())) {
            pool.chanceSpawn = randomizable->RandomChance();
        }
    }
    return &pool;
}

// Both failures are logged and leave _isRegistered false, so OnDestroy will not try to unregister.
// A pool made through Create is still initialised in that case, because Create calls Init itself.
void Pool::Awake() {
    CoreGameManager* game = ti::Game();
    if (game == nullptr) {
        engine::Log::Error("[Pool] " + GetGameObject().Name() +
                           " created before the central game manager: pools must be created after it "
                           "(mind the order in which the scene builder creates components); "
                           "it is not registered and will not be initialised by the data catalogue");
        return;
    }
    _catalogue = ti::RegisterPool(game, *this);
    if (_catalogue == nullptr) {
        engine::Log::Error("[Pool] " + GetGameObject().Name() +
                           " created while the central game manager has no data catalogue; "
                           "it is not registered");
        return;
    }
    // The handle is kept beside the raw pointer because the catalogue may be destroyed before the
    // pool; UnregisterPool receives both.
    _catalogueObject = _catalogue->GetGameObject().Handle();
    _isRegistered = true;
}

void Pool::OnDestroy() {
    // The catalogue would otherwise go on updating a freed pool.
    if (_isRegistered) {
        ti::UnregisterPool(_catalogue, _catalogueObject, *this);
        _isRegistered = false;
        _catalogue = nullptr;
    }
    // The pool's culling manager sits on the same object and goes with it.
    _cullingManager = nullptr;
    Dispose();
}

void Pool::Init() {
    Init(NbElementsMax, Name, engine::Vector3(0.f), engine::Vector3(1.f),
         engine::Quaternion(1.f, 0.f, 0.f, 0.f));
}

void Pool::Init(int maxElements_, const std::string& name_, const engine::Vector3& posLocalInit_,
                const engine::Vector3& scaleLocalInit_, const engine::Quaternion& rotLocalInit_) {
    // Create initialises at once, so a later call from the catalogue has to be harmless here.
    if (_isInit) {
        return;
    }
    _game = ti::Game();
    // A negative size counts as zero and gives an empty pool that needs no templates.
    _nbElemsInPool = maxElements_ > 0 ? maxElements_ : 0;
    _name = name_;
    if (_nbElemsInPool > 0 && allTemplates.empty()) {
        throw std::invalid_argument("Cannot select a random item from an empty list");
    }
    const size_t n = static_cast<size_t>(_nbElemsInPool);
    _elements.clear();
    _elements.reserve(n);
    _allObjectsActive.clear();
    _allObjectsActive.reserve(n);
    // Every per-element array gets its full length here, with -1 for "no neighbour" or "no place"
    // and 0 for "not set". The other methods index these arrays without checking their length.
    _activePlace.assign(n, -1);
    _allObjRemoveFromActive.clear();
    _allObjRemoveFromActive.reserve(n);
    _isPendingRemoval.assign(n, 0);
    _inactivePrev.assign(n, -1);
    _inactiveNext.assign(n, -1);
    _isInactive.assign(n, 0);
    _inactiveHead = _inactiveTail = -1;
    _inactiveCount = 0;

    GetGameObject().SetName("Pool_" + name_);
    engine::Scene& scene = GetGameObject().GetScene();
    engine::Transform& root = GetTransform();
    const size_t nbTemplates = allTemplates.size();
    for (int i = 0; i < _nbElemsInPool; ++i) {
        // Scales a random number to a template index by truncation: with 3 templates, 0.5 gives
        // 1.5 and so index 1. The next line caps the result, so that a draw of exactly 1.0 gives
        // index 2 and not 3.
        size_t choice = static_cast<size_t>(ti::RandomDouble(_game) * static_cast<double>(nbTemplates));
        choice = choice < nbTemplates ? choice : nbTemplates - 1;
        objNew = &engine::Instantiate(allTemplates[choice], scene, &root);
        objNew->GetTransform().SetParent(&root, false);
        objNew->SetName(_name + "_" + std::to_string(i));
        objNew->GetTransform().SetLocalPosition(posLocalInit_);
        objNew->GetTransform().SetLocalScale(scaleLocalInit_);
        objNew->GetTransform().SetLocalRotation(rotLocalInit_);
        objNew->SetActive(false);
        objScript = objNew->GetComponent<BaseThing>();
        if (objScript == nullptr) {
            throw std::invalid_argument("[Pool] " + _name +
                                        ": a template builds an object without a BaseThing");
        }
        // The pool and the index are set before the thing's own Init runs, so that it can already
        // refer to them. IndexOf recognises the element only once it has been added to _elements
        // below.
        objScript->SetPool(this);
        objScript->_idxInPool = i;
        objScript->Init();
        _elements.push_back(objScript);
        // Appending in order of creation means that the first takes hand out elements 0, 1, 2 and
        // so on.
        PushInactiveBack(i);
    }
    objNew = nullptr;
    objScript = nullptr;

    // The templates are code, so whether they use culling is read from the elements they built.
    // Elements take their slots only when they are taken, so the manager may come after them.
    if (HasCullingManager()) {
        _cullingManager = &GetGameObject().AddComponent<CullingManager>();
        _cullingManager->Init(_game, _nbElemsInPool);
    }
    // Set last, so DoUpdate and ResetAllToInactive do nothing until all elements and the culling
    // manager exist.
    _isInit = true;
}

// Before Init there are no elements to look at and the answer is false, which is why Init asks
// only after its creation loop.
bool Pool::HasCullingManager() const {
    for (const BaseThing* e : _elements) {
        if (e->hasCullingBoundingSphere) {
            return true;
        }
    }
    return false;
}

bool Pool::IsRelease() const {
    return ti::IsRelease(_game);
}

// Trusting the stored index alone would not do: the pool pointer, the range and the entry itself
// must all match. A null pointer, an element of another pool, or a call after Dispose has emptied
// the list gives -1.
int Pool::IndexOf(const BaseThing* obj) const {
    if (obj == nullptr || obj->_pool != this || obj->_idxInPool < 0 ||
        obj->_idxInPool >= static_cast<int>(_elements.size()) ||
        _elements[static_cast<size_t>(obj->_idxInPool)] != obj) {
        return -1;
    }
    return obj->_idxInPool;
}

bool Pool::IsInActiveSet(const BaseThing* thing) const {
    const int i = IndexOf(thing);
    return i >= 0 && _activePlace[static_cast<size_t>(i)] >= 0;
}

std::vector<BaseThing*> Pool::InactiveElements() const {
    std::vector<BaseThing*> out;
    // Walks the links from the head, so the order is that of release. The result is a copy and
    // does not follow later changes.
    for (int i = _inactiveHead; i >= 0; i = _inactiveNext[static_cast<size_t>(i)]) {
        out.push_back(_elements[static_cast<size_t>(i)]);
    }
    return out;
}

// Does nothing when the element is already in the set. This matters for one that is released and
// taken again before a flush: it still has its place and must not be listed twice.
void Pool::AddToActive(int index) {
    int& place = _activePlace[static_cast<size_t>(index)];
    if (place >= 0) {
        return;
    }
    place = static_cast<int>(_allObjectsActive.size());
    _allObjectsActive.push_back(_elements[static_cast<size_t>(index)]);
}

void Pool::RemoveFromActive(int index) {
    int& place = _activePlace[static_cast<size_t>(index)];
    if (place < 0) {
        return;
    }
    // Swap with the last entry: the set has no order to keep.
    BaseThing* last = _allObjectsActive.back();
    // With A, B, C in the set, removing A puts C in place 0, records 0 as C's place and drops the
    // last entry. When the element removed is itself the last, the same lines write its own place
    // back, so the final reset to -1 must come after them.
    _allObjectsActive[static_cast<size_t>(place)] = last;
    _activePlace[static_cast<size_t>(last->_idxInPool)] = place;
    _allObjectsActive.pop_back();
    place = -1;
}

// The element must not be in the list yet; a second insertion would overwrite its links and cut
// the chain. An empty list has no tail, so the new element becomes head as well.
void Pool::PushInactiveBack(int index) {
    const size_t i = static_cast<size_t>(index);
    _isInactive[i] = 1;
    _inactivePrev[i] = _inactiveTail;
    _inactiveNext[i] = -1;
    if (_inactiveTail >= 0) {
        _inactiveNext[static_cast<size_t>(_inactiveTail)] = index;
    } else {
        _inactiveHead = index;
    }
    _inactiveTail = index;
    ++_inactiveCount;
}

void Pool::RemoveInactive(int index) {
    const size_t i = static_cast<size_t>(index);
    // Joins the two neighbours, or moves head or tail when a neighbour is missing. With 0, 1, 2 in
    // the list, removing 1 makes 2 follow 0; removing 0 makes 1 the head. The element must be in
    // the list, since neither this nor the count is checked.
    const int prev = _inactivePrev[i];
    const int next = _inactiveNext[i];
    (prev >= 0 ? _inactiveNext[static_cast<size_t>(prev)] : _inactiveHead) = next;
    (next >= 0 ? _inactivePrev[static_cast<size_t>(next)] : _inactiveTail) = prev;
    _inactivePrev[i] = _inactiveNext[i] = -1;
    _isInactive[i] = 0;
    --_inactiveCount;
}

// Needs a non-empty list: the head would otherwise be -1 and index outside the arrays.
// NextInactiveElement checks the count first.
int Pool::PopInactiveFront() {
    const int index = _inactiveHead;
    RemoveInactive(index);
    return index;
}

void Pool::Flush() {
    if (_allObjRemoveFromActive.empty()) {
        return;
    }
    // The flag is cleared for each entry, so the element can be released again after its next use.
    for (BaseThing* e : _allObjRemoveFromActive) {
        RemoveFromActive(e->_idxInPool);
        _isPendingRemoval[static_cast<size_t>(e->_idxInPool)] = 0;
    }
    _allObjRemoveFromActive.clear();
}

BaseThing* Pool::NextInactiveElement() {
    if (_inactiveCount == 0) {
        if (!IsRelease()) {
            engine::Log::Error("[Pool] NextInactiveElement but all are active already me: " + ToString());
        }
        return nullptr;
    }
    const int index = PopInactiveFront();
    BaseThing* e = _elements[static_cast<size_t>(index)];
    // An element released since the last flush may come straight back. Its removal has to be
    // cancelled first; AddToActive then finds its old place and leaves it there.
    CancelPendingRemoval(_allObjRemoveFromActive, _isPendingRemoval, e, index);
    AddToActive(index);
    e->SetActive(true, true);
    if (_cullingManager != nullptr && e->hasCullingBoundingSphere) {
        // The slot is requested only after activation, and its index is kept on the element.
        e->idxBoundingSphere = _cullingManager->AddThingToCullingGroup(e);
    }
    return e;
}

void Pool::OnChangeActive(BaseThing* obj, bool isActive_) {
    const int index = IndexOf(obj);
    // Described only when something is wrong: building the text allocates.
    auto objText = [obj] { return obj != nullptr ? obj->ToString() : std::string("null"); };
    if (index < 0) {
        engine::Log::Error("[Pool] OnChangeActive for an object that is not an element: " + objText() +
                           " me: " + ToString());
        return;
    }
    const size_t i = static_cast<size_t>(index);
    if (isActive_) {
        // Being in the active set is normal while a removal is pending, so only an element without
        // one is reported as already active.
        if (!IsRelease() && _activePlace[i] >= 0 && _isPendingRemoval[i] == 0) {
            engine::Log::Error("[Pool] OnChangeActive to TRUE for " + objText() +
                               " but found object already in list! me: " + ToString());
        }
        if (_isInactive[i] != 0) {
            RemoveInactive(index);
        } else {
            engine::Log::Error("[Pool] OnChangeActive couldnt find object in inactive list: " + objText() +
                               " me: " + ToString());
        }
        CancelPendingRemoval(_allObjRemoveFromActive, _isPendingRemoval, obj, index);
        AddToActive(index);
        return;
    }
    // Released: free for reuse at once; it leaves the active set at the next flush, so that a pool
    // walking its active set is not disturbed.
    if (_isPendingRemoval[i] != 0) {
        engine::Log::Error("[Pool] OnChangeActive obj is already in removeFromActive list: " + objText() +
                           " me: " + ToString());
    } else if (_activePlace[i] >= 0) {
        _isPendingRemoval[i] = 1;
        _allObjRemoveFromActive.push_back(obj);
    } else {
        engine::Log::Error("[Pool] OnChangeActive to FALSE for " + objText() +
                           " but it is already free me: " + ToString());
    }
    // Listed once at most: a second listing would hand the same element out twice.
    if (_isInactive[i] == 0) {
        PushInactiveBack(index);
    }
}

void Pool::DoUpdate() {
    if (!_isInit) {
        return;
    }
    // Drops what was released since the last update, so that those elements are not updated again.
    Flush();
    if (isUpdateAllActive) {
        // Elements may release themselves here; they stay in the set until the flush below.
        for (size_t k = 0; k < _allObjectsActive.size(); ++k) {
            _allObjectsActive[k]->DoUpdate();
        }
    }
    Flush();
    if (_cullingManager != nullptr && isUpdateCullingEachFrame) {
        _cullingManager->UpdateCullingGroup();
    }
}

void Pool::ResetAllToInactive() {
    if (!_isInit) {
        return;
    }
    // Elements waiting for removal are already free; taking them out first leaves only those still
    // in use for the loop.
    Flush();
    for (BaseThing* e : _allObjectsActive) {
        e->SetActive(false, true);
        _activePlace[static_cast<size_t>(e->_idxInPool)] = -1;
        // Deactivating one element may release another that the loop has yet to reach. That one is
        // then in the free list already and must not be added again.
        if (_isInactive[static_cast<size_t>(e->_idxInPool)] == 0) {
            PushInactiveBack(e->_idxInPool);
        }
    }
    _allObjectsActive.clear();
    _allObjRemoveFromActive.clear();
    std::fill(_isPendingRemoval.begin(), _isPendingRemoval.end(), 0);
    if (_cullingManager != nullptr) {
        _cullingManager->Reset();
    }
}

// Forgets the elements without destroying their objects, which are children of the pool's object.
// Only the culling manager is destroyed here. _isInit is left as it was, so a pool that was
// initialised stays empty and a further Init returns at once.
void Pool::Dispose() {
    _nbElemsInPool = 0;
    objNew = nullptr;
    objScript = nullptr;
    _game = nullptr;
    _allObjectsActive.clear();
    _activePlace.clear();
    _allObjRemoveFromActive.clear();
    _isPendingRemoval.clear();
    _inactivePrev.clear();
    _inactiveNext.clear();
    _isInactive.clear();
    _inactiveHead = _inactiveTail = -1;
    _inactiveCount = 0;
    _elements.clear();
    if (_cullingManager != nullptr) {
        engine::Destroy(*_cullingManager);
        _cullingManager = nullptr;
    }
}

std::string Pool::ToString() const {
    return "[Pool] " + _name + " #active/#max: " + std::to_string(_allObjectsActive.size()) + " / " +
           std::to_string(_nbElemsInPool) + " at: " + GetGameObject().HierarchyPath();
}

std::string Pool::InfoEditor() const {
    std::string info = "#Active: ";
    info += _isInit ? std::to_string(_allObjectsActive.size()) : std::string("pool not init");
    // Shows the configured size, which is known before Init, whereas ToString shows the number of
    // elements built.
    info += " / " + std::to_string(NbElementsMax) + "\n" + "All Active Objects: ";
    if (!_isInit) {
        return info + "pool not init";
    }
    for (const BaseThing* e : _allObjectsActive) {
        info += e->ToString() + "\n";
    }
    return info;
}
