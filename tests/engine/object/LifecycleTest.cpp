#include "EngineFixture.h"

#include "engine/object/ObjectWorld.h"

#include <string>
#include <vector>

using namespace engine;

namespace {

// Writes every engine call it receives into a shared journal.
class Journal : public Component {
public:
    Journal(std::vector<std::string>& out, std::string tag) : _out(out), _tag(std::move(tag)) {}
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const char* what) { _out.push_back(_tag + ":" + what); }
    std::vector<std::string>& _out;
    std::string _tag;
};

class Lifecycle : public test::EngineFixture {
protected:
    std::vector<std::string> log;
};

} // namespace

TEST_F(Lifecycle, AwakeEnableAtAddStartBeforeFirstUpdate) {
    GameObject& o = scene->CreateGameObject("a");
    o.AddComponent<Journal>(log, "a");
    EXPECT_EQ(log, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
    StepFrames(1);
    EXPECT_EQ(log,
              (std::vector<std::string>{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}));
}

TEST_F(Lifecycle, InactiveObjectIsAwokenOnFirstActivationOnly) {
    GameObject& parent = scene->CreateGameObject("p");
    GameObject& child = scene->CreateGameObject("c", &parent.GetTransform());
    parent.SetActive(false);
    child.AddComponent<Journal>(log, "c");
    StepFrames(1);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_FALSE(child.ActiveInHierarchy());

    parent.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"c:Awake", "c:OnEnable"}));
    parent.SetActive(false);
    parent.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"c:Awake", "c:OnEnable", "c:OnDisable", "c:OnEnable"}));
}

TEST_F(Lifecycle, DisabledComponentGetsNoUpdate) {
    GameObject& o = scene->CreateGameObject("a");
    Journal& j = o.AddComponent<Journal>(log, "a");
    j.SetEnabled(false);
    log.clear();
    StepFrames(2);
    EXPECT_TRUE(log.empty());
    j.SetEnabled(true);
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}));
}

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrame) {
    GameObject& parent = scene->CreateGameObject("p");
    GameObject& child = scene->CreateGameObject("c", &parent.GetTransform());
    parent.AddComponent<Journal>(log, "p");
    child.AddComponent<Journal>(log, "c");
    const ObjectHandle hp = parent.Handle();
    const ObjectHandle hc = child.Handle();
    StepFrames(1);
    log.clear();

    Destroy(parent);
    EXPECT_TRUE(hp.IsAlive()); // still there until the frame ends
    EXPECT_TRUE(parent.IsDestroyed());
    StepFrames(1);
    EXPECT_FALSE(hp.IsAlive());
    EXPECT_FALSE(hc.IsAlive());
    // The frame still ran its updates, then the subtree was disabled and destroyed.
    EXPECT_EQ(log, (std::vector<std::string>{"p:Update", "c:Update", "p:LateUpdate", "c:LateUpdate",
                                             "c:OnDisable", "p:OnDisable", "c:OnDestroy", "p:OnDestroy"}));
    EXPECT_EQ(ObjectWorld::Instance().ActiveComponentCount(), 0u);
}

// Objects leaving from anywhere (the middle, the back, most of them at once) leave the others in
// creation order, and the scene's end still destroys them from the last root made to the first,
// each subtree children first.
TEST_F(Lifecycle, ObjectsKeepTheirOrderAsOthersLeaveAndTheSceneEndsFromTheLast) {
    constexpr int kRoots = 300;
    std::vector<GameObject*> roots;
    for (int i = 0; i < kRoots; ++i) {
        GameObject& root = scene->CreateGameObject("r" + std::to_string(i));
        scene->CreateGameObject("r" + std::to_string(i) + "c", &root.GetTransform());
        roots.push_back(&root);
    }
    // Every root but each tenth goes, from the front and the back alike.
    for (int i = 0; i < kRoots; ++i) {
        if (i % 10 != 0 && i % 10 != 5) {
            Destroy(*roots[static_cast<size_t>(i)]);
        }
    }
    StepFrames(1);
    scene->CreateGameObject("late");
    std::vector<std::string> names;
    for (const auto& o : scene->Objects()) {
        names.push_back(o->Name());
    }
    std::vector<std::string> expected;
    for (int i = 0; i < kRoots; i += 5) {
        expected.push_back("r" + std::to_string(i));
        expected.push_back("r" + std::to_string(i) + "c");
    }
    expected.push_back("late");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(scene->Find("r295c"), &scene->Find("r295")->GetTransform().Children()[0]->GetGameObject());

    for (const auto& o : scene->Objects()) {
        o->AddComponent<Journal>(log, o->Name());
    }
    log.clear();
    scene->DestroyAllNow();
    EXPECT_TRUE(scene->Objects().empty());
    std::vector<std::string> destroyed;
    for (const std::string& line : log) {
        if (line.ends_with(":OnDestroy")) {
            destroyed.push_back(line.substr(0, line.size() - std::string(":OnDestroy").size()));
        }
    }
    std::vector<std::string> lastFirst{"late"};
    for (int i = kRoots - 5; i >= 0; i -= 5) {
        lastFirst.push_back("r" + std::to_string(i) + "c");
        lastFirst.push_back("r" + std::to_string(i));
    }
    EXPECT_EQ(destroyed, lastFirst);
}

