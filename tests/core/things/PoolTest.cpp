/*
 * Checks how a pool builds its elements once, hands them out, takes them back and keeps its books
 * straight. An element is either in the free list or in use; NextInactiveElement takes from the
 * front of the free list and SetActive(false, ...) returns an element to its back. A released
 * element can be taken again at once, but it leaves the active set only at a flush, which DoUpdate
 * performs, and several tests work in the gap between the two. Other tests cover registration with
 * the data catalogue, the order in which pools are initialised, and the text forms.
 */
#include "ThingsFixture.h"

#include "engine/base/Log.h"

#include <set>
#include <stdexcept>

using namespace engine;
using test::Probe;
using test::ProbeTemplate;

namespace {

class Pools : public test::ThingsFixture {};

} // namespace

// The second Init asks for five elements under another name, so the size, names and transforms
// checked below would differ if it were not ignored. Each element's own Init must have run exactly
// once.
TEST_F(Pools, InitBuildsNamedInactiveElementsOnceUnderThePool) {
    Pool& pool = scene->CreateGameObject("fx").AddComponent<Pool>();
    pool.allTemplates = {ProbeTemplate()};
    pool.Init(3, "spark", Vector3(1.f, 2.f, 3.f), Vector3(2.f), math::Euler(0.f, 90.f, 0.f));
    pool.Init(5, "again", Vector3(0.f), Vector3(1.f), Quaternion(1.f, 0.f, 0.f, 0.f)); // does nothing

    EXPECT_EQ(pool.GetGameObject().Name(), "Pool_spark");
    ASSERT_EQ(pool.Elements().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The pool stores BaseThing pointers; the cast holds because its only template builds
        // probes.
        auto* p = static_cast<Probe*>(pool.Elements()[static_cast<size_t>(i)]);
        EXPECT_EQ(p->Name(), "spark_" + std::to_string(i));
        EXPECT_EQ(p->GetTransform().Parent(), &pool.GetTransform());
        EXPECT_EQ(p->GetTransform().LocalPosition(), Vector3(1.f, 2.f, 3.f));
        EXPECT_EQ(p->GetTransform().LocalScale(), Vector3(2.f));
        EXPECT_FALSE(p->GetGameObject().ActiveSelf());
        EXPECT_FALSE(p->IsActive());
        EXPECT_EQ(p->Pool(), &pool);
        EXPECT_EQ(p->inits, 1);
    }
    EXPECT_EQ(pool.NbInactive(), 3);
    EXPECT_EQ(pool.GetCullingManager(), nullptr) << "no element uses culling";
}

TEST_F(Pools, EmptyTemplateListWithAPositiveSizeIsRefused) {
    Pool& pool = scene->CreateGameObject("empty").AddComponent<Pool>();
    pool.NbElementsMax = 2;
    // Catching the exception by hand lets its message be checked as well as its type. It comes
    // from picking a template at random, a step that a pool of size 0 never reaches.
    try {
        pool.Init();
        FAIL() << "expected a refusal";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Cannot select a random item from an empty list");
    }
    Pool& none = scene->CreateGameObject("none").AddComponent<Pool>();
    EXPECT_NO_THROW(none.Init()); // size 0 needs no template
}

TEST_F(Pools, TemplatesAreChosenAtRandomFromTheSharedGenerator) {
    std::vector<std::string> built;
    Pool& pool =
        MakePool("mixed", 60, {ProbeTemplate("a", false, &built), ProbeTemplate("b", false, &built)});
    const long as = std::count(built.begin(), built.end(), "a");
    // With two templates and 60 draws about 30 of each are expected. The bounds are wide,
    // accepting 16 to 44, so the check is for a real mix and not for an exact split.
    EXPECT_GT(as, 15);
    EXPECT_LT(as, 45);
    // The same seed makes the same pool.
    game->SetRandomGenerator(Random(7));
    // The fixture seeded the generator with 7 before the first pool was built, so seeding it with
    // 7 again must repeat the same 60 choices in the same order.
    std::vector<std::string> again;
    MakePool("mixed2", 60, {ProbeTemplate("a", false, &again), ProbeTemplate("b", false, &again)});
    EXPECT_EQ(built, again);
    (void)pool;
}

