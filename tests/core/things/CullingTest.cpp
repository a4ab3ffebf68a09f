/*
 * Checks how things take slots in a culling manager's sphere array and how visibility events from
 * the culling group show or hide their scene objects. A thing claims a slot on activation or in
 * Init, and SetPosition copies its sphere into that slot. A culling pass then reports changes by
 * slot index, and the manager passes them on to the slot's owner. For newly added spheres the
 * manager's count is pushed first and the groups are tested afterwards, either through the pool's
 * DoUpdate or through the fixture's Cull. The later tests cover what happens when slots run out,
 * go stale or lose their owner.
 */
#include "ThingsFixture.h"

#include "engine/base/Log.h"

using namespace engine;
using test::Probe;
using test::ProbeTemplate;

namespace {

// The fixture's camera looks along +Z with a 90-degree view: (0, 0, 10) is in view, (0, 0, -10)
// behind it.
const Vector3 kInView(0.f, 0.f, 10.f);
const Vector3 kOutOfView(0.f, 0.f, -10.f);

class Culling : public test::ThingsFixture {
protected:
    // The culled template sets hasCullingBoundingSphere on its probes before the pool initialises
    // them, which is what gives the pool a culling manager of its own. A pool without such
    // elements has none.
    Pool& CulledPool(int size) {
        Pool& pool = MakePool("culled", size, {ProbeTemplate("culled", true)});
        pool.isUpdateCullingEachFrame = true;
        return pool;
    }
    // Takes an element and starts it where asked, as an effect does.
    Probe* Spawn(Pool& pool, const Vector3& at) {
        Probe* p = Take(pool);
        // An exhausted pool hands out null, and that null is passed on to the caller. Tests that
        // dereference the result directly rely on an element being free.
        if (p != nullptr) {
            p->Reset(); // hidden until the culling group says it is in view
            p->SetPosition(at);
        }
        return p;
    }
};

} // namespace

TEST_F(Culling, PooledThingsAreShownAndHiddenAsTheirSpheresEnterAndLeaveTheView) {
    Pool& pool = CulledPool(3);
    ASSERT_NE(pool.GetCullingManager(), nullptr);
    CullingManager& manager = *pool.GetCullingManager();
    EXPECT_EQ(manager.NbMaxSpheres(), 3) << "one slot per element";

    // Slots are handed out in the order of taking, so this probe gets 0 and the next one 1.
    Probe* seen = Spawn(pool, kInView);
    Probe* unseen = Spawn(pool, kOutOfView);
    EXPECT_FALSE(seen->GetGameObject().ActiveSelf()) << "a culled thing starts hidden";
    EXPECT_EQ(seen->idxBoundingSphere, 0);
    EXPECT_EQ(unseen->idxBoundingSphere, 1);
    EXPECT_EQ(manager.SphereAt(0).position, kInView) << "a position update is a copy into the array";

    pool.DoUpdate(); // pushes the count, as isUpdateCullingEachFrame asks
    CullingGroup::UpdateAll();
    EXPECT_TRUE(seen->GetGameObject().ActiveSelf());
    EXPECT_FALSE(unseen->GetGameObject().ActiveSelf());

    // No second DoUpdate is needed here: the count is still two, and SetPosition writes straight
    // into the existing slots, so testing the groups again is enough to swap the two states.
    seen->SetPosition(kOutOfView);
    unseen->SetPosition(kInView);
    CullingGroup::UpdateAll();
    EXPECT_FALSE(seen->GetGameObject().ActiveSelf());
    EXPECT_TRUE(unseen->GetGameObject().ActiveSelf());
}

TEST_F(Culling, SpheresUseTheThingsSizeAndWorldScale) {
    Pool& pool = CulledPool(1);
    // The elements are children of the pool's object, so its scale of 3 becomes part of their
    // world scale.
    pool.GetTransform().SetLocalScale(Vector3(3.f));
    Probe* p = Take(pool);
    // Size changes after the slot was taken, so the radius must be worked out again when the
    // position is set: 0.5 * 3 = 1.5, both in the thing and in the manager's copy.
    p->Size = 0.5f;
    p->SetPosition(Vector3(1.f, 2.f, 3.f));
    EXPECT_EQ(p->boundingSphere.position, Vector3(1.f, 2.f, 3.f));
    EXPECT_FLOAT_EQ(p->boundingSphere.radius, 1.5f);
    EXPECT_FLOAT_EQ(pool.GetCullingManager()->SphereAt(0).radius, 1.5f);
}