TEST_F(Lifecycle, DestroyAfterDelayUsesScaledTime) {
    GameObject& o = scene->CreateGameObject("a");
    const ObjectHandle h = o.Handle();
    Destroy(o, 0.5f);
    Time::SetTimeScale(0.f);
    StepFrames(60);
    EXPECT_TRUE(h.IsAlive());
    Time::SetTimeScale(1.f);
    StepFrames(29);
    EXPECT_TRUE(h.IsAlive());
    StepFrames(2);
    EXPECT_FALSE(h.IsAlive());
}

TEST_F(Lifecycle, StaleHandleNeverResolvesToANewObject) {
    const ObjectHandle old = scene->CreateGameObject("a").Handle();
    Destroy(*old.Get());
    StepFrames(1);
    GameObject& reused = scene->CreateGameObject("b"); // takes the freed slot
    EXPECT_EQ(reused.Handle().index, old.index);
    EXPECT_EQ(old.Get(), nullptr);
}

TEST(HierarchyPath, JoinsNamesFromTheRoot) {
    Scene s("S", 0);
    GameObject& a = s.CreateGameObject("Level0");
    GameObject& b = s.CreateGameObject("Ramp", &a.GetTransform());
    GameObject& c = s.CreateGameObject("Col", &b.GetTransform());
    EXPECT_EQ(c.HierarchyPath(), "/Level0/Ramp/Col");
    EXPECT_EQ(a.HierarchyPath(), "/Level0");
    EXPECT_EQ(a.GetTransform().Find("Ramp/Col"), &c.GetTransform());
    EXPECT_EQ(a.GetTransform().Find("Ramp/Nope"), nullptr);
}

namespace {

// Counts the per-frame calls of the kinds it overrides; the others are the defaults.
template <bool kFixed, bool kUpdate, bool kLate> class FrameCounter : public Component {
public:
    int fixed = 0;
    int updates = 0;
    int lates = 0;
    void FixedUpdate() override {
        if constexpr (kFixed) {
            ++fixed;
        } else {
            Component::FixedUpdate();
        }
    }
    void Update() override {
        if constexpr (kUpdate) {
            ++updates;
        } else {
            Component::Update();
        }
    }
    void LateUpdate() override {
        if constexpr (kLate) {
            ++lates;
        } else {
            Component::LateUpdate();
        }
    }
};

} // namespace

// The engine stops making a per-frame call a component's class leaves to the default; the calls
// it does have keep coming every frame, whichever of the three they are.
TEST_F(Lifecycle, OnlyTheDefaultPerFrameCallsStop) {
    GameObject& o = scene->CreateGameObject("o");
    auto& onlyLate = o.AddComponent<FrameCounter<false, false, true>>();
    auto& onlyUpdate = o.AddComponent<FrameCounter<false, true, false>>();
    auto& onlyFixed = o.AddComponent<FrameCounter<true, false, false>>();
    StepFrames(30); // half a second: physics-rate fixed calls come too
    EXPECT_EQ(onlyLate.lates, 30);
    EXPECT_EQ(onlyUpdate.updates, 30);
    EXPECT_GE(onlyFixed.fixed, 20);
    EXPECT_EQ(onlyLate.updates + onlyLate.fixed + onlyUpdate.lates + onlyFixed.updates, 0);
    // A component switched off and on keeps its calls.
    onlyUpdate.SetEnabled(false);
    onlyUpdate.SetEnabled(true);
    StepFrames(2);
    EXPECT_EQ(onlyUpdate.updates, 32);
}

namespace {

// Switches another component off or on in its own Update.
class Switcher : public Component {
public:
    Component* target = nullptr;
    bool on = false;
    void Update() override { target->SetEnabled(on); }
};

} // namespace

