#pragma once
// Visibility culling of things by bounding spheres. The manager owns an array of spheres that the
// engine's culling group reads in place against the current camera of the game's camera manager;
// when a sphere becomes visible its owner is shown, when it becomes invisible its owner is hidden.
// There is one game-wide manager (held by the central game manager) and one per pool whose
// elements use culling.
//
// Slots are handed out in increasing order and only Reset frees them (all at once). A thing that
// gets a new slot leaves its old one behind; events of such a stale slot, and of a pooled thing
// back in its pool, no longer reach the thing (see the .cpp).

#include "engine/object/Component.h"
#include "engine/render/CullingGroup.h"

#include <memory>
#include <string>
#include <vector>

class BaseThing;
class CoreGameManager;

class CullingManager : public engine::Component {
public:
    // Capacity when Init is given 0 or less (the game-wide manager is made with -1).
    static constexpr int nbMaxCullSphereDefault = 1500;

    CullingManager();
    ~CullingManager() override;

    // Creates the culling group watching the current camera of the game-specific manager's camera
    // manager, with room for `nbMaxSpheres_` spheres, none in use yet. The arrays are allocated
    // here, once. A second call starts over.
    void Init(CoreGameManager* game_, int nbMaxSpheres_);
    // Frees every slot.
    void Reset();
    // Copies the thing's sphere into the next free slot and returns its index; -1 (logged) when
    // the manager is not initialised or full. The slot takes part from the next UpdateCullingGroup.
    int AddThingToCullingGroup(BaseThing* thing);
    // Copies the thing's sphere into its slot (nothing for a thing without one).
    void UpdateThingInGroup(BaseThing* thing);
    // Tells the group how many slots are in use.
    void UpdateCullingGroup();
    void SetCullingUsage(bool isActive);
    // The culling group's callback: shows or hides the slot's owner.
    void OnCullingStateChanged(const engine::CullingGroupEvent& evt);

    std::string ToString() const;
    std::string InfoEditor() const;

    // Disposes the culling group.
    void OnDestroy() override;

    // --- Read access (tools and tests) ---
    bool IsInit() const { return _isInit; }
    int NbSpheres() const { return _nbSpheres; }
    int NbMaxSpheres() const { return _nbMaxSpheres; }
    const engine::BoundingSphere& SphereAt(int index) const {
        return _allCullingSpheres.at(static_cast<size_t>(index));
    }
    BaseThing* ThingAt(int index) const { return _allSpheresToThings.at(static_cast<size_t>(index)); }
    engine::CullingGroup* GetCullingGroup() const { return _cullingGroup.get(); }

    // A thing that goes away gives up every slot it owns in every culling manager that still
    // exists (a thing may outlive its managers when a scene is torn down, and the other way round).
    static void ForgetThingEverywhere(const BaseThing* thing);

private:
    int _nbMaxSpheres = 0;
    CoreGameManager* _game = nullptr;
    bool _isInit = false;
    int _nbSpheres = 0;
    std::unique_ptr<engine::CullingGroup> _cullingGroup;
    // Read in place by the culling group: a position update is a plain copy into it.
    std::vector<engine::BoundingSphere> _allCullingSpheres;
    // Entry i owns sphere i.
    std::vector<BaseThing*> _allSpheresToThings;
};