// Slots count activations, not things in use. With two elements, two spawns use slots 0 and 1;
// releasing the first frees the element but not its slot, so the third spawn succeeds with index
// -1 and one error.
TEST_F(Culling, SlotsRunOutAfterAsManyActivationsAsElementsUntilAReset) {
    Pool& pool = CulledPool(2);
    Probe* a = Spawn(pool, kInView);
    Probe* b = Spawn(pool, kInView);
    EXPECT_EQ(a->idxBoundingSphere, 0);
    EXPECT_EQ(b->idxBoundingSphere, 1);
    a->SetActive(false, false);
    // Capturing starts only now, so the count below covers just the third activation.
    ScopedLogCapture log;
    Probe* again = Spawn(pool, kInView);
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->idxBoundingSphere, -1);
    EXPECT_EQ(log->Count(LogLevel::Error,
                         "[CullingManager] AddThingToCullingGroup but too many spheres already!! ME: "
                         "[CullingManager] Pool_culled Elemts: 2 / 2"),
              1);

    pool.ResetAllToInactive(); // a new game frees every slot
    EXPECT_EQ(pool.GetCullingManager()->NbSpheres(), 0);
    EXPECT_EQ(Spawn(pool, kInView)->idxBoundingSphere, 0);
}

TEST_F(Culling, SlotsLeftBehindNoLongerSpeakForTheirThings) {
    Pool& pool = CulledPool(1);
    CullingManager& manager = *pool.GetCullingManager();
    Probe* a = Spawn(pool, kOutOfView);
    // The sphere lies behind the camera, so this pass never shows the probe and its show count is
    // still 0 for the check below.
    Cull(manager);
    a->SetActive(false, false); // back in the pool; slot 0 keeps its sphere and owner

    // The camera turns to where slot 0 lies: the free thing must not reappear.
    cameraObject->GetTransform().SetEulerAngles(Vector3(0.f, 180.f, 0.f));
    // The view now points along -Z, which brings the sphere left in slot 0 into view. The event
    // must not reach the released probe.
    Cull(manager);
    EXPECT_EQ(a->shows, 0);
    EXPECT_FALSE(a->GetGameObject().ActiveSelf());

    // Taken again it gets no slot (the pool's one is used up); slot 0 no longer hides or shows it.
    {
        ScopedLogCapture log;
        ASSERT_EQ(Spawn(pool, kInView), a);
    }
    EXPECT_EQ(a->idxBoundingSphere, -1);
    // Earlier steps may have hidden the probe already, so only a change from this count matters.
    // Turning the camera back puts slot 0 out of view again, which would add a hide if the slot
    // still spoke for the probe.
    const int hides = a->hides;
    cameraObject->GetTransform().SetEulerAngles(Vector3(0.f, 0.f, 0.f));
    Cull(manager);
    EXPECT_EQ(a->hides, hides);

    // After a reset its new slot shows it.
    pool.ResetAllToInactive();
    Probe* b = Spawn(pool, kInView);
    ASSERT_NE(b, nullptr);
    Cull(manager);
    EXPECT_EQ(b->idxBoundingSphere, 0);
    EXPECT_TRUE(b->GetGameObject().ActiveSelf());
}