TEST_F(Pools, ExhaustionGivesNoneWithOneErrorAndThePoolNeverGrows) {
    Pool& pool = MakePool("probes", 3, {ProbeTemplate()});
    ScopedLogCapture log;
    // A set drops duplicates, so a size of 3 after three takes proves that three different
    // elements were handed out.
    std::set<BaseThing*> taken;
    for (int i = 0; i < 3; ++i) {
        Probe* p = Take(pool);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->IsActive());
        EXPECT_TRUE(p->GetGameObject().ActiveSelf());
        taken.insert(p);
    }
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_FALSE(pool.HasInactiveElement());
    EXPECT_EQ(pool.NextInactiveElement(), nullptr);
    EXPECT_EQ(log->Count(LogLevel::Error,
                         "[Pool] NextInactiveElement but all are active already me: [Pool] probes "
                         "#active/#max: 3 / 3 at: /Pool_probes"),
              1);
    EXPECT_EQ(pool.Elements().size(), 3u);

    // Release one (from its own code) and take again: that same element comes back.
    BaseThing* released = *taken.begin();
    // This was the only element freed, so it is the only one the next take can return.
    released->SetActive(false, false);
    EXPECT_FALSE(released->GetGameObject().ActiveSelf());
    EXPECT_EQ(pool.NextInactiveElement(), released);

    // In a release build the exhaustion is silent.
    options->isRelease = true;
    log->Clear();
    // Only the message depends on the release option; the result is still null, so callers must
    // check it in both builds.
    EXPECT_EQ(pool.NextInactiveElement(), nullptr);
    EXPECT_EQ(log->Count("[Pool]"), 0);
}

// Both elements are taken first, which empties the free list. Its order then comes from the
// releases alone: first released, first handed out.
TEST_F(Pools, ReleasedElementsComeBackInOrderOfRelease) {
    Pool& pool = MakePool("probes", 2, {ProbeTemplate()});
    BaseThing* a = pool.NextInactiveElement();
    BaseThing* b = pool.NextInactiveElement();
    a->SetActive(false, false);
    b->SetActive(false, false);
    EXPECT_EQ(pool.NextInactiveElement(), a);
    EXPECT_EQ(pool.NextInactiveElement(), b);
}

TEST_F(Pools, ElementReleasingItselfDuringTheUpdateLeavesTheActiveSetAndIsFreeAtOnce) {
    Pool& pool = MakePool("probes", 3, {ProbeTemplate()});
    pool.isUpdateAllActive = true;
    Probe* a = Take(pool);
    Probe* b = Take(pool);
    // The probe calls SetActive(false, ...) from inside the pool's loop over the active elements,
    // so the active set must not be changed under that loop. The removal is done by the time
    // DoUpdate returns.
    b->releaseOnUpdate = true;
    pool.DoUpdate();
    EXPECT_EQ(a->updates, 1);
    EXPECT_EQ(b->updates, 1);
    EXPECT_TRUE(pool.IsInActiveSet(a));
    EXPECT_FALSE(pool.IsInActiveSet(b));
    EXPECT_EQ(pool.NbActive(), 1);
    // The third element was never taken and still sits in the free list, so the released probe
    // joins behind it.
    EXPECT_EQ(pool.InactiveElements().back(), b);

    pool.isUpdateAllActive = false;
    pool.DoUpdate();
    EXPECT_EQ(a->updates, 1) << "updates only when the pool is asked to";
}

TEST_F(Pools, ResetTakesEverythingBackListingEachElementOnce) {
    Pool& pool = MakePool("probes", 3, {ProbeTemplate()});
    BaseThing* a = pool.NextInactiveElement();
    pool.NextInactiveElement();
    pool.NextInactiveElement();
    // At this point the element is already in the free list while its removal from the active set
    // is still pending. A reset that simply added every active element would list it twice.
    a->SetActive(false, false); // released this frame, not flushed yet
    pool.ResetAllToInactive();
    EXPECT_EQ(pool.NbActive(), 0);
    EXPECT_EQ(pool.NbInactive(), 3);
    // The raw list is checked for duplicates first, and the takes further down confirm that three
    // different elements really come out.
    const std::vector<BaseThing*> free = pool.InactiveElements();
    EXPECT_EQ(std::set<BaseThing*>(free.begin(), free.end()).size(), 3u);
    EXPECT_EQ(free.front(), a) << "the earliest released stays first";
    for (BaseThing* e : pool.Elements()) {
        EXPECT_FALSE(e->IsActive());
        EXPECT_FALSE(e->GetGameObject().ActiveSelf());
    }
    std::set<BaseThing*> taken;
    for (int i = 0; i < 3; ++i) {
        taken.insert(pool.NextInactiveElement());
    }
    EXPECT_EQ(taken.size(), 3u);
}