// A component switched off by an earlier one's Update gets no call in that frame; switched on again
// during the update phase, it comes back from the late phase, and gets every call from the next
// frame on.
TEST_F(Lifecycle, ComponentsSwitchedDuringAPhase) {
    GameObject& o = scene->CreateGameObject("o");
    auto& switcher = o.AddComponent<Switcher>();
    Journal& b = o.AddComponent<Journal>(log, "b");
    switcher.target = &b;
    switcher.on = true;
    StepFrames(1);
    log.clear();
    switcher.on = false;
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"b:OnDisable"}));
    log.clear();
    switcher.on = true;
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"b:OnEnable", "b:LateUpdate"}));
    log.clear();
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"b:Update", "b:LateUpdate"}));
}

namespace {

// Notes only its updates, as "<tag>".
class UpdateNote : public Component {
public:
    UpdateNote(std::vector<std::string>& out, std::string tag) : _out(out), _tag(std::move(tag)) {}
    void Update() override { _out.push_back(_tag); }

private:
    std::vector<std::string>& _out;
    std::string _tag;
};

} // namespace

// Updates come in the order the components started taking calls: components that leave (their
// places closed up at the end of the frame), that take no updates, that join and that come back
// do not change the order of the others.
TEST_F(Lifecycle, UpdatesKeepTheirOrderAsComponentsLeaveJoinAndComeBack) {
    GameObject& o = scene->CreateGameObject("o");
    std::vector<UpdateNote*> notes;
    for (const char* tag : {"a", "b", "c", "d", "e", "f"}) {
        notes.push_back(&o.AddComponent<UpdateNote>(log, tag));
    }
    o.AddComponent<Component>(); // takes no per-frame call
    const auto frame = [&] {
        log.clear();
        StepFrames(1);
        return log;
    };
    using Order = std::vector<std::string>;
    EXPECT_EQ(frame(), (Order{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(frame(), (Order{"a", "b", "c", "d", "e", "f"}));
    notes[1]->SetEnabled(false);
    notes[2]->SetEnabled(false);
    EXPECT_EQ(frame(), (Order{"a", "d", "e", "f"}));
    EXPECT_EQ(frame(), (Order{"a", "d", "e", "f"})); // their places closed up
    o.AddComponent<UpdateNote>(log, "g");
    EXPECT_EQ(frame(), (Order{"a", "d", "e", "f", "g"}));
    notes[1]->SetEnabled(true);
    notes[3]->SetEnabled(false);
    EXPECT_EQ(frame(), (Order{"a", "e", "f", "g", "b"}));
    Destroy(*notes[0]);
    EXPECT_EQ(frame(), (Order{"a", "e", "f", "g", "b"})); // destroyed at the end of that frame
    EXPECT_EQ(frame(), (Order{"e", "f", "g", "b"}));
    notes[3]->SetEnabled(true);
    EXPECT_EQ(frame(), (Order{"e", "f", "g", "b", "d"}));
}

namespace {

// At its Start makes three objects with a journal each (waiting for their Start behind every
// component that waited with it); at its first Update destroys the middle one, whose Start has not
// run yet.
class Maker : public Component {
public:
    std::vector<std::string>* log = nullptr;
    std::vector<GameObject*> made;
    void Start() override {
        for (const char* name : {"m0", "m1", "m2"}) {
            GameObject& o = GetGameObject().GetScene().CreateGameObject(name);
            o.AddComponent<Journal>(*log, name);
            made.push_back(&o);
        }
    }
    void Update() override {
        if (made.size() == 3) {
            Destroy(*made[1]);
            made.erase(made.begin() + 1);
        }
    }
};

} // namespace

// A component that goes away before its Start never starts (nor is looked at again: the sanitizer
// build would see a freed one read), and those that waited with it start once, in order.
TEST_F(Lifecycle, AComponentGoneBeforeItsStartIsForgottenAndTheOthersStart) {
    for (int i = 0; i < 5; ++i) {
        scene->CreateGameObject("early").AddComponent<Journal>(log, "early");
    }
    GameObject& maker = scene->CreateGameObject("maker");
    maker.AddComponent<Maker>().log = &log;
    StepFrames(3);
    std::vector<std::string> starts;
    for (const std::string& line : log) {
        if (line.ends_with(":Start") || line.ends_with(":OnDestroy")) {
            starts.push_back(line);
        }
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"early:Start", "early:Start", "early:Start", "early:Start",
                                                "early:Start", "m1:OnDestroy", "m0:Start", "m2:Start"}));
}