TEST_F(Culling, ThingsWithoutAPoolUseTheGameWideManager) {
    // A size of -1 selects the default maximum. The manager also picks up the camera that the
    // fixture set as the current one.
    gameWideCulling->Init(game, -1);
    EXPECT_EQ(gameWideCulling->NbMaxSpheres(), CullingManager::nbMaxCullSphereDefault);
    EXPECT_EQ(gameWideCulling->GetCullingGroup()->TargetCamera(), camera);

    GameObject& o = scene->CreateGameObject("lonely");
    o.GetTransform().SetPosition(kInView);
    Probe& thing = o.AddComponent<Probe>();
    thing.hasCullingBoundingSphere = true;
    thing.Reset();
    // Init claims the slot for a thing without a pool. The object was placed before this, so the
    // first pass can show it without any call to SetPosition.
    thing.Init();
    EXPECT_EQ(thing.idxBoundingSphere, 0);
    EXPECT_EQ(gameWideCulling->ThingAt(0), &thing);
    Cull(*gameWideCulling);
    EXPECT_TRUE(o.ActiveSelf());
    thing.SetPosition(kOutOfView);
    Cull(*gameWideCulling);
    EXPECT_FALSE(o.ActiveSelf());

    // With culling off, moving back into view produces no show, and the object keeps its last
    // state, which was hidden.
    gameWideCulling->SetCullingUsage(false);
    thing.SetPosition(kInView);
    Cull(*gameWideCulling);
    EXPECT_FALSE(o.ActiveSelf()) << "culling switched off";
}

// The game-wide manager exists here but its Init is not called. The messages are expected in call
// order, the first coming from the thing's own Init when it asks for a slot.
TEST_F(Culling, UninitialisedManagerRefusesEverythingWithItsMessages) {
    GameObject& o = scene->CreateGameObject("thing");
    Probe& thing = o.AddComponent<Probe>();
    thing.hasCullingBoundingSphere = true;
    ScopedLogCapture log;
    thing.Init();
    EXPECT_EQ(thing.idxBoundingSphere, -1);
    gameWideCulling->UpdateCullingGroup();
    gameWideCulling->SetCullingUsage(true);
    // Index 0 would also be out of range with no spheres, but the initialisation check comes
    // first, so only its message appears.
    gameWideCulling->OnCullingStateChanged(CullingGroupEvent{0, true, false});
    EXPECT_EQ(log->Messages(), (std::vector<std::string>{
                                   "[CullingManager] AddThingToCullingGroup but _isInit is false!",
                                   "[CullingManager] UpdateCullingGroup but _isInit is false!",
                                   "[CullingManager] SetCullingUsage but _isInit is false!",
                                   "[CullingManager] OnCullingStateChanged but _isInit is false!",
                               }));
}

TEST_F(Culling, EventsOutOfRangeOrForAGoneThingAreLoggedAndIgnored) {
    Pool& pool = CulledPool(2);
    CullingManager& manager = *pool.GetCullingManager();
    Probe* a = Spawn(pool, kOutOfView);
    ScopedLogCapture log;
    // Valid indices run up to the number of used slots, not the capacity: with one spawn in a pool
    // of two, index 1 is refused just like -1.
    manager.OnCullingStateChanged(CullingGroupEvent{1, true, false});
    manager.OnCullingStateChanged(CullingGroupEvent{-1, true, false});
    EXPECT_EQ(log->Count(LogLevel::Error, "[CullingManager] OnCullingStateChanged but idx OOR evt.index: 1 "
                                          "_nbSpheres: 1"),
              1);
    EXPECT_EQ(log->Count(LogLevel::Error, "OOR evt.index: -1 _nbSpheres: 1"), 1);
    EXPECT_EQ(a->shows, 0);

    // A thing destroyed on its own gives its slot up rather than leaving a dangling owner.
    Destroy(a->GetGameObject());
    // The destruction takes effect as the frame advances. The slot's owner becomes null but the
    // sphere count stays 1, so index 0 still passes the range check and reaches the null check.
    StepFrames(1);
    EXPECT_EQ(manager.ThingAt(0), nullptr);
    log->Clear();
    manager.OnCullingStateChanged(CullingGroupEvent{0, true, false});
    EXPECT_EQ(log->Count(LogLevel::Error,
                         "[CullingManager] OnCullingStateChanged but thing is NULL! 0 _nbSpheres: 1"),
              1);
}

TEST_F(Culling, TextForms) {
    Pool& pool = CulledPool(3);
    Spawn(pool, kInView);
    Spawn(pool, kInView);
    // The figures are used slots over the maximum. InfoEditor lists the two used slots and leaves
    // out the free one.
    EXPECT_EQ(pool.GetCullingManager()->ToString(), "[CullingManager] Pool_culled Elemts: 2 / 3");
    EXPECT_EQ(pool.GetCullingManager()->InfoEditor(),
              "NbSphere: 2\nAll Sphere Things: 0:culled_0, 1:culled_1");
}