TEST_F(Pools, SetActiveWithTheCurrentStateDoesNothing) {
    Pool& pool = MakePool("probes", 2, {ProbeTemplate()});
    BaseThing* a = pool.NextInactiveElement();
    ScopedLogCapture log;
    // The thing's own active flag, not the state of its scene object, decides whether SetActive
    // has work to do. The flag is still true, so the call below returns without switching the
    // object back on.
    a->GetGameObject().SetActive(false); // the object alone, behind the thing's back
    a->SetActive(true, false);
    EXPECT_FALSE(a->GetGameObject().ActiveSelf()) << "no scene-object change";
    EXPECT_TRUE(log->Entries().empty()) << "no pool call";
    EXPECT_EQ(pool.NbActive(), 1);
    EXPECT_EQ(pool.NbInactive(), 1);
}

TEST_F(Pools, BookkeepingFaultsAreLoggedAndNeverHandTheSameElementOutTwice) {
    Pool& pool = MakePool("probes", 3, {ProbeTemplate()});
    BaseThing* a = pool.NextInactiveElement();
    ScopedLogCapture log;

    // Released twice before a flush.
    pool.OnChangeActive(a, false);
    pool.OnChangeActive(a, false);
    EXPECT_EQ(log->Count(LogLevel::Error, "[Pool] OnChangeActive obj is already in removeFromActive list: "),
              1);
    // Released again after the flush.
    pool.DoUpdate();
    pool.OnChangeActive(a, false);
    EXPECT_EQ(log->Count(LogLevel::Error, "but it is already free me: [Pool] probes"), 1);
    // A release accepted twice would leave four entries here, and the takes below would then
    // return one element to two users.
    EXPECT_EQ(pool.NbInactive(), 3);
    std::set<BaseThing*> taken;
    for (int i = 0; i < 3; ++i) {
        taken.insert(pool.NextInactiveElement());
    }
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_EQ(pool.NextInactiveElement(), nullptr);

    // Activating an element already in use.
    log->Clear();
    // One wrong call gives two errors: the element is already in the active set, and it is missing
    // from the free list.
    pool.OnChangeActive(a, true);
    EXPECT_EQ(log->Count(LogLevel::Error, "[Pool] OnChangeActive to TRUE for "), 1);
    EXPECT_EQ(log->Count(LogLevel::Error, "[Pool] OnChangeActive couldnt find object in inactive list: "), 1);

    // A thing of another pool.
    Pool& other = MakePool("others", 1, {ProbeTemplate()});
    log->Clear();
    // The element belongs to the other pool, so this one must refuse it instead of adding it to
    // its own free list.
    pool.OnChangeActive(other.Elements().front(), false);
    EXPECT_EQ(log->Count(LogLevel::Error, "[Pool] OnChangeActive for an object that is not an element: "), 1);
}

TEST_F(Pools, ActivatedFromOutsideItLeavesTheFreeList) {
    Pool& pool = MakePool("probes", 2, {ProbeTemplate()});
    BaseThing* first = pool.Elements()[0];
    ScopedLogCapture log;
    // Activating an element directly, without NextInactiveElement, must still update the pool's
    // books. If the element stayed in the free list, the next take would return it again instead
    // of the second one.
    first->SetActive(true, false);
    EXPECT_TRUE(log->Entries().empty());
    EXPECT_TRUE(pool.IsInActiveSet(first));
    EXPECT_EQ(pool.NbInactive(), 1);
    EXPECT_EQ(pool.NextInactiveElement(), pool.Elements()[1]);
}

TEST_F(Pools, ElementTakenAgainBeforeTheFlushStaysInUse) {
    Pool& pool = MakePool("probes", 1, {ProbeTemplate()});
    pool.isUpdateAllActive = true;
    Probe* a = Take(pool);
    a->SetActive(false, false);
    // The release left a pending removal behind, and taking the element again has to cancel it.
    // Otherwise the flush in DoUpdate would drop an element that is in use from the active set,
    // and it would be neither updated nor taken back by a reset.
    EXPECT_EQ(Take(pool), a); // released and taken again in the same frame
    pool.DoUpdate();
    EXPECT_TRUE(pool.IsInActiveSet(a));
    EXPECT_EQ(a->updates, 1) << "the pool still updates the element in use";
    pool.ResetAllToInactive();
    EXPECT_FALSE(a->IsActive()) << "and still takes it back";
}

TEST_F(Pools, PoolsRegisterWithTheCatalogueWhichInitialisesLargestFirst) {
    std::vector<std::string> built;
    // Pools register when the component is added, before any Init, so this helper only fills in
    // the settings and leaves the building to the catalogue.
    auto pool = [&](const char* name, int size) -> Pool& {
        Pool& p = scene->CreateGameObject(name).AddComponent<Pool>();
        p.Name = name;
        p.NbElementsMax = size;
        p.allTemplates = {ProbeTemplate(name, false, &built)};
        return p;
    };
    Pool& ten = pool("ten", 10);
    Pool& fifty = pool("fifty", 50);
    Pool& twenty = pool("twenty", 20);
    EXPECT_TRUE(ten.IsRegistered());
    EXPECT_EQ(catalogue->allPools, (std::vector<Pool*>{&ten, &fifty, &twenty}));
    catalogue->InitAllPools();
    // The sizes add up to 50 + 20 + 10 = 80 builds. Largest first puts "fifty" at indices 0 to 49,
    // "twenty" at 50 to 69 and "ten" at 70 to 79.
    ASSERT_EQ(built.size(), 80u);
    EXPECT_EQ(built.front(), "fifty");
    EXPECT_EQ(built[50], "twenty");
    EXPECT_EQ(built.back(), "ten");

    // A pool that goes away leaves the catalogue.
    Destroy(twenty.GetGameObject());
    StepFrames(1);
    // The pools were created as ten, fifty, twenty, so this order also shows that InitAllPools
    // sorted the catalogue's own list.
    EXPECT_EQ(catalogue->allPools, (std::vector<Pool*>{&fifty, &ten}));
}

TEST_F(Pools, PoolMadeBeforeTheGameIsNotRegistered) {
    Destroy(*shell);
    // The game manager has to be gone before the pool is added, since registration is attempted at
    // that moment; the frame step completes the destruction.
    StepFrames(1);
    ASSERT_EQ(CoreGameManager::Instance(), nullptr);
    ScopedLogCapture log;
    Pool& early = scene->CreateGameObject("early").AddComponent<Pool>();
    EXPECT_FALSE(early.IsRegistered());
    EXPECT_EQ(log->Count(LogLevel::Error, "[Pool] early created before the central game manager"), 1);
}

TEST_F(Pools, CreateMakesAnInitialisedPoolOfOneTemplate) {
    // This probe carries its own chance, so the last check can show that the pool reports the
    // value of what it builds.
    class Weighted : public Probe, public IRandomizable {
    public:
        float RandomChance() const override { return 0.25f; }
    };
    const Template weighted = [](Scene& s, Transform* parent) -> GameObject& {
        GameObject& o = s.CreateGameObject("weighted", parent);
        o.AddComponent<Weighted>();
        return o;
    };
    Transform& root = scene->CreateGameObject("Effects").GetTransform();
    // Create names, registers and initialises the pool in one call. The true argument ends up as
    // isUpdateAllActive, and the root becomes the parent of the pool's object.
    Pool* pool = Pool::Create("Core_GetCoin", 4, weighted, true, &root);
    ASSERT_NE(pool, nullptr);
    EXPECT_TRUE(pool->IsInit());
    EXPECT_TRUE(pool->IsRegistered());
    EXPECT_EQ(pool->Name, "Core_GetCoin");
    EXPECT_EQ(pool->GetGameObject().Name(), "Pool_Core_GetCoin");
    EXPECT_EQ(pool->GetTransform().Parent(), &root);
    EXPECT_EQ(pool->NbElemsInPool(), 4);
    EXPECT_TRUE(pool->isUpdateAllActive);
    EXPECT_FLOAT_EQ(pool->RandomChance(), 0.25f);
}

TEST_F(Pools, TextForms) {
    Pool& pool = MakePool("probes", 3, {ProbeTemplate()});
    Probe* a = Take(pool);
    a->SetPosition(Vector3(1.f, 2.5f, -3.f));
    // The first figure counts elements in use, so one take from three gives 1 / 3.
    EXPECT_EQ(pool.ToString(), "[Pool] probes #active/#max: 1 / 3 at: /Pool_probes");
    EXPECT_EQ(a->ToString(),
              "probes_0 Pos: (1.00, 2.50, -3.00) Size: 0.4 IsVisible: True IsActive: True Pooled: "
              "[Pool] probes #active/#max: 1 / 3 at: /Pool_probes Tsfm: /Pool_probes/probes_0");
    EXPECT_EQ(a->InfoEditor(), "Is Active: True\nIs Visible: True\nPool: probes at /Pool_probes\n");
    EXPECT_EQ(pool.InfoEditor(), "#Active: 1 / 3\nAll Active Objects: " + a->ToString() + "\n");

    // The text forms must also work before Init. The maximum then comes from NbElementsMax, while
    // the active count and the object list are replaced by a notice.
    Pool& fresh = scene->CreateGameObject("fresh").AddComponent<Pool>();
    fresh.NbElementsMax = 2;
    EXPECT_EQ(fresh.InfoEditor(), "#Active: pool not init / 2\nAll Active Objects: pool not init");
}
